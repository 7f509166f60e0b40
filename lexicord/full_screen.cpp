// The full-screen editor on the controlling terminal: one editor per
// database, a terminal of at least 80 x 25, the alternate screen, and the
// terminal given back however the editor ends.
#include "lexicord/full_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include "database/update.h"
#include "lexicord/editor.h"
#include "lexicord/messages.h"
#include "screen/terminal.h"
#include "screen/write_all.h"

namespace {

void Say(std::string_view line) {
  // One line on standard error; nothing else can be done when it fails.
  WriteAll(STDERR_FILENO, line);
}

bool TerminalInputEnded(void* context) { return static_cast<Terminal*>(context)->ended; }

}  // namespace

int RunFullScreen(Lexicord& program) {
  // Two editors would each keep SortCount in memory and overwrite each
  // other's new records.
  if (IsOpen(program.database.sortOrder) && !LockDatabase(program.database)) {
    Say(kSecondEditorLine);
    CloseDatabase(program.database);
    return 1;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  int rows = 0, columns = 0;
  if (fd < 0) {
    Say(kNoTerminalLine);
    CloseDatabase(program.database);
    return 1;
  }
  // A terminal that reports no size (0 x 0) is taken to be large enough.
  bool sized = TerminalSize(fd, rows, columns) && rows > 0 && columns > 0;
  if (sized && (rows < kRows || columns < kColumns)) {
    Say(kTooSmallLine);
    ::close(fd);
    CloseDatabase(program.database);
    return 1;
  }
  static Terminal terminal;
  if (!OpenTerminalOn(terminal, fd)) {
    Say(kNoTerminalLine);
    ::close(fd);
    CloseDatabase(program.database);
    return 1;
  }
  static TextScreen screen;
  Console console = TerminalConsole(terminal);
  int status = RunEditor(program, screen, console, TerminalInputEnded);
  CloseTerminal(terminal);
  ::close(fd);
  return status;
}
