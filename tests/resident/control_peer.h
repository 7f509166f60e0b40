// The other end of the relay's control socket, for the tests: clients that
// ask, clients that say nothing, and a listener held by another user.
#pragma once

#include <sys/types.h>

#include <string>

inline constexpr uid_t kNobody = 65534;

// A connected SOCK_SEQPACKET socket, or -1.
int ConnectControl(const std::string& path);
// Sends `request` on a new connection and returns the reply ("" for none).
std::string AskControl(const std::string& path, const std::string& request);
// True while the relay keeps `fd` open and has said nothing on it.
bool StillWaiting(int fd);

// A process listening at `path` as user nobody (bound as ourselves, then
// listening after giving the user up: the credentials a client sees).
// Needs root; pid -1 otherwise.
struct ForeignListener {
  pid_t pid = -1;
  explicit ForeignListener(const std::string& path);
  ~ForeignListener();
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;
};

// Gives `path` (not following a symlink) to user nobody; false when not root.
bool GiveToNobody(const std::string& path);
