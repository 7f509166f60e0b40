// The presenter's bytes are checked by feeding them into libvterm and
// reading the screen back, and by their size where size matters.
#include "screen/presenter.h"

#include <gtest/gtest.h>

#include "harness/virtual_terminal.h"
#include "harness/screen_demo.h"
#include "screen/code_page.h"

namespace {

// Every cell of the grid as the terminal shows it: glyph and attribute.
testing::AssertionResult ShowsGrid(const VirtualTerminal& terminal, const TextScreen& grid, int rows = kRows,
                                   int columns = kColumns) {
  for (int row = 1; row <= rows; ++row) {
    std::string expected = RowText(grid, row);
    std::string shown = ScreenRow(terminal, row);
    if (columns < kColumns) {
      TextScreen clipped = grid;
      expected.clear();
      for (int c = 1; c <= columns; ++c) AppendUtf8(expected, Cp437ToUnicode(At(clipped, row, c).character));
    }
    if (shown.substr(0, expected.size()) != expected)
      return testing::AssertionFailure() << "row " << row << "\n expected " << expected << "\n shown    " << shown;
    for (int column = 1; column <= columns; ++column)
      if (ScreenAttribute(terminal, row, column) != At(grid, row, column).attribute)
        return testing::AssertionFailure() << "attribute at " << row << "," << column << ": shown "
                                           << ScreenAttribute(terminal, row, column) << " expected "
                                           << int(At(grid, row, column).attribute);
  }
  return testing::AssertionSuccess();
}

TEST(Presenter, AttributesAsSgr) {
  EXPECT_EQ(AttributeSgr(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(AttributeSgr(0x1F), "\x1b[0;97;44m");
  EXPECT_EQ(AttributeSgr(0x84), "\x1b[0;31;40;5m");
  EXPECT_EQ(AttributeSgr(0x4E), "\x1b[0;93;41m");
  EXPECT_EQ(AttributeSgr(0x30), "\x1b[0;30;46m");
}

TEST(Presenter, FullRepaintShowsEveryGlyphAndAttribute) {
  TextScreen grid;
  DrawDemo(grid);
  Presenter presenter;
  std::string bytes = PresentFrame(presenter, grid);
  EXPECT_LT(bytes.size(), 16u * 1024);
  EXPECT_EQ(bytes.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
  VirtualTerminal terminal;
  Feed(terminal, bytes);
  EXPECT_TRUE(ShowsGrid(terminal, grid));
  // A terminal that reads the frame in small pieces, characters cut in two.
  for (std::size_t piece : {1u, 2u, 5u}) {
    VirtualTerminal pieces;
    for (std::size_t i = 0; i < bytes.size(); i += piece) Feed(pieces, std::string_view(bytes).substr(i, piece));
    EXPECT_TRUE(ShowsGrid(pieces, grid)) << "pieces of " << piece;
  }
  // No raw control byte reaches the terminal except ESC of the sequences.
  for (unsigned char c : bytes) EXPECT_TRUE(c >= 0x20 || c == 0x1b) << int(c);
}

TEST(Presenter, ChangesOnlyWhatChanged) {
  TextScreen grid;
  DrawDemo(grid);
  Presenter presenter;
  VirtualTerminal terminal;
  Feed(terminal, PresentFrame(presenter, grid));
  EXPECT_EQ(PresentFrame(presenter, grid), "");  // nothing changed: nothing sent

  // A few scattered changes, one of them in column 80, one in row 25.
  PrintAt(grid, "HELLO", 0, 14, 38, 0x70);
  PrintAt(grid, "x", 0, 5, 80, 0x4E);
  PrintAt(grid, "end", 0, 25, 78, 0x84);
  DrawBox(grid, 0x17, 1, 0x1F, 0, 18, 20, 20, 30);
  Feed(terminal, PresentFrame(presenter, grid));
  EXPECT_TRUE(ShowsGrid(terminal, grid));
}

TEST(Presenter, OneTypedCharacterIsCheap) {
  TextScreen grid;
  DrawDemo(grid);
  SetCursor(grid, {.row = 14, .column = 38});
  Presenter presenter;
  VirtualTerminal terminal;
  Feed(terminal, PresentFrame(presenter, grid));
  PrintAt(grid, "h", 0, 14, 38, 0x70);
  SetCursor(grid, {.column = 39});
  std::string bytes = PresentFrame(presenter, grid);
  EXPECT_LT(bytes.size(), 40u) << bytes;
  Feed(terminal, bytes);
  EXPECT_TRUE(ShowsGrid(terminal, grid));
  EXPECT_EQ(terminal.cursor.row, 14);
  EXPECT_EQ(terminal.cursor.column, 39);
}

TEST(Presenter, CursorPlaceShapeAndVisibility) {
  struct {
    int row, column;
    std::uint16_t shape;
    bool visible;
    int look;  // libvterm's shape: 1 block, 2 underline
  } cases[] = {
      {14, 38, 0x0607, true, 2}, {3, 3, 0x010D, true, 1}, {3, 3, 0x0C0D, true, 2},
      {3, 3, 0x2607, false, 0},  {3, 3, 0x1600, false, 0}, {0, 0, 0x0607, false, 0},
  };
  TextScreen grid;
  Presenter presenter;
  VirtualTerminal terminal;
  for (const auto& c : cases) {
    SetCursor(grid, {.row = c.row, .column = c.column});
    grid.cursorShape = c.shape;
    Feed(terminal, PresentFrame(presenter, grid));
    EXPECT_EQ(terminal.cursor.visible, c.visible) << std::hex << c.shape;
    if (!c.visible) continue;
    EXPECT_EQ(terminal.cursor.row, c.row);
    EXPECT_EQ(terminal.cursor.column, c.column);
    EXPECT_EQ(terminal.cursor.shape, c.look) << std::hex << c.shape;
  }
}

TEST(Presenter, StartsFromAKnownFrame) {
  TextScreen below;
  DrawDemo(below);
  Presenter first;
  VirtualTerminal terminal;
  Feed(terminal, PresentFrame(first, below));

  Presenter presenter;
  StartFromFrame(presenter, below);
  TextScreen popup = below;
  DrawBox(popup, 0x1F, 1, 0x1F, 0, 5, 10, 21, 70);
  CursorOff(popup);
  std::string bytes = PresentFrame(presenter, popup);
  Feed(terminal, bytes);
  EXPECT_TRUE(ShowsGrid(terminal, popup));
  EXPECT_EQ(bytes.find("\x1b[1;1H"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[H"), std::string::npos);  // row 1 is untouched: never visited
}

TEST(Presenter, NeverWritesBeyondASmallerTerminal) {
  TextScreen grid;
  DrawDemo(grid);
  Presenter presenter;
  presenter.rows = 21;
  presenter.columns = 75;
  VirtualTerminal terminal(21, 75);
  Feed(terminal, PresentFrame(presenter, grid));
  EXPECT_TRUE(ShowsGrid(terminal, grid, 21, 75));
  SetCursor(grid, {.row = 22, .column = 5});
  Feed(terminal, PresentFrame(presenter, grid));
  EXPECT_FALSE(terminal.cursor.visible);
}

// The pop-up's grid lies wherever the cursor was on a larger terminal.
TEST(Presenter, DrawsAtItsOrigin) {
  TextScreen grid;
  DrawDemo(grid);
  Presenter presenter;
  presenter.top = 20;
  presenter.left = 5;
  VirtualTerminal terminal(50, 90);
  SetCursor(grid, {.row = 1, .column = 1});
  Feed(terminal, PresentFrame(presenter, grid));
  for (int row = 1; row <= kRows; ++row) {
    std::string expected = RowText(grid, row);
    EXPECT_EQ(ScreenRow(terminal, row + 20).substr(5, expected.size()), expected) << row;
    EXPECT_EQ(ScreenAttribute(terminal, row + 20, 6), At(grid, row, 1).attribute) << row;
  }
  EXPECT_EQ(ScreenRow(terminal, 20), std::string(90, ' '));
  EXPECT_EQ(terminal.cursor.row, 21);
  EXPECT_EQ(terminal.cursor.column, 6);
}

TEST(Presenter, ForgetTerminalRepaintsEverything) {
  TextScreen grid;
  DrawDemo(grid);
  Presenter presenter;
  VirtualTerminal terminal;
  Feed(terminal, PresentFrame(presenter, grid));
  Feed(terminal, "\x1b[0m\x1b[2J");  // someone cleared the screen
  ForgetTerminal(presenter);
  Feed(terminal, PresentFrame(presenter, grid));
  EXPECT_TRUE(ShowsGrid(terminal, grid));
}

}  // namespace

namespace {

// Which cells a frame writes: the terminal shows dots where the presenter
// is told it shows blanks, so every cell written turns from a dot into
// what the grid holds, and every cell left alone stays a dot.
TEST(Presenter, WritesInexactCellsOnlyWhereItDrawsAndNeverBridgesOverThem) {
  struct Case {
    const char* name;
    std::string inexact;  // row 1: 'i' marks an inexact cell
    GridArea redrawn;
    std::string next;     // row 1 of the next frame
    std::string shown;    // row 1 of the terminal afterwards
  } cases[] = {
      {"window over default blanks", "iiiiiiiiiiii", {1, 3, 1, 8}, "            ", "..      ...."},
      {"exact gap bridged", "            ", {}, " a  a       ", ".a  a......."},
      {"inexact gap not bridged", "  ii        ", {}, " a  a       ", ".a..a......."},
      {"inexact cell that changes", "     i      ", {}, "     b      ", ".....b......"},
      {"inexact outside the area", "iiiiiiiiiiii", {2, 1, 25, 80}, "            ", "............"},
  };
  for (const Case& c : cases) {
    TextScreen blank;
    std::array<bool, kRows * kColumns> inexact{};
    for (std::size_t i = 0; i < c.inexact.size(); ++i) inexact[i] = c.inexact[i] == 'i';
    VirtualTerminal terminal;
    Feed(terminal, "\x1b[H" + std::string(12, '.'));
    Presenter presenter;
    StartFromFrame(presenter, blank, inexact, c.redrawn);
    TextScreen next = blank;
    for (std::size_t i = 0; i < c.next.size(); ++i) At(next, 1, static_cast<int>(i) + 1).character = static_cast<std::uint8_t>(c.next[i]);
    Feed(terminal, PresentFrame(presenter, next));
    EXPECT_EQ(ScreenRow(terminal, 1).substr(0, 12), c.shown) << c.name;
  }
}

}  // namespace
