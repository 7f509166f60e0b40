// The real synorama, installed next to a small database, hosting a shell
// on a pseudo-terminal whose other end is libvterm: the hot key over a
// program shows the synonyms of the word at the cursor, and Esc gives back
// every cell and the cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "common/running_program.h"
#include "database/records.h"
#include "common/running_program.h"
#include "harness/pty_program.h"
#include "synorama_over_script.h"
#include "support/run_program.h"
#include "support/thesaurus_fixture.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";  // Ctrl+F12, armed for the default hot key

// synorama hosting a shell that runs screen_script: the cursor stands just
// after "happy", every key the program receives goes to `log`.
struct SynoramaOverScript : testing::Test {
  TempDir dir;
  std::string log = dir / "keys.log";
  PtyProgram term;
  TermSnapshot before;

  void SetUp() override {
    ASSERT_TRUE(StartSynoramaOverScript(term, dir, log)) << ScreenText(term);
    before = Snapshot(term);
  }
  // Pops up and goes to the state `keys` lead to, shown by `shown`.
  void PopUpInto(const std::string& keys, const std::string& shown) {
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
    SendKeys(term, keys);
    ASSERT_TRUE(WaitForText(term, shown)) << ScreenText(term);
  }
  void WaitScreenBack() {
    bool same = WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); });
    ASSERT_TRUE(same) << FirstDifference(Snapshot(term), before) << "\n" << ScreenText(term);
  }
  // The program has received everything sent so far once `key` shows in its log.
  void Sync(char key) {
    std::size_t logged = ReadFileText(log).size();
    SendKeys(term, std::string(1, key));
    ASSERT_TRUE(WaitFor(term, [&] {
      std::string text = ReadFileText(log);
      return text.size() > logged && text.back() == key;
    }));
  }
};

// The pop-up's states, each with the keys that lead there from the results
// window, what shows it, and a key that leaves the pop-up from it.
struct PopupState {
  const char* name;
  std::string keys;
  std::string shown;
  std::string leave;
};
const PopupState kStates[] = {
    {"results window", "", "( 1 of  2)", "q"},
    {"word prompt", "f", "Enter Word to Search For:", "\r"},
    {"not-found box", "fzzz\r", "Not Found", "Q"},
};

TEST_F(SynoramaOverScript, KeysAfterTheClosingKeyReachTheProgram) {
  for (const PopupState& state : kStates) {
    SCOPED_TRACE(state.name);
    std::size_t logged = ReadFileText(log).size();
    PopUpInto(state.keys, state.shown);
    SendKeys(term, state.leave + "X\x1b[Ay");  // one burst
    WaitScreenBack();
    Sync('.');
    EXPECT_EQ(ReadFileText(log).substr(logged), "X\x1b[Ay.");
  }
}

// The hot key in the pop-up is neither typed, nor "any other key", nor a
// second pop-up: whatever the window shows stays as it was.
TEST_F(SynoramaOverScript, TheHotKeyDoesNothingInAnyState) {
  struct Case {
    PopupState state;
    std::string then;      // a key after the hot key
    std::string expected;  // what then shows
  } cases[] = {
      {kStates[0], "n", "( 2 of  2)"},
      {kStates[1], "a", "a______________"},
      {kStates[2], "", "Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.name);
    PopUpInto(c.state.keys, c.state.shown);
    SendKeys(term, std::string(kHotKey) + c.then);
    ASSERT_TRUE(WaitForText(term, c.expected)) << ScreenText(term);
    Pump(term, 300);  // time to do what it should not
    EXPECT_NE(ScreenText(term).find(c.expected), std::string::npos) << ScreenText(term);
    if (c.state.leave == "\r") {  // Esc clears the field first; sent apart, ESC CR is Alt+Enter
      SendKeys(term, "\x1b");
      ASSERT_TRUE(WaitForText(term, std::string(15, '_'))) << ScreenText(term);
    }
    SendKeys(term, c.state.leave);
    WaitScreenBack();
  }
  Sync('.');
  EXPECT_EQ(ReadFileText(log), ".");
}

// A configured hot key whose text is blank is named from its code.
TEST(Synorama, NamesAHotKeyConfiguredWithoutItsText) {
  TempDir dir;
  std::string synorama = InstallSynorama(dir, 0x0843);  // Alt + F9
  PtyProgram term;
  ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  EXPECT_NE(ScreenText(term).find("Use Alt - F9 to activate Synorama"), std::string::npos) << ScreenText(term);
  SendKeys(term, "exit\r");
  ASSERT_TRUE(WaitForExit(term));
}

TEST(Synorama, PopsUpOverAProgramAndGivesEveryCellBack) {
  TempDir dir;
  std::string synorama = InstallSynorama(dir);
  std::string log = dir / "keys.log";

  PtyProgram term;
  ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
  ASSERT_TRUE(WaitForText(term, "Use Control - F12 to activate Synorama")) << ScreenText(term);
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);

  SendKeys(term, ProgramDirectory() + "screen_script " + log + "\r");
  ASSERT_TRUE(WaitFor(term, [&] {
    TermSnapshot s = Snapshot(term);
    return ScreenText(term).find("READY") != std::string::npos && s.cursorRow == 22 && s.cursorColumn == 10;
  })) << ScreenText(term);
  TermSnapshot before = Snapshot(term);

  for (int round = 0; round < 2; ++round) {
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
    std::string screen = ScreenText(term);
    EXPECT_NE(screen.find("glad"), std::string::npos) << screen;
    EXPECT_NE(screen.find("joyful"), std::string::npos) << screen;
    SendKeys(term, "\x1b");
    bool same = WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); });
    EXPECT_TRUE(same) << FirstDifference(Snapshot(term), before) << "\n" << ScreenText(term);
  }
  SendKeys(term, "q");
  ASSERT_TRUE(WaitFor(term, [&] { return ReadFileText(log).find('q') != std::string::npos; }));
  EXPECT_EQ(ReadFileText(log), "q") << "the program never sees the hot key or the pop-up's keys";
}

TEST(Synorama, TakesAWordThatRunsPastColumn80OnAWideTerminal) {
  TempDir dir;
  std::string synorama = InstallSynorama(dir);
  PtyProgram term;
  ASSERT_TRUE(StartProgram(term, {synorama}, 30, 120, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  // "happy" in columns 78-82 of row 3, the cursor on its first "a".
  SendKeys(term, "clear; printf '\\033[3;78Hhappy\\033[3;79H'; read x\r");
  ASSERT_TRUE(WaitFor(term, [&] {
    TermSnapshot s = Snapshot(term);
    return s.cursorRow == 3 && s.cursorColumn == 79 && RowText(term, 3).find("happy") != std::string::npos;
  })) << ScreenText(term);
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("Synorama v3.0") == std::string::npos; }));
  SendKeys(term, "\r");
  ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 4) == "sh$"; })) << ScreenText(term);
}

// The start-up line the manual gives for ~/.bashrc: a new terminal's bash
// execs synorama, whose own bash reads the same file and, finding SYNORAMA
// set, stays a shell. One banner, a working hot key, and one `exit` ends
// the terminal.
TEST(Synorama, TheBashStartUpLineGivesEachTerminalOneSession) {
  TempDir dir, home;
  std::string synorama = InstallSynorama(dir);
  WriteFileText(home / ".bashrc",
                "PS1='sh$ '\n"
                "[ -z \"$SYNORAMA\" ] && [ -t 0 ] && exec synorama\n");
  PtyProgram term;
  ASSERT_TRUE(StartProgram(term, {"/bin/bash", "-i"}, 25, 80,
                           {"HOME=" + home.path, "SHELL=/bin/bash", "PATH=" + dir.path + ":/usr/bin:/bin", "SYNORAMA=",
                            "ENV=", "HISTFILE=/dev/null"}));
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  Pump(term, 200);  // anything a nested start would print
  std::string screen = ScreenText(term);
  const std::string banner = "Use Control - F12 to activate Synorama";
  ASSERT_NE(screen.find(banner), std::string::npos) << screen;
  EXPECT_EQ(screen.find(banner), screen.rfind(banner)) << "one banner\n" << screen;
  EXPECT_EQ(screen.find("already in memory"), std::string::npos) << screen;

  SendKeys(term, "happy");
  ASSERT_TRUE(WaitForText(term, "happy"));
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("( 1 of  2)") == std::string::npos; }));

  // The session's shell can tell where it runs.
  SendKeys(term, "\x15" "echo \"in=$SYNORAMA=\"\r");  // Ctrl+U first: the line cleared
  ASSERT_TRUE(WaitFor(term, [&] {
    std::string text = ScreenText(term);
    std::size_t at = text.find("\nin=");
    std::size_t end = at == std::string::npos ? at : text.find('=', at + 4);
    return end != std::string::npos && end > at + 4;
  })) << ScreenText(term);

  SendKeys(term, "exit\r");
  ASSERT_TRUE(WaitForExit(term)) << ScreenText(term);
  EXPECT_EQ(ExitCode(term), 0);
}

}  // namespace
