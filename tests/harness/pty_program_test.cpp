// The harness itself: what a program under it is given, and that a quiet
// program has acted on every key typed before it.
#include "harness/pty_program.h"

#include <gtest/gtest.h>

namespace {

TEST(PtyProgram, EnvironmentEntriesReplaceTheTestsOwn) {
  PtyProgram program;
  ASSERT_TRUE(StartProgram(program, {"/bin/sh", "-c", "printf '[%s][%s][%s]' \"$TERM\" \"$HOME\" \"$EMPTY\"; read x"},
                           25, 80, {"HOME=/first", "HOME=/second", "TERM=dumb", "EMPTY="}));
  ASSERT_TRUE(WaitForText(program, "]")) << ScreenText(program);
  EXPECT_EQ(RowText(program, 1), "[dumb][/second][]");
}

TEST(PtyProgram, TermIsXtermUnlessGiven) {
  PtyProgram program;
  ASSERT_TRUE(StartProgram(program, {"/bin/sh", "-c", "printf '[%s]' \"$TERM\"; read x"}));
  ASSERT_TRUE(WaitForText(program, "]")) << ScreenText(program);
  EXPECT_EQ(RowText(program, 1), "[xterm-256color]");
}

// Each key is read by a process of its own (the session has children that
// come and go), and shown after another has come and gone: quiet may come
// only once all of it has shown.
TEST(PtyProgram, QuietComesAfterEveryKeyIsActedOn) {
  PtyProgram program;
  ASSERT_TRUE(StartProgram(program, {"/bin/sh", "-c",
                                     "stty raw -echo; while c=$(dd bs=1 count=1 2>/dev/null); do "
                                     "sleep 0; printf '<%s>' \"$c\"; done"}));
  ASSERT_TRUE(WaitForQuiet(program));
  std::string expected;
  for (char key : std::string("harness")) {
    SendKeys(program, std::string(1, key));
    ASSERT_TRUE(WaitForQuiet(program));
    expected += std::string("<") + key + ">";
    EXPECT_EQ(RowText(program, 1), expected);
  }
}

TEST(PtyProgram, AnEndedProgramIsQuietAndItsExitCodeKept) {
  struct Case {
    const char* script;
    int code;
  } cases[] = {{"printf bye; exit 3", 3}, {"printf bye; kill -TERM $$", 128 + 15}};
  for (const Case& c : cases) {
    PtyProgram program;
    ASSERT_TRUE(StartProgram(program, {"/bin/sh", "-c", c.script}));
    EXPECT_EQ(ExitCode(program), -1);
    ASSERT_TRUE(WaitForQuiet(program));
    EXPECT_FALSE(Running(program));
    EXPECT_EQ(ExitCode(program), c.code) << c.script;
    EXPECT_EQ(RowText(program, 1), "bye") << "all it wrote before it ended";
  }
}

}  // namespace
