// A test harness that drives whole programs as a person at a terminal
// would, and a terminal for tests to read screens from.
//
//   VirtualTerminal: libvterm fed with bytes; reads back rows of text, PC
//   attributes and the cursor. Rows and columns are 1-based.
//
//   PtyProgram: a built program started under a pseudo-terminal of a given
//   size, its output fed into a VirtualTerminal. SendKeys types bytes;
//   WaitSettled returns once the program is waiting for input with nothing
//   left to draw: every process of its session asleep in poll, select,
//   read or wait without a timeout, no input unread and no output for a
//   short idle window, with a generous overall deadline. No sleeps tuned
//   to a machine. (A program that waits on anything else, a thread's
//   futex for one, never counts as settled.)
//
//   A scenario: a table of keys and the rows expected after them.
//     PtyProgram p;
//     ASSERT_TRUE(StartProgram(p, {ProgramPath("lexicord"), "/nc"}));
//     EXPECT_TRUE(RunScenario(p, {{"", {{1, "title"}}}, {"fhappy\r", {{5, "HAPPY"}}}}));
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "resident/output_tracker.h"

struct VTerm;
struct VTermScreen;

struct TerminalCursor {
  int row = 1, column = 1;
  bool visible = true;
  int shape = 1;  // 1 block, 2 underline, 3 bar (libvterm's VTERM_PROP_CURSORSHAPE)
  bool blink = true;
};

struct VirtualTerminal {
  VirtualTerminal(int rows = 25, int columns = 80);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 0, columns = 0;
  TerminalCursor cursor;
  bool alternateScreen = false;
  int bells = 0;
  std::string replies;  // what the terminal sent back, not yet taken
  OutputFilter filter;  // what libvterm 0.1.4 survives, as the relay's shadow gets it
};

void Feed(VirtualTerminal& terminal, std::string_view bytes);
// Bytes the terminal answered (replies to queries), taken out.
std::string TakeReplies(VirtualTerminal& terminal);
// One row as UTF-8 text, `columns` characters, empty cells as blanks.
std::string ScreenRow(const VirtualTerminal& terminal, int row);
std::vector<std::string> ScreenRows(const VirtualTerminal& terminal);  // rows 1..terminal.rows
// The PC attribute a cell shows (colours of the 16-colour palette, blink as
// bit 7), or -1 when it uses a colour a PC attribute cannot name (the
// terminal's default colours, 256-colour or RGB colours).
int ScreenAttribute(const VirtualTerminal& terminal, int row, int column);

struct PtyProgram {
  PtyProgram() = default;
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept open to see whether input is still unread
  VirtualTerminal* terminal = nullptr;
  bool exited = false;
  int exitStatus = -1;  // the wait status once exited
  std::string output;   // everything the program wrote, for diagnostics
  termios startMode{};  // the terminal's mode before the program started
};

// The path of a built program ($SYNORAMA_BIN/name, set by CTest).
std::string ProgramPath(std::string_view name);

// Starts argv[0] with the pty as its controlling terminal, TERM=xterm-256color
// and extra environment entries ("NAME=value"). False when it could not start.
bool StartProgram(PtyProgram& program, const std::vector<std::string>& argv, int rows = 25, int columns = 80,
                  const std::vector<std::string>& environment = {});
// Types bytes as a person would ("\r" is Enter, "\x1b[A" is Up).
void SendKeys(PtyProgram& program, std::string_view bytes);
// Tells the program its terminal changed size (TIOCSWINSZ sends SIGWINCH).
void ResizeTerminal(PtyProgram& program, int rows, int columns);
// Waits until the program is idle with its screen drawn, or has ended.
// False when the deadline passed first.
bool WaitSettled(PtyProgram& program, std::chrono::milliseconds deadline = std::chrono::seconds(20));
// Waits for the program to end; false when the deadline passed first.
bool WaitExit(PtyProgram& program, std::chrono::milliseconds deadline = std::chrono::seconds(20));
// Kills the program if it still runs and closes the pty.
void StopProgram(PtyProgram& program);
// Whether the terminal's mode is the one it had before the program started.
bool ModeAsAtStart(const PtyProgram& program);
// Whether the program's output left a synchronized update (CSI ? 2026 h) open.
bool SynchronizedUpdateOpen(const PtyProgram& program);

std::string ScreenRow(const PtyProgram& program, int row);
std::vector<std::string> ScreenRows(const PtyProgram& program);
TerminalCursor Cursor(const PtyProgram& program);

// One step of a scenario: keys to type, then rows expected once settled.
// A row's text is compared with trailing blanks ignored on both sides.
struct ExpectedRow {
  int row;
  std::string text;
};
struct ScenarioStep {
  std::string keys;
  std::vector<ExpectedRow> rows;
};
// Runs the steps in order; on a mismatch the failure shows the whole screen.
testing::AssertionResult RunScenario(PtyProgram& program, const std::vector<ScenarioStep>& steps);
// The whole screen as text, rows numbered, for failure messages.
std::string ScreenDump(const VirtualTerminal& terminal);
