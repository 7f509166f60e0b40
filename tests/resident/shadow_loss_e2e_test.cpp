// The relay outlives its screen copy: the copy killed under a running
// session, the session goes on, and the pop-up works throughout.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/running_program.h"
#include "harness/pty_program.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";

// The relay's confined child: the copy.
pid_t CopyOf(pid_t relay) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    pid_t parent = -1;
    bool confined = false;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) parent = std::atoi(line.c_str() + 5);
      if (line == "Seccomp:\t2") confined = true;
    }
    if (parent == relay && confined) return std::atoi(entry.path().filename().c_str());
  }
  return -1;
}

class ShadowLossTest : public ::testing::TestWithParam<int> {
 protected:
  PtyProgram term;
  std::string bin = ProgramDirectory();

  void SetUp() override {
    ASSERT_TRUE(StartProgram(term, {bin + "relay_demo"}, 25, 80,
                             {"SHELL=/bin/sh", "PS1=sh$ ", "ENV=", "XDG_DATA_HOME=/nonexistent"}));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  }
  void Type(const std::string& line) { SendKeys(term, line + "\r"); }
  void PopUpAndDown(std::string_view word, int number) {
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, "POPUP " + std::to_string(number))) << ScreenText(term);
    EXPECT_NE(ScreenText(term).find("WORD: " + std::string(word)), std::string::npos) << ScreenText(term);
    SendKeys(term, "\x1b");
    ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("POPUP") == std::string::npos; }));
  }
};

TEST_P(ShadowLossTest, TheSessionGoesOnAndThePopUpComesBackWhenTheScreenIsCleared) {
  Type("echo o''ne");  // the output is told from the echo of the command
  ASSERT_TRUE(WaitForText(term, "\none\nsh$"));
  pid_t copy = -1;
  ASSERT_TRUE(WaitFor(term, [&] { return (copy = CopyOf(term.pid)) > 0; }));
  ASSERT_EQ(kill(copy, GetParam()), 0);

  // The shell still runs and its output still shows.
  Type("echo t''wo");
  ASSERT_TRUE(WaitForText(term, "\ntwo\nsh$")) << ScreenText(term);
  SendKeys(term, "happy");
  ASSERT_TRUE(WaitForText(term, "sh$ happy")) << ScreenText(term);
  // The copy has not seen the screen: the pop-up comes up without a word.
  PopUpAndDown("", 1);
  EXPECT_TRUE(Running(term));

  // Once the program clears the screen, the copy knows it again.
  SendKeys(term, "\x15");  // kill the typed line
  Type("printf '\\033[H\\033[2J'");
  ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 1) == "sh$"; })) << ScreenText(term);
  SendKeys(term, "glad");
  ASSERT_TRUE(WaitForText(term, "sh$ glad"));
  PopUpAndDown("GLAD", 2);
  pid_t fresh = CopyOf(term.pid);
  EXPECT_GT(fresh, 0);
  EXPECT_NE(fresh, copy);
}

INSTANTIATE_TEST_SUITE_P(Signals, ShadowLossTest, ::testing::Values(SIGKILL, SIGSEGV, SIGSTOP),
                         [](const ::testing::TestParamInfo<int>& signal) { return std::string(sigabbrev_np(signal.param)); });

}  // namespace
