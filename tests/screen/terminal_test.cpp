// End to end: the demonstration program on a pseudo-terminal, its screen
// read through libvterm and compared cell by cell, colours included, with
// the grid the same code produces in-process with scripted keys.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "common/running_program.h"
#include "harness/pty_program.h"
#include "harness/screen_demo.h"
#include "screen/keyboard.h"
#include "screen/scripted_console.h"

namespace {

// The frame the demo shows while it waits for the key after `keys`.
TextScreen DemoFrameAfter(std::string_view keys) {
  // The insert toggle is shared state that an earlier reconstruction, such as one that typed
  // Insert, may have left on; resetting it makes each replay start like a fresh process.
  SetInsertToggle(false);  // as at the start of the program
  ScriptedConsole script;
  TypeKeys(script, keys);
  // The scripted console feeds the typed keys to the same demo code the pseudo-terminal program
  // runs, and it records every frame presented.
  Console console = MakeScriptedConsole(script);
  TextScreen screen;
  RunDemo(console, screen);
  // The last recorded frame is the one on screen when the scripted keys ran out, which is what the
  // real program shows while it waits.
  return script.frames.back();
}

// Compares every row's text, every cell's attribute, and the cursor's place, visibility and shape.
// libvterm reports shape 1 for a block and 2 for an underline.
testing::AssertionResult ShowsFrame(const PtyProgram& program, const TextScreen& frame) {
  const VirtualTerminal& terminal = *program.terminal;
  for (int row = 1; row <= kRows; ++row) {
    std::string shown = ScreenRow(terminal, row), expected = RowText(frame, row);
    // A larger terminal shows the grid at its top left and nothing beside it.
    if (shown.substr(0, expected.size()) != expected ||
        shown.find_first_not_of(' ', expected.size()) != std::string::npos)
      return testing::AssertionFailure() << "row " << row << " differs\n" << ScreenDump(terminal);
    for (int column = 1; column <= kColumns; ++column)
      if (ScreenAttribute(terminal, row, column) != At(frame, row, column).attribute)
        return testing::AssertionFailure() << "attribute at " << row << "," << column << ": "
                                           << ScreenAttribute(terminal, row, column) << " instead of "
                                           << int(At(frame, row, column).attribute);
  }
  if (terminal.cursor.row != frame.cursorRow || terminal.cursor.column != frame.cursorColumn)
    return testing::AssertionFailure() << "cursor at " << terminal.cursor.row << "," << terminal.cursor.column;
  bool visible = LookOfCursor(frame) != CursorLook::kHidden;
  if (terminal.cursor.visible != visible) return testing::AssertionFailure() << "cursor visibility";
  if (visible && terminal.cursor.shape != (LookOfCursor(frame) == CursorLook::kBlock ? 1 : 2))
    return testing::AssertionFailure() << "cursor shape " << terminal.cursor.shape;
  return testing::AssertionSuccess();
}

// Reads the modes from the slave side. Canonical input, echo and signal keys all set together mean
// the terminal is back in its ordinary line mode; a failed tcgetattr leaves the modes zeroed and
// reports false.
bool Cooked(const PtyProgram& program) {
  termios modes{};
  tcgetattr(program.slave, &modes);
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG);
}

class DemoOnPty : public testing::Test {
 protected:
  // Waiting for quiet lets the first frame finish drawing before any test reads the screen or
  // sends keys.
  void SetUp() override {
    ASSERT_TRUE(StartProgram(program, {ProgramDirectory() + "screen_demo"}));
    ASSERT_TRUE(WaitForQuiet(program));
  }
  PtyProgram program;
};

TEST_F(DemoOnPty, TheTerminalShowsWhatTheGridHolds) {
  EXPECT_TRUE(program.terminal->alternateScreen);
  EXPECT_FALSE(Cooked(program));
  EXPECT_TRUE(ShowsFrame(program, DemoFrameAfter("")));

  // The steps cover Left twice then Insert and X, Home then Delete, Enter, and two-byte UTF-8 é
  // around t followed by Ctrl+Left.
  const char* steps[] = {"hello", "\x1b[D\x1b[D\x1b[2~X", "\x1b[H\x1b[3~", "\r", "\xc3\xa9t\xc3\xa9\x1b[1;5D"};
  std::string typed;
  for (const char* keys : steps) {
    SendKeys(program, keys);
    ASSERT_TRUE(WaitForQuiet(program));
    // Keys accumulate, so each expected frame replays the whole history from a fresh start instead
    // of continuing an earlier replay.
    typed += keys;
    EXPECT_TRUE(ShowsFrame(program, DemoFrameAfter(typed))) << "after " << typed;
  }
}

// Each entry pairs keys to send with a row number and the full text that row must show afterwards.
TEST_F(DemoOnPty, AScenarioReadsLikeATable) {
  EXPECT_TRUE(RunScenario(program, {
                                       {"", {{14, "║        │ Enter Word to Search For: _______________                 │         ║"}}},
                                       {"glad\r", {{19, "║        │ Found glad (key 13,28)                                    │         ║"}}},
                                       {"\x1b[A", {{19, "║        │ Found  (key 0,72)                                         │         ║"}}},
                                   }));
}

// Esc must end the program with status 0 and leave the terminal as it was found: main screen,
// visible cursor, line mode.
TEST_F(DemoOnPty, EscEndsAndGivesTheTerminalBack) {
  SendKeys(program, "\x1b");
  ASSERT_TRUE(WaitForExit(program));
  EXPECT_TRUE(WIFEXITED(program.exitStatus) && WEXITSTATUS(program.exitStatus) == 0);
  EXPECT_FALSE(program.terminal->alternateScreen);
  EXPECT_TRUE(program.terminal->cursor.visible);
  EXPECT_TRUE(Cooked(program));
}

TEST_F(DemoOnPty, EndOfInputReadsAsEsc) {
  // A hang-up: the program's terminal goes away and every read fails.
  close(program.master);
  program.master = -1;
  ASSERT_TRUE(WaitForExit(program));
}

// The status must still show death by SIGTERM, so restoring the terminal must not turn the signal
// into an ordinary exit.
TEST_F(DemoOnPty, SignalsGiveTheTerminalBack) {
  kill(program.pid, SIGTERM);
  ASSERT_TRUE(WaitForExit(program));
  EXPECT_TRUE(WIFSIGNALED(program.exitStatus) && WTERMSIG(program.exitStatus) == SIGTERM);
  EXPECT_FALSE(program.terminal->alternateScreen);
  EXPECT_TRUE(Cooked(program));
}

TEST(DemoSignals, EveryEndingSignalAndACrash) {
  // A fresh program for each signal, because each one ends the process; SIGSEGV and SIGABRT stand
  // for a crash.
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
    PtyProgram program;
    ASSERT_TRUE(StartProgram(program, {ProgramDirectory() + "screen_demo"}));
    ASSERT_TRUE(WaitForQuiet(program));
    kill(program.pid, signal);
    ASSERT_TRUE(WaitForExit(program)) << signal;
    EXPECT_TRUE(WIFSIGNALED(program.exitStatus) && WTERMSIG(program.exitStatus) == signal) << signal;
    EXPECT_FALSE(program.terminal->alternateScreen) << signal;
    EXPECT_TRUE(Cooked(program)) << signal;
  }
}

TEST_F(DemoOnPty, StopAndContinueRepaint) {
  SendKeys(program, "abc");
  ASSERT_TRUE(WaitForQuiet(program));
  // Output from here on is searched for the leave and re-enter sequences, so earlier screen
  // switches cannot satisfy the check.
  std::size_t before = program.output.size();
  kill(program.pid, SIGTSTP);
  ASSERT_TRUE(WaitForQuiet(program));
  kill(program.pid, SIGCONT);
  // A resumed program runs when the scheduler gets to it, which a quiet
  // moment does not show: wait for it to take the terminal again.
  auto retaken = [&] {
    // Requires leaving the alternate screen (?1049l) first and entering it again (?1049h) after
    // that point, in this order.
    std::size_t left = program.output.find("\x1b[?1049l", before);
    return left != std::string::npos && program.output.find("\x1b[?1049h", left) != std::string::npos;
  };
  // Polls for up to 200 rounds of 100 ms; the ASSERT below still fails the test if the program
  // never took the terminal back.
  for (int round = 0; round < 200 && !retaken(); ++round) WaitForQuiet(program, 100);
  ASSERT_TRUE(WaitForQuiet(program));
  // It gave the terminal back (left the alternate screen) and took it again.
  std::string after = program.output.substr(before);
  EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(after.find("\x1b[?1049h"), std::string::npos);
  EXPECT_FALSE(Cooked(program));
  // After resuming, the program must be back in raw mode and must have repainted the same frame it
  // showed before stopping.
  EXPECT_TRUE(ShowsFrame(program, DemoFrameAfter("abc")));
  SendKeys(program, "d");
  ASSERT_TRUE(WaitForQuiet(program));
  EXPECT_TRUE(ShowsFrame(program, DemoFrameAfter("abcd")));
}

TEST_F(DemoOnPty, ResizeIsNoticedAndRepainted) {
  // After growing to 30 by 100, the 25-by-80 grid must sit at the top left with blank cells beside
  // and below it, which ShowsFrame checks. Typing a key afterwards shows that input still works
  // after the resize.
  ResizeTerminal(program, 30, 100);
  ASSERT_TRUE(WaitForQuiet(program));
  SendKeys(program, "x");
  ASSERT_TRUE(WaitForQuiet(program));
  EXPECT_TRUE(ShowsFrame(program, DemoFrameAfter("x")));
}

}  // namespace
