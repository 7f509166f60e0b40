// Writing a whole buffer to a descriptor: the one rule for every program
// and the relay. A write cut short goes on with the rest, a signal (EINTR)
// is no failure, and a descriptor that is not blocking gets up to `waitMs`
// for room each time it is full (-1: as long as it takes; 0: none).
// Async-signal-safe: the exit guard, signal handlers and forked children use it.
#pragma once

#include <string_view>

// False when the descriptor took no more (closed, broken, full past the wait).
bool WriteAll(int fd, std::string_view bytes, int waitMs = -1);
