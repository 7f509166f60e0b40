// What the pop-up gives back, end to end: relay_demo on the test terminal,
// a shell inside it drawing a screen, the hot key, Esc, and then the
// program goes on as if nothing had happened. Each case is a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/running_program.h"
#include "harness/pty_program.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";

struct GiveBackCase {
  const char* name;
  std::string draw;       // typed into the shell; its program waits for a line with echo off
  std::string drawn;      // text on the screen once it is drawn
  std::string afterwards; // the text the screen must then show, row by row from row 1
  // What the test terminal cannot show, checked in the bytes of the pop-down.
  std::vector<std::string> repaintHas = {};
  std::vector<std::string> repaintLacks = {};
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
    {"Attributes",
     "stty -echo; printf '\\033[H\\033[2J\\n\\n\\n\\n\\n\\n\\033[2mfaint\\033[0m \\033[8mhid\\033[0m "
     "\\033[53mover\\033[0m \\033[4:4mdot\\033[0m \\033[4;58;5;196mred\\033[0m \\033[58:2::1:2:3mrgb\\033[0m'; "
     "read v; stty echo; echo done",
     "faint hid over dot red rgb", "faint hid over dot red rgbdone",
     {"\x1b[0;2m", "\x1b[0;8m", "\x1b[0;53m", "\x1b[0;4:4m", "\x1b[0;4;58:5:196m", "\x1b[0;58:2::1:2:3m"},
     {";5m", ";5;"}},  // no blink anywhere
};

class GiveBackTest : public ::testing::TestWithParam<GiveBackCase> {
 protected:
  TempDir dir;
  PtyProgram term;
};

TEST_P(GiveBackTest, TheProgramGoesOnAsIfNothingHadHappened) {
  const GiveBackCase& c = GetParam();
  ASSERT_TRUE(
      StartProgram(term, {ProgramDirectory() + "relay_demo"}, 25, 80,
                   {"SHELL=/bin/sh", "PS1=sh$ ", "ENV=", "XDG_DATA_HOME=/nonexistent", "XDG_RUNTIME_DIR=" + dir.path}));
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  SendKeys(term, c.draw + "\r");
  ASSERT_TRUE(WaitForText(term, c.drawn)) << ScreenText(term);
  TermSnapshot before = Snapshot(term);
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  std::size_t popDown = term.output.size();
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); }))
      << FirstDifference(Snapshot(term), before);
  std::string repaint = term.output.substr(popDown);
  for (const std::string& part : c.repaintHas) EXPECT_NE(repaint.find(part), std::string::npos) << part.substr(1);
  for (const std::string& part : c.repaintLacks) EXPECT_EQ(repaint.find(part), std::string::npos) << part;
  SendKeys(term, "\r");  // the program goes on
  ASSERT_TRUE(WaitForText(term, c.afterwards)) << ScreenText(term);
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveBackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GiveBackCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Resizes on the test terminal, which cuts rows as xterm does. A resize
// every terminal carries out alike keeps the screen known: the relay's
// cursor report is answered and taken, never typed into the program, and
// the pop-up still finds the word. One that others would rewrap makes the
// screen unknown: no word, and the cursor still comes back. A resize with
// the window up ends the pop-up and leaves no piece of it.
TEST(Resize, ThePopUpBeforeAndDuringAResize) {
  struct Case {
    const char* name;
    std::string text;    // printed before the word at the cursor
    int rows, columns;   // the new size
    bool whilePoppedUp;
    std::string word;    // the word the pop-up finds
  } cases[] = {
      {"no row cut", "", 24, 90, false, "HAPPY"},
      {"a row cut", std::string(95, 'x') + "\\n", 25, 80, false, ""},
      {"lower, with the window up", "", 20, 90, true, "HAPPY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyProgram term;
    ASSERT_TRUE(StartProgram(
        term, {ProgramDirectory() + "relay_demo"}, 25, 100,
        {"SHELL=/bin/sh", "PS1=sh$ ", "ENV=", "XDG_DATA_HOME=/nonexistent", "XDG_RUNTIME_DIR=" + dir.path}));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
    SendKeys(term, "clear\r");  // the banner's frame would pass for the window's
    ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 1) == "sh$"; })) << ScreenText(term);
    SendKeys(term, "printf '" + c.text + "hap''py'; read v; echo \"[$v]\"\r");
    ASSERT_TRUE(WaitForText(term, "\nhappy")) << ScreenText(term);
    if (!c.whilePoppedUp) {
      ResizeTerminal(term, c.rows, c.columns);
      Pump(term, 200);
    }
    TermSnapshot before = Snapshot(term);
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, "WORD: " + c.word + " ")) << ScreenText(term);
    if (c.whilePoppedUp) {
      ResizeTerminal(term, c.rows, c.columns);
    } else {
      SendKeys(term, "\x1b");
    }
    ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("POPUP") == std::string::npos; }))
        << ScreenText(term);
    std::string screen = ScreenText(term);
    for (const char* piece : {"\u2502", "\u2500"}) EXPECT_EQ(screen.find(piece), std::string::npos) << screen;
    if (!c.whilePoppedUp) {
      EXPECT_EQ(Snapshot(term).cursorRow, before.cursorRow);
      EXPECT_EQ(Snapshot(term).cursorColumn, before.cursorColumn);
    }
    SendKeys(term, "\r");
    ASSERT_TRUE(WaitForText(term, "\n[]\nsh$")) << ScreenText(term);  // the program had no report typed in
  }
}

}  // namespace

namespace {

std::string Visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

// The terminal's own cursor is steady (an xterm whose user turned blinking
// off): after a pop-up over a program that never set a style it is steady
// still, not the blinking block that "CSI 0 SP q" makes of it in xterm.
TEST(CursorStyle, ThePopDownGivesBackTheTerminalsOwnStyle) {
  TempDir dir;
  PtyProgram term;
  ASSERT_TRUE(
      StartProgram(term, {ProgramDirectory() + "relay_demo"}, 25, 80,
                   {"SHELL=/bin/sh", "PS1=sh$ ", "ENV=", "XDG_DATA_HOME=/nonexistent", "XDG_RUNTIME_DIR=" + dir.path}));
  Feed(*term.terminal, "\x1b[2 q");  // before the relay's question reaches it
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("POPUP") == std::string::npos; }));
  EXPECT_FALSE(term.terminal->cursor.blink) << Visible(term.output);
  EXPECT_EQ(term.terminal->cursor.shape, 1);
  EXPECT_TRUE(term.terminal->cursor.visible);
}

}  // namespace
