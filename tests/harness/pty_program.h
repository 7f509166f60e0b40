// Whole programs driven as a person at a terminal would: a built program
// started under a pseudo-terminal of a given size, its output fed into a
// VirtualTerminal, keys typed into it, and waits for a condition, never
// sleeps tuned to a machine:
//
//   WaitFor / WaitForText  until a test's condition holds (a shell that
//                          keeps running, a pop-up coming up);
//   WaitForQuiet           until the program has taken every key and drawn
//                          what they made it draw (a full-screen program);
//   WaitForExit            until it has ended.
//
// Each has a generous deadline, there only for a program that never gets
// there. A scenario is a table of keys and the rows expected after them:
//     PtyProgram p;
//     ASSERT_TRUE(StartProgram(p, {ProgramPath("lexicord"), "/nc"}));
//     EXPECT_TRUE(RunScenario(p, {{"", {{1, "title"}}}, {"fhappy\r", {{5, "HAPPY"}}}}));
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/virtual_terminal.h"

inline constexpr int kWaitDeadlineMs = 20000;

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
  std::string output;   // everything the program wrote
  termios startMode{};  // the terminal's mode before the program started
  std::string unsettled;  // keys typed since the program was last seen quiet

  // The terminal's answers kept back until released (a slow link).
  bool holdReplies = false;
  std::string heldReplies;

  // A terminal with the progressive keyboard protocol: it answers the flags
  // query and keeps the flags, one set per screen, as a program sets them.
  bool keyEvents = false;
  int keyFlags[2] = {0, 0};
  bool keyFlagsAlternate = false;  // the alternate screen's flags are in force
  std::size_t keyScanned = 0;      // output walked for the protocol so far
};

// The path of a built program ($SYNORAMA_BIN/name, set by CTest).
std::string ProgramPath(std::string_view name);

// Starts argv[0] with the pty as its controlling terminal, TERM=xterm-256color
// and `environment` entries ("NAME=value"), which replace this process's
// entries of the same name, a later one an earlier one. False when it
// could not start.
bool StartProgram(PtyProgram& program, const std::vector<std::string>& argv, int rows = 25, int columns = 80,
                  const std::vector<std::string>& environment = {});
// Types bytes as a person would ("\r" is Enter, "\x1b[A" is Up).
void SendKeys(PtyProgram& program, std::string_view bytes);
// Tells the program its terminal changed size (TIOCSWINSZ sends SIGWINCH).
void ResizeTerminal(PtyProgram& program, int rows, int columns);
// Reads what the program wrote, waiting up to `waitMs` for the first of it,
// and answers as the terminal does. True when anything arrived.
bool Pump(PtyProgram& program, int waitMs);
// Sends the answers held back so far and holds no more.
void ReleaseReplies(PtyProgram& program);

// Pumps until `done` holds; false when the deadline passed first.
bool WaitFor(PtyProgram& program, const std::function<bool()>& done, int deadlineMs = kWaitDeadlineMs);
bool WaitForText(PtyProgram& program, std::string_view text, int deadlineMs = kWaitDeadlineMs);
// Waits until the program waits for a key with everything drawn, or has
// ended: every key typed is read, every process of its session asleep or
// stopped, and all it wrote is on the screen. False when the deadline
// passed first.
bool WaitForQuiet(PtyProgram& program, int deadlineMs = kWaitDeadlineMs);
bool WaitForExit(PtyProgram& program, int deadlineMs = kWaitDeadlineMs);
// Kills the program if it still runs and closes the pty.
void StopProgram(PtyProgram& program);

bool Running(const PtyProgram& program);
// The exit status once ended, 128 + the signal when killed, -1 before.
int ExitCode(const PtyProgram& program);
// Whether the terminal's mode is the one it had before the program started.
bool ModeAsAtStart(const PtyProgram& program);
// Whether the program's output left a synchronized update (CSI ? 2026 h) open.
bool SynchronizedUpdateOpen(const PtyProgram& program);

std::string ScreenRow(const PtyProgram& program, int row);
std::vector<std::string> ScreenRows(const PtyProgram& program);
std::string RowText(const PtyProgram& program, int row);
std::string ScreenText(const PtyProgram& program);
TermSnapshot Snapshot(const PtyProgram& program);
TerminalCursor Cursor(const PtyProgram& program);

// One step of a scenario: keys to type, then rows expected once quiet.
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
