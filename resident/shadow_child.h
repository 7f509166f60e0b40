// The screen-copy process: libvterm behind a socket, in a sandbox that
// lets it read and write that socket, manage its memory and end, and
// nothing else. A program's output that corrupts the emulator corrupts
// only this process; the relay notices and starts another.
#pragma once

#include <string>

#include "resident/shadow_protocol.h"
#include "resident/shadow_screen.h"

// Carries out one frame from the relay on the copy; an answer, if any, is
// appended to `reply`. False for a frame the copy does not know.
bool HandleShadowFrame(ShadowScreen& shadow, const Frame& frame, std::string& reply);

// The child's whole life after fork: closes everything but `fd`, enters
// the sandbox and serves frames until the relay goes away.
[[noreturn]] void RunShadowChild(int fd, int rows, int columns);
