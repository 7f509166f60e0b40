/*
 * Writes the whole buffer in a loop, going on after short writes and EINTR. On a full non-blocking
 * descriptor it waits in poll for room.
 */
#include "screen/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool WriteAll(int fd, std::string_view bytes, int waitMs) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitMs != 0) {
      pollfd room{fd, POLLOUT, 0};
      if (poll(&room, 1, waitMs) <= 0) return false;
    } else {
      // A write that returns 0 also ends here as a failure.
      return false;
    }
  }
  return true;
}
