// The real terminal: the Console both programs use when they run full
// screen. It reads keys from the terminal in raw mode through the key
// decoder and shows the grid through the presenter.
//
// The terminal is given back (modes, pen, cursor shape, main screen) on
// every way out: CloseTerminal, a normal exit, the signals TERM, HUP, INT
// and QUIT, and through the exit guard (screen/exit_guard.h) every other
// signal that ends a program and a crash. SIGTSTP gives the
// terminal back and stops; SIGCONT takes it again and repaints. SIGWINCH
// is noticed: the size is read again and the screen repainted.
#pragma once

#include <termios.h>

#include <string>

#include "screen/console.h"
#include "screen/presenter.h"

struct TerminalOptions {
  bool alternateScreen = true;  // draw on the alternate screen; the user's screen comes back at the end
};

struct Terminal {
  int fd = -1;  // /dev/tty, or the descriptor given to OpenTerminalOn
  bool ownsFd = false;
  termios saved{};
  TerminalOptions options;
  Presenter presenter;
  std::string pending;  // input bytes not yet decoded
  long long pendingSinceMs = 0;
  bool ended = false;  // end of input or a terminal error: every key reads as Esc
  int rows = 0, columns = 0;  // the terminal's size, 0 when unknown
};

// Opens the controlling terminal (/dev/tty) and takes it over: raw mode,
// the alternate screen, the handlers above. False when there is none.
// Only one Terminal may be open at a time.
bool OpenTerminal(Terminal& terminal, const TerminalOptions& options = {});
// The same on a descriptor that is already a terminal (not closed at the end).
bool OpenTerminalOn(Terminal& terminal, int fd, const TerminalOptions& options = {});
// Gives the terminal back. Safe to call twice.
void CloseTerminal(Terminal& terminal);

// The Console on an open Terminal: readKey blocks in poll() (and reads Esc
// once input has ended or failed), keyWaiting never blocks, present sends
// the changed cells in one write, bell rings BEL.
Console TerminalConsole(Terminal& terminal);

// The size of the terminal on fd; false when it cannot be read.
bool TerminalSize(int fd, int& rows, int& columns);
