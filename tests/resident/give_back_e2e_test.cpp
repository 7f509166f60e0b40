// What the pop-up gives back, end to end: relay_demo on the test terminal,
// a shell inside it drawing a screen, the hot key, Esc, and then the
// program goes on as if nothing had happened. Each case is a row.
#include <gtest/gtest.h>

#include <string>

#include "database/files.h"
#include "pty_terminal.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";

struct GiveBackCase {
  const char* name;
  std::string draw;       // typed into the shell; its program waits for a line with echo off
  std::string drawn;      // text on the screen once it is drawn
  std::string afterwards; // the text the screen must then show, row by row from row 1
};

void PrintTo(const GiveBackCase& c, std::ostream* out) { *out << c.name; }

// A row of 80 columns that ends in a short word.
const std::string kFullRow = [] {
  std::string row;
  for (int i = 0; i < 13; ++i) row += "happy ";
  return row + "xx";
}();

const GiveBackCase kCases[] = {
    {"PendingWrap",
     "stty -echo; printf '\\033[H\\033[2J'; printf 'happy %.0s' $(seq 13); printf xx; read v; printf Y; stty echo",
     kFullRow, kFullRow + "\nY"},
};

class GiveBackTest : public ::testing::TestWithParam<GiveBackCase> {
 protected:
  TempDir dir;
  PtyTerminal term;
};

TEST_P(GiveBackTest, TheProgramGoesOnAsIfNothingHadHappened) {
  const GiveBackCase& c = GetParam();
  ASSERT_TRUE(StartInPty(term, 25, 80, {ProgramDirectory() + "relay_demo"},
                         {"SHELL=/bin/sh", "PS1=sh$ ", "ENV=", "XDG_RUNTIME_DIR=" + dir.path}));
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  Send(term, c.draw + "\r");
  ASSERT_TRUE(WaitForText(term, c.drawn)) << ScreenText(term);
  TermSnapshot before = Snapshot(term);
  Send(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  Send(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); }))
      << FirstDifference(Snapshot(term), before);
  Send(term, "\r");  // the program goes on
  ASSERT_TRUE(WaitForText(term, c.afterwards)) << ScreenText(term);
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveBackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GiveBackCase>& row) { return std::string(row.param.name); });

}  // namespace
