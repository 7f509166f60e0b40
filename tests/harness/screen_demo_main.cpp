// screen_demo: RunDemo on the real terminal.
#include <cstdio>

#include "harness/screen_demo.h"
#include "screen/terminal.h"

int main() {
  Terminal terminal;
  // Without a terminal there is nothing to drive, so it reports on stderr and exits with status 1.
  if (!OpenTerminal(terminal)) {
    std::fputs("screen_demo needs a terminal\n", stderr);
    return 1;
  }
  Console console = TerminalConsole(terminal);
  static TextScreen screen;
  RunDemo(console, screen);
  CloseTerminal(terminal);
  return 0;
}
