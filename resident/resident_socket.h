// How a later start finds the relay of its terminal: a Unix socket file in
// a directory only this user can enter, named after the pseudo-terminal the
// relay serves.
//
// The directory is $XDG_RUNTIME_DIR when that is an absolute path to a real
// directory (not a symlink) of the effective user with no access for group
// or others; else <TMPDIR or /tmp>/synorama-<uid>, made with mode 0700 and
// checked (owner, a real directory, exactly 0700) before every use. One
// that fails the check is never followed nor trusted: the relay then runs
// unfindable and a later start finds nothing, so it starts a relay of its
// own inside. In the directory the socket is "synorama-<major>.<minor>",
// mode 0600. A file left by a relay that died (nobody answers on it) is
// replaced, so is one where another user listens; one where a live relay of
// ours listens is left alone. A relay removes its own file when it ends.
// Both ends check the other's credentials (SO_PEERCRED) and talk only to
// the same user.
//
// One message each way, one SOCK_SEQPACKET packet each:
//   request  "FIND <identification>"
//            "DISARM <identification>"
//            "ARM <identification>\n<hot key>\n<options>"
//            "TYPE <identification>\n<keys>"  (keys a start read from the terminal, for the shell)
//   reply    "ARMED <pid> <identification>"     (FIND: the relay is armed)
//            "DISARMED <pid> <identification>"  (disarmed; DISARM of a disarmed relay)
//            "DONE <pid> <identification>"      (DISARM, ARM and TYPE carried out)
//
// The relay never waits for a client: an accepted client waits in a small
// table until its request comes or its time is up, its descriptor polled
// with the relay's others, so a client that says nothing costs nothing.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct Relay;

// Clients served at once; one more drops the oldest.
inline constexpr int kControlClients = 8;
// The most descriptors AppendControlPolls adds: the listener and the clients.
inline constexpr int kControlPolls = 1 + kControlClients;

struct ControlClient {
  int fd = -1;
  std::chrono::steady_clock::time_point deadline{};  // dropped unanswered after this
};

struct ControlSocket {
  int listener = -1;
  std::string path;  // the socket file
  dev_t fileDevice = 0;  // which file is the relay's own, so only that one is removed
  ino_t fileInode = 0;
  std::array<ControlClient, kControlClients> clients;
  std::string identification;  // the armed program's, named in every message
};

// The directory for the socket files, without a trailing '/', or "" when
// there is none to trust. `create` makes the fallback directory if missing.
std::string ResidentDirectory(bool create);
// The same from given values (null for an unset variable), for tests.
std::string ResidentDirectoryFrom(const char* runtimeDirectory, const char* temporaryDirectory, uid_t user,
                                  bool create);
// "<directory>/synorama-<major>.<minor>", or "" when too long for a socket address.
std::string ResidentSocketPath(std::string_view directory, dev_t terminal);

// The device number of this process's controlling terminal.
bool ControllingTerminal(dev_t& device);

// Listens at `path` as described above. False when it cannot: the relay is
// then unfindable.
bool ListenAt(ControlSocket& control, const std::string& path);
// Closes the listener and the clients and removes the relay's own file.
void CloseControl(ControlSocket& control);

// Relay side. The loops poll what AppendControlPolls adds (at most
// kControlPolls entries, returns how many) along with their own
// descriptors, with a timeout cut by ControlTimeout, and then hand the same
// entries to ServeControl, which answers the clients that have spoken,
// accepts new ones and drops those whose time is up. Nothing here blocks.
void OpenResidentListener(Relay& relay, int slave);
void CloseResidentListener(Relay& relay);
int AppendControlPolls(const ControlSocket& control, pollfd* fds);
int ControlTimeout(const ControlSocket& control, int timeout);  // ms, -1 for none
void ServeControl(Relay& relay, const pollfd* fds, int count);

// A request, read from its message alone.
enum class ControlVerb : std::uint8_t { kFind, kDisarm, kArm, kType };
struct ControlRequest {
  ControlVerb verb = ControlVerb::kFind;
  std::uint16_t hotKey = 0;  // ARM only
  std::string options;       // ARM only
  std::string keys;          // TYPE only, never empty
};
// False for anything but a well-formed request naming `identification`.
bool ParseControlRequest(std::string_view message, std::string_view identification, ControlRequest& request);

// Start side: sends one request to the relay of this terminal. False when
// there is none, it belongs to another user, or it does not answer in time.
struct ResidentAnswer {
  std::string status;  // ARMED, DISARMED or DONE
  int pid = 0;
};
bool ParseControlReply(std::string_view message, std::string_view identification, ResidentAnswer& answer);
bool AskResident(std::string_view verb, std::string_view identification, std::string_view payload,
                 ResidentAnswer& answer);
