#include "resident/resident_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "resident/relay.h"

namespace {

// A relay busy with other work still answers well within this.
constexpr int kAnswerMilliseconds = 2000;
constexpr std::size_t kMaxMessage = 64 * 1024;

socklen_t FillAddress(sockaddr_un& address, const std::string& name) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  std::size_t length = name.size() < sizeof address.sun_path ? name.size() : sizeof address.sun_path;
  for (std::size_t i = 0; i < length; ++i) address.sun_path[i] = name[i];
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

bool PeerIsUs(int fd, pid_t* pid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  if (pid) *pid = credentials.pid;
  return credentials.uid == geteuid();
}

bool WaitReadable(int fd, int milliseconds) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, milliseconds) == 1 && (wait.revents & POLLIN);
}

std::string Reply(std::string_view status, std::string_view identification) {
  return std::string(status) + " " + std::to_string(getpid()) + " " + std::string(identification);
}

void Answer(Relay& relay, int client) {
  std::string message(kMaxMessage, '\0');
  if (!WaitReadable(client, kAnswerMilliseconds)) return;
  ssize_t count = recv(client, message.data(), message.size(), 0);
  if (count <= 0) return;
  message.resize(static_cast<std::size_t>(count));
  std::string_view text = message;
  std::size_t lineEnd = text.find('\n');
  std::string_view line = text.substr(0, lineEnd);
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return;
  std::string_view verb = line.substr(0, blank);
  std::string_view identification = line.substr(blank + 1);
  if (identification != kIdentification) return;

  std::string reply;
  if (verb == "FIND") {
    reply = Reply(relay.armed ? "ARMED" : "DISARMED", identification);
  } else if (verb == "DISARM") {
    reply = Reply(relay.armed ? "DONE" : "DISARMED", identification);
    relay.armed = false;
    relay.requestPending = false;
  } else if (verb == "ARM" && lineEnd != std::string_view::npos) {
    std::string_view rest = text.substr(lineEnd + 1);
    std::size_t keyEnd = rest.find('\n');
    std::string key(rest.substr(0, keyEnd));
    relay.hotKey = static_cast<std::uint16_t>(std::strtoul(key.c_str(), nullptr, 10));
    relay.hotKeyForms = HotKeyBytes(relay.hotKey);
    relay.pendingOptions = keyEnd == std::string_view::npos ? "" : std::string(rest.substr(keyEnd + 1));
    relay.optionsPending = true;
    relay.armed = true;
    if (!relay.popupActive && relay.hook.applyOptions) {
      relay.hook.applyOptions(relay.hook.context, relay.pendingOptions);
      relay.optionsPending = false;
    }
    reply = Reply("DONE", identification);
  } else {
    return;
  }
  send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

std::string ResidentSocketName(uid_t user, dev_t terminal) {
  std::string name(1, '\0');
  name += "synorama-" + std::to_string(user) + "-" + std::to_string(major(terminal)) + "." +
          std::to_string(minor(terminal));
  return name;
}

bool ControllingTerminal(dev_t& device) {
  // /dev/tty itself names no terminal; the kernel's record of the process does.
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return false;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  unsigned long terminal = 0;
  if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) return false;
  // tty_nr: major in bits 8-15, minor in bits 0-7 and 20-31
  device = makedev((terminal >> 8) & 0xFF, (terminal & 0xFF) | ((terminal >> 12) & 0xFFF00));
  return true;
}

void OpenResidentListener(Relay& relay, int slave) {
  struct stat status {};
  if (fstat(slave, &status) != 0) return;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_un address;
  socklen_t length = FillAddress(address, ResidentSocketName(geteuid(), status.st_rdev));
  // Taken already (by another user squatting on the name): the relay runs
  // all the same, it just cannot be found.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  relay.listener = fd;
}

void CloseResidentListener(Relay& relay) {
  if (relay.listener >= 0) close(relay.listener);
  relay.listener = -1;
}

void ServeRequests(Relay& relay) {
  for (;;) {
    int client = accept4(relay.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    if (PeerIsUs(client, nullptr)) Answer(relay, client);
    close(client);
  }
}

bool AskResident(std::string_view verb, std::string_view identification, std::string_view payload,
                 ResidentAnswer& answer) {
  dev_t terminal;
  if (!ControllingTerminal(terminal)) return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  socklen_t length = FillAddress(address, ResidentSocketName(geteuid(), terminal));
  bool ok = false;
  pid_t peer = 0;
  std::string request = std::string(verb) + " " + std::string(identification);
  if (!payload.empty()) request += "\n" + std::string(payload);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && PeerIsUs(fd, &peer) &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
      WaitReadable(fd, kAnswerMilliseconds)) {
    char reply[512];
    ssize_t count = recv(fd, reply, sizeof reply, 0);
    if (count > 0) {
      std::string_view text(reply, static_cast<std::size_t>(count));
      std::size_t first = text.find(' ');
      std::size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
      if (second != std::string_view::npos && text.substr(second + 1) == identification) {
        answer.status = std::string(text.substr(0, first));
        answer.pid = std::atoi(std::string(text.substr(first + 1, second - first - 1)).c_str());
        ok = answer.pid == peer;
      }
    }
  }
  close(fd);
  return ok;
}
