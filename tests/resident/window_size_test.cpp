#include "resident/window_size.h"

#include <gtest/gtest.h>

#include "resident/cursor_style.h"

namespace {

// A 4 x 10 screen: "hello" on row 1, a full row 2, the cursor on row 3.
ShadowSnapshot Screen() {
  ShadowSnapshot screen = BlankSnapshot(4, 10);
  auto put = [&screen](int row, int column, char32_t c) {
    SnapshotCell& cell = screen.cells[static_cast<std::size_t>((row - 1) * 10 + (column - 1))];
    cell.chars[0] = c;
    cell.count = 1;
  };
  for (int column = 1; column <= 5; ++column) put(1, column, U"hello"[column - 1]);
  for (int column = 1; column <= 10; ++column) put(2, column, U'x');
  screen.cursorRow = 3;
  screen.cursorColumn = 4;
  return screen;
}

TEST(ResizeMayDiffer, OnlyWhereTerminalsCouldCutRewrapOrJoinRows) {
  ShadowSnapshot blankRows = Screen();
  for (int column = 1; column <= 10; ++column) blankRows.cells[static_cast<std::size_t>(10 + column - 1)] = {};
  ShadowSnapshot spaces = blankRows;
  for (int column = 7; column <= 10; ++column) {
    spaces.cells[static_cast<std::size_t>(column - 1)].chars[0] = U' ';
    spaces.cells[static_cast<std::size_t>(column - 1)].count = 1;
  }
  ShadowSnapshot lost = Screen();
  lost.known = false;
  struct {
    const char* name;
    ShadowSnapshot screen;
    int rows, columns;
    bool differ;
  } cases[] = {
      {"narrower, text cut", Screen(), 4, 8, true},
      {"narrower, only blanks cut", blankRows, 4, 6, false},
      {"narrower, only spaces cut", spaces, 4, 6, false},
      {"narrower than the cursor", blankRows, 4, 3, true},
      {"wider after a full row", Screen(), 4, 12, true},
      {"wider, no full row", blankRows, 4, 12, false},
      {"height only: the cursor report tells", Screen(), 8, 10, false},
      {"a screen the copy lost", lost, 4, 10, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ResizeMayDiffer(c.screen, c.columns), c.differ) << c.name;
}

TEST(CursorReport, IsReadOnlyInItsOwnForm) {
  struct {
    std::string_view unit;
    bool report;
    int row, column;
    bool prefix;
  } cases[] = {
      {"\x1b[12;40R", true, 12, 40, false},
      {"\x1b[1;1R", true, 1, 1, false},
      {"\x1b[1;5R", true, 1, 5, false},  // also Ctrl+F3: taken only while a report is owed
      {"\x1b[?12;40R", false, 0, 0, false},
      {"\x1b[12R", false, 0, 0, false},
      {"\x1b[12;R", false, 0, 0, false},
      {"\x1b[12;40;1R", false, 0, 0, false},
      {"\x1b[12;40~", false, 0, 0, false},
      {"\x1b", false, 0, 0, true},
      {"\x1b[", false, 0, 0, true},
      {"\x1b[12;4", false, 0, 0, true},
      {"\x1b[?1", false, 0, 0, false},
      {"\x1bO", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    int row = 0, column = 0;
    EXPECT_EQ(ParseCursorReport(c.unit, row, column), c.report) << c.unit.substr(1);
    if (c.report) {
      EXPECT_EQ(row, c.row) << c.unit.substr(1);
      EXPECT_EQ(column, c.column) << c.unit.substr(1);
    }
    if (!c.report) {
      EXPECT_EQ(MayBeCursorReport(c.unit), c.prefix) << c.unit.substr(1);
    }
  }
}

// The terminal answers in the order it was asked: the program's request
// sent before the relay's gets the first answer.
TEST(CursorReports, EachAnswerGoesToItsAsker) {
  CursorReports reports;
  CursorReportAsked asked;
  EXPECT_FALSE(TakeCursorReport(reports, asked));  // asked by no one: the program's
  NoteProgramAsked(reports, 1);
  NoteRelayAsked(reports, 3, 4);
  NoteProgramAsked(reports, 1);
  EXPECT_TRUE(RelayAwaitsReport(reports));
  EXPECT_FALSE(TakeCursorReport(reports, asked));
  EXPECT_TRUE(TakeCursorReport(reports, asked));
  EXPECT_EQ(asked.row, 3);
  EXPECT_EQ(asked.column, 4);
  EXPECT_FALSE(RelayAwaitsReport(reports));
  EXPECT_FALSE(TakeCursorReport(reports, asked));
  EXPECT_TRUE(reports.owed.empty());
}

// A request not answered in time is no longer waited for, but its answer
// over a slow link is still taken (never typed into the program), until the
// late wait is over too.
TEST(CursorReports, ARequestNeverAnsweredLapsesAndALateAnswerIsStillTaken) {
  CursorReports reports;
  NoteRelayAsked(reports, 1, 1);
  NoteRelayAsked(reports, 2, 2);
  auto now = std::chrono::steady_clock::now();
  EXPECT_FALSE(LapseReports(reports, now));
  auto lapsed = now + kCursorReportWait + std::chrono::milliseconds(1);
  EXPECT_TRUE(LapseReports(reports, lapsed));
  EXPECT_FALSE(LapseReports(reports, lapsed));  // told once
  EXPECT_FALSE(RelayAwaitsReport(reports));
  EXPECT_TRUE(RelayMayGetReport(reports));
  CursorReportAsked asked;
  EXPECT_TRUE(TakeCursorReport(reports, asked));
  EXPECT_EQ(asked.row, 1);
  EXPECT_FALSE(LapseReports(reports, lapsed + kLateAnswerWait));
  EXPECT_FALSE(RelayMayGetReport(reports));
  EXPECT_FALSE(TakeCursorReport(reports, asked));
}

}  // namespace

namespace {

TEST(CursorStyleReply, OnlyTheTerminalsAnswerIsTaken) {
  struct {
    std::string_view unit;
    int style;
  } cases[] = {
      {"\x1bP1$r2 q\x1b\\", 2},   // steady block
      {"\x1bP1$r5 q\x1b\\", 5},
      {"\x1bP0$r\x1b\\", 0},      // not supported
      {"\x1bP1$r9 q\x1b\\", 0},   // no style a pop-down could give back
      {"\x1bP1$r0;1m\x1b\\", -1}, // an answer about something else
      {"\x1b]11;rgb:0/0/0\x1b\\", -1},
      {"\x1bP1$r2 q", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCursorStyleReply(c.unit), c.style) << c.unit.substr(1);
  EXPECT_TRUE(MayBeCursorStyleReply("\x1b"));
  EXPECT_TRUE(MayBeCursorStyleReply("\x1bP1$r"));
  EXPECT_FALSE(MayBeCursorStyleReply("\x1b["));
  for (const char* term : {"xterm-256color", "xterm-kitty", "tmux-256color", "foot"}) EXPECT_TRUE(MayAskCursorStyle(term));
  for (const char* term : {"linux", "linux-16color", "dumb", ""}) EXPECT_FALSE(MayAskCursorStyle(term));
  EXPECT_FALSE(MayAskCursorStyle(nullptr));
}

}  // namespace
