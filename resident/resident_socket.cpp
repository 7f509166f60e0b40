/*
 * Implements both ends of the per-terminal control socket. On the start side, AskResident derives
 * the socket path from the controlling terminal, checks that the peer has the same uid, sends one
 * packet and accepts a reply only from that peer's pid. On the relay side, OpenResidentListener
 * binds at the path named after the pseudo-terminal; the relay's poll loop adds AppendControlPolls
 * entries, trims its timeout with ControlTimeout and passes results to ServeControl. ServeControl
 * serves ready clients through ParseControlRequest and Carry, expires overdue ones and accepts new
 * ones into the fixed client table. CloseControl removes the socket file only while its device and
 * inode are still the ones bound.
 */
#include "resident/resident_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "resident/relay.h"

namespace {

using ControlClock = std::chrono::steady_clock;

// A client has this long to send its request; a start waits as long for the answer.
constexpr int kAnswerMilliseconds = 2000;
// Receive buffer for one request; SOCK_SEQPACKET delivers one packet per recv, so a longer packet
// is cut to this size.
constexpr std::size_t kMaxMessage = 64 * 1024;
// New clients taken per wake-up, so a flood of them cannot hold up the relaying.
constexpr int kAcceptsPerServe = 2 * kControlClients;

// Builds a pathname address whose length covers the path plus its terminating NUL; an empty path,
// or one with no room left for the NUL, is refused.
bool FillAddress(sockaddr_un& address, socklen_t& length, const std::string& path) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// The credentials are those of the peer process; the pid is passed out so AskResident can match it
// with the pid in the reply.
bool PeerIsUs(int fd, pid_t* pid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  if (pid) *pid = credentials.pid;
  return credentials.uid == geteuid();
}

// True only when poll reports this descriptor readable before the timeout; a timeout, an error or
// a hangup without POLLIN gives false.
bool WaitReadable(int fd, int milliseconds) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, milliseconds) == 1 && (wait.revents & POLLIN);
}

// lstat, so a symlink is never taken for the directory it points to.
bool IsPrivateDirectory(const std::string& path, uid_t user, bool exactMode) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user) return false;
  // The exact check demands 0700; the loose one only forbids group and other bits, so 0500 passes
  // it while 0750 fails both.
  mode_t mode = status.st_mode & 07777;
  return exactMode ? mode == 0700 : (mode & 077) == 0;
}

// Trailing slashes would make lstat follow a symlink.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Null stands for an unset variable; relative paths are refused.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// The fallback directory just made: the umask may have taken bits the
// check wants. Opened without following, so only a directory of ours is changed.
void SetPrivateMode(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (fchmod(fd, 0700) != 0) {
  }
  close(fd);
}

// Whether the file at `path` may be taken over: nobody answers on it (a
// relay that died, or no socket at all), or another user does.
bool MayReplace(const std::string& path) {
  struct stat status {};
  // A missing path or a directory is never replaced.
  if (lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  sockaddr_un address;
  socklen_t length = 0;
  if (!FillAddress(address, length, path)) return false;
  // Non-blocking, so a live listener with a full backlog fails with EAGAIN at once and its file is
  // kept.
  int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return false;
  bool replace = false;
  if (connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    replace = !PeerIsUs(probe, nullptr);
  } else {
    // Refused means no listener on a leftover socket file; EPROTOTYPE and ENOTSOCK mean a socket
    // of another type or no socket. Any other error, such as no permission, keeps the file.
    replace = errno == ECONNREFUSED || errno == EPROTOTYPE || errno == ENOTSOCK;
  }
  close(probe);
  return replace;
}

// Resetting the whole entry frees the slot (fd -1) and clears its deadline.
void Drop(ControlClient& client) {
  if (client.fd >= 0) close(client.fd);
  client = ControlClient{};
}

std::string Reply(std::string_view status, std::string_view identification) {
  // For example, status DONE from pid 4242 for identification abc gives "DONE 4242 abc".
  return std::string(status) + " " + std::to_string(getpid()) + " " + std::string(identification);
}

// What the relay does for a request, and its answer.
std::string Carry(Relay& relay, const ControlRequest& request) {
  switch (request.verb) {
    case ControlVerb::kFind:
      return Reply(relay.input.armed ? "ARMED" : "DISARMED", relay.control.identification);
    case ControlVerb::kDisarm: {
      // The reply is built before the state changes, so DONE means the relay was armed until now.
      std::string reply = Reply(relay.input.armed ? "DONE" : "DISARMED", relay.control.identification);
      relay.input.armed = false;
      relay.popup.requestPending = false;
      StopKeyEvents(relay);
      return reply;
    }
    case ControlVerb::kArm:
      // A start sends a key only key events carry when it found them on this
      // terminal (asked through the relay): they are there.
      relay.input.hotKey = request.hotKey;
      // A key without a legacy byte form can only come from a start that found key events here, so
      // availability is set before StartKeyEvents.
      if (HotKeyBytes(relay.input.hotKey).count == 0) relay.terminal.keyEvents.available = true;
      relay.input.hotKeyForms = HotKeyBytes(relay.input.hotKey);
      relay.popup.pendingOptions = request.options;
      // The options are kept and flagged first, and the flag is cleared only when they are applied
      // now; otherwise they wait for the pop-up's end.
      relay.popup.optionsPending = true;
      relay.input.armed = true;
      StartKeyEvents(relay);
      // During a pop-up the body's state is in use: the options wait for its end.
      if (!relay.popup.active && relay.popup.hook.applyOptions) {
        relay.popup.hook.applyOptions(relay.popup.hook.context, relay.popup.pendingOptions);
        relay.popup.optionsPending = false;
      }
      return Reply("DONE", relay.control.identification);
    case ControlVerb::kType:
      relay.program.input += request.keys;
      SendToProgram(relay);
      return Reply("DONE", relay.control.identification);
  }
  // Reached only for a verb value outside the enum.
  return {};
}

// A client whose descriptor is ready: its request is there, or it has gone.
void ServeClient(Relay& relay, ControlClient& client) {
  std::string message(kMaxMessage, '\0');
  ssize_t count = recv(client.fd, message.data(), message.size(), MSG_DONTWAIT);
  // Transient errors keep the client for a later wake-up; end of stream, other errors, a malformed
  // request (which gets no reply) and a served request all drop it.
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count > 0) {
    message.resize(static_cast<std::size_t>(count));
    ControlRequest request;
    if (ParseControlRequest(message, relay.control.identification, request)) {
      std::string reply = Carry(relay, request);
      // Non-blocking and unchecked: a client that has gone or cannot take the reply loses it, and
      // the relay never waits.
      send(client.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  }
  Drop(client);
}

void AcceptClients(ControlSocket& control, ControlClock::time_point now) {
  for (int round = 0; round < kAcceptsPerServe; ++round) {
    int fd = accept4(control.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The queue is empty, or accept failed: stop until the next wake-up.
    if (fd < 0) return;
    // Connections from other users are closed before they take a slot.
    if (!PeerIsUs(fd, nullptr)) {
      close(fd);
      continue;
    }
    // The first free slot is taken; with none free, the earliest deadline loses. Every deadline is
    // accept time plus the same 2000 ms, so that is the oldest client.
    ControlClient* slot = &control.clients[0];
    for (ControlClient& client : control.clients) {
      if (client.fd < 0) {
        slot = &client;
        break;
      }
      if (client.deadline < slot->deadline) slot = &client;  // the oldest goes when all are taken
    }
    Drop(*slot);
    slot->fd = fd;
    slot->deadline = now + std::chrono::milliseconds(kAnswerMilliseconds);
  }
}

bool ParseNumber(std::string_view text, unsigned long limit, unsigned long& value) {
  // Digits only, at most 10, no sign or spaces: "65535" passes limit 0xFFFF, while "65536", "" and
  // "+1" fail.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= limit;
}

}  // namespace

std::string ResidentDirectoryFrom(const char* runtimeDirectory, const char* temporaryDirectory, uid_t user,
                                  bool create) {
  if (IsAbsolute(runtimeDirectory)) {
    std::string runtime = WithoutTrailingSlashes(runtimeDirectory);
    // A runtime directory of "/" is never used.
    if (runtime != "/" && IsPrivateDirectory(runtime, user, false)) return runtime;
  }
  std::string base = IsAbsolute(temporaryDirectory) ? WithoutTrailingSlashes(temporaryDirectory) : "/tmp";
  // Clearing "/" gives "/synorama-<uid>" rather than a doubled slash; with TMPDIR unset, user 1000
  // gets "/tmp/synorama-1000".
  if (base == "/") base.clear();
  std::string directory = base + "/synorama-" + std::to_string(user);
  // Mode is fixed only on a directory this call made; one that already existed must pass the exact
  // 0700 ownership and no-symlink check on its own, or "" results.
  if (create && mkdir(directory.c_str(), 0700) == 0) SetPrivateMode(directory);
  return IsPrivateDirectory(directory, user, true) ? directory : "";
}

std::string ResidentDirectory(bool create) {
  return ResidentDirectoryFrom(getenv("XDG_RUNTIME_DIR"), getenv("TMPDIR"), geteuid(), create);
}

std::string ResidentSocketPath(std::string_view directory, dev_t terminal) {
  if (directory.empty()) return "";
  std::string path = std::string(directory) + "/synorama-" + std::to_string(major(terminal)) + "." +
                     std::to_string(minor(terminal));
  // Strictly shorter than sun_path, leaving the room for the NUL that FillAddress needs.
  return path.size() < sizeof(sockaddr_un::sun_path) ? path : "";
}

bool ControllingTerminal(dev_t& device) {
  // /dev/tty itself names no terminal; the kernel's record of the process does.
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces or ')', so parsing starts after the last ')',
  // where the state field comes first.
  std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return false;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  unsigned long terminal = 0;
  // A tty_nr of 0 means no controlling terminal.
  if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) return false;
  // tty_nr: major in bits 8-15, minor in bits 0-7 and 20-31
  device = makedev((terminal >> 8) & 0xFF, (terminal & 0xFF) | ((terminal >> 12) & 0xFFF00));
  return true;
}

bool ListenAt(ControlSocket& control, const std::string& path) {
  sockaddr_un address;
  socklen_t length = 0;
  if (!FillAddress(address, length, path)) return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // The file is made by bind: the umask gives it mode 0600.
  mode_t mask = umask(0177);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  // A second bind is tried only after MayReplace removed a stale or foreign file; a live relay of
  // ours keeps its file, and this bind fails.
  if (bound != 0 && errno == EADDRINUSE && MayReplace(path) && unlink(path.c_str()) == 0)
    bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  umask(mask);
  struct stat status {};
  // The lstat records which file was bound, so that CloseControl later removes only that one.
  if (bound != 0 || lstat(path.c_str(), &status) != 0) {
    close(fd);
    return false;
  }
  if (listen(fd, kControlClients) != 0) {
    close(fd);
    // The file just bound is removed, since nobody will listen on it.
    unlink(path.c_str());
    return false;
  }
  control.listener = fd;
  control.path = path;
  control.fileDevice = status.st_dev;
  control.fileInode = status.st_ino;
  return true;
}

void CloseControl(ControlSocket& control) {
  for (ControlClient& client : control.clients) Drop(client);
  // Clients are dropped on every call; a second call finds the listener at -1 and stops there.
  if (control.listener < 0) return;
  close(control.listener);
  control.listener = -1;
  struct stat status {};
  // A file someone else has bound at the same path since then has another inode and is left in
  // place.
  if (lstat(control.path.c_str(), &status) == 0 && status.st_dev == control.fileDevice &&
      status.st_ino == control.fileInode)
    unlink(control.path.c_str());
  control.path.clear();
}

void OpenResidentListener(Relay& relay, int slave) {
  struct stat status {};
  // The slave's st_rdev is the same device number that a later start reads as its controlling
  // terminal, so both derive one path.
  if (fstat(slave, &status) != 0) return;
  std::string path = ResidentSocketPath(ResidentDirectory(true), status.st_rdev);
  if (!path.empty()) ListenAt(relay.control, path);  // failing, the relay runs all the same, unfindable
}

void CloseResidentListener(Relay& relay) { CloseControl(relay.control); }

int AppendControlPolls(const ControlSocket& control, pollfd* fds) {
  if (control.listener < 0) return 0;
  int count = 0;
  // The listener comes first; the caller's array needs room for kControlPolls entries.
  fds[count++] = pollfd{control.listener, POLLIN, 0};
  for (const ControlClient& client : control.clients)
    if (client.fd >= 0) fds[count++] = pollfd{client.fd, POLLIN, 0};
  return count;
}

int ControlTimeout(const ControlSocket& control, int timeout) {
  ControlClock::time_point now = ControlClock::now();
  for (const ControlClient& client : control.clients) {
    if (client.fd < 0) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client.deadline - now).count();
    // One millisecond more makes up for truncation: 1.4 ms left casts to 1, so the wait is 2 and
    // poll wakes after the deadline. A client already overdue gives 0; the result is the smallest
    // of these waits and the caller's timeout, with -1 replaced.
    int wait = left < 0 ? 0 : static_cast<int>(left) + 1;
    if (timeout < 0 || wait < timeout) timeout = wait;
  }
  return timeout;
}

void ServeControl(Relay& relay, const pollfd* fds, int count) {
  ControlSocket& control = relay.control;
  bool listenerReady = false;
  // Clients first: one closed here may give its descriptor number to one accepted below.
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == control.listener) {
      listenerReady = true;
      continue;
    }
    for (ControlClient& client : control.clients)
      if (client.fd >= 0 && client.fd == fds[i].fd) ServeClient(relay, client);
  }
  ControlClock::time_point now = ControlClock::now();
  for (ControlClient& client : control.clients)
    if (client.fd >= 0 && client.deadline <= now) Drop(client);
  // New clients get deadlines from the same now used for expiry.
  if (listenerReady && control.listener >= 0) AcceptClients(control, now);
}

bool ParseControlRequest(std::string_view message, std::string_view identification, ControlRequest& request) {
  std::size_t lineEnd = message.find('\n');
  std::string_view line = message.substr(0, lineEnd);
  std::size_t blank = line.find(' ');
  // The first line must be "<verb> <identification>", with everything after the first space equal
  // to the identification.
  if (blank == std::string_view::npos || line.substr(blank + 1) != identification) return false;
  std::string_view verb = line.substr(0, blank);
  request = ControlRequest{};
  if (verb == "FIND" || verb == "DISARM") {
    request.verb = verb == "FIND" ? ControlVerb::kFind : ControlVerb::kDisarm;
    // FIND and DISARM take no payload; any line end makes them invalid.
    return lineEnd == std::string_view::npos;
  }
  if (verb == "TYPE") {
    // TYPE needs non-empty keys: "TYPE id\n" is refused, while "TYPE id\nls" gives keys "ls".
    if (lineEnd == std::string_view::npos || lineEnd + 1 == message.size()) return false;
    request.verb = ControlVerb::kType;
    request.keys = std::string(message.substr(lineEnd + 1));
    return true;
  }
  // The second line of ARM is a decimal key up to 0xFFFF, and options are optional: "ARM id\n17"
  // has none, "ARM id\n17\n-x" has "-x".
  if (verb != "ARM" || lineEnd == std::string_view::npos) return false;
  std::string_view rest = message.substr(lineEnd + 1);
  std::size_t keyEnd = rest.find('\n');
  unsigned long key = 0;
  if (!ParseNumber(rest.substr(0, keyEnd), 0xFFFF, key)) return false;
  request.verb = ControlVerb::kArm;
  request.hotKey = static_cast<std::uint16_t>(key);
  if (keyEnd != std::string_view::npos) request.options = std::string(rest.substr(keyEnd + 1));
  return true;
}

bool ParseControlReply(std::string_view message, std::string_view identification, ResidentAnswer& answer) {
  std::size_t first = message.find(' ');
  if (first == std::string_view::npos) return false;
  std::size_t second = message.find(' ', first + 1);
  // Everything after the second space has to equal the identification.
  if (second == std::string_view::npos || message.substr(second + 1) != identification) return false;
  std::string_view status = message.substr(0, first);
  unsigned long pid = 0;
  if ((status != "ARMED" && status != "DISARMED" && status != "DONE") ||
      !ParseNumber(message.substr(first + 1, second - first - 1), 0x7FFFFFFF, pid) || pid == 0)
    return false;
  answer.status = std::string(status);
  answer.pid = static_cast<int>(pid);
  return true;
}

bool AskResident(std::string_view verb, std::string_view identification, std::string_view payload,
                 ResidentAnswer& answer) {
  dev_t terminal;
  if (!ControllingTerminal(terminal)) return false;
  sockaddr_un address;
  socklen_t length = 0;
  // An untrusted directory gives an empty path, which FillAddress refuses, so no relay is found.
  if (!FillAddress(address, length, ResidentSocketPath(ResidentDirectory(false), terminal))) return false;
  // Blocking, unlike the relay's sockets: only the send timeout below and the wait for the reply
  // bound the time taken.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A relay whose queue is full does not hold the start up for long.
  timeval limit{kAnswerMilliseconds / 1000, (kAnswerMilliseconds % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  bool ok = false;
  pid_t peer = 0;
  std::string request = std::string(verb) + " " + std::string(identification);
  if (!payload.empty()) request += "\n" + std::string(payload);
  // In order: connect, check that the peer has our uid, send the whole packet, then wait up to
  // 2000 ms for an answer.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && PeerIsUs(fd, &peer) &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
      WaitReadable(fd, kAnswerMilliseconds)) {
    char reply[512];
    ssize_t count = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
    if (count > 0 &&
        ParseControlReply(std::string_view(reply, static_cast<std::size_t>(count)), identification, answer))
      ok = answer.pid == peer;
  }
  close(fd);
  return ok;
}
