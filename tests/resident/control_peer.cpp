/*
 * Provides the other ends of a Unix SOCK_SEQPACKET control socket. ConnectControl connects,
 * AskControl sends one request and takes one reply, and StillWaiting polls without blocking.
 * ForeignListener forks a child that binds the path, gives up root for user nobody and listens,
 * reporting through a pipe once ready; its destructor kills and reaps that child.
 */
#include "control_peer.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace {

bool Address(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // sun_path must keep room for a terminating zero, which the zeroed struct supplies.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  return true;
}

}  // namespace

int ConnectControl(const std::string& path) {
  sockaddr_un address;
  if (!Address(path, address)) return -1;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

std::string AskControl(const std::string& path, const std::string& request) {
  int fd = ConnectControl(path);
  if (fd < 0) return "";
  std::string reply;
  pollfd wait{fd, POLLIN, 0};
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
      poll(&wait, 1, 15000) == 1) {
    char buffer[512];
    // One recv takes one packet; a reply longer than 512 bytes is cut.
    ssize_t count = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) reply.assign(buffer, static_cast<std::size_t>(count));
  }
  close(fd);
  return reply;
}

bool StillWaiting(int fd) {
  pollfd wait{fd, POLLIN, 0};
  // 0 means neither data nor a hangup is pending at this instant.
  return poll(&wait, 1, 0) == 0;
}

ForeignListener::ForeignListener(const std::string& path) {
  sockaddr_un address;
  if (geteuid() != 0 || !Address(path, address)) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid = fork();
  if (pid == 0) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    // A leftover socket file at the path would make bind fail.
    unlink(path.c_str());
    // The group is dropped before the user, since setresgid needs the privileges that setresuid
    // gives up; bind comes first, while still root.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0 ||
        listen(fd, 8) != 0)
      _exit(1);
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  // The parent closed its write end, so a child that exits early gives end of file here, and then
  // pid becomes -1 once the child is reaped.
  if (pid < 0 || read(ready[0], &byte, 1) != 1) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(ready[0]);
}

ForeignListener::~ForeignListener() {
  if (pid <= 0) return;
  // The child only sits in pause, so it is killed outright and then reaped.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool GiveToNobody(const std::string& path) {
  return geteuid() == 0 && lchown(path.c_str(), kNobody, kNobody) == 0;
}
