/*
 * Tests the in-memory text screen: colour attributes, printing, box drawing, reading text back,
 * the cursor's position and shape, and raw byte copies of the cell array. Most tests build a
 * default or dot-filled TextScreen, call one function, and compare cells, attributes or a UTF-8
 * picture of a rectangle. Dot-filled screens make any cell that a call leaves untouched stand out.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/screen_picture.h"

namespace {

TEST(ColorAttribute, WorkedValues) {
  struct {
    int foreground, background;
    std::uint16_t attribute;
  } cases[] = {
      {7, 0, 0x07}, {15, 1, 0x1F}, {16, 0, 0x80}, {31, 7, 0xFF}, {7, 8, 0x87}, {14, 9, 0x9E}, {20, 0, 0x84},
      // Negative numbers compare as large unsigned values: -1 becomes f = -17.
      {-1, 0, static_cast<std::uint16_t>(8 * 16 - 17)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColorAttribute(c.foreground, c.background), c.attribute) << c.foreground << "," << c.background;
}

TEST(SetColor, ChangesOnlyTheGivenParts) {
  struct {
    std::uint8_t before;
    std::optional<int> foreground, background;
    std::uint8_t after;
  } cases[] = {
      {0x07, 20, 9, 0x94},             // blink from bit 4 of f; background 9 loses its bit 3
      {0x07, 14, std::nullopt, 0x0E},  //
      {0x9E, std::nullopt, 3, 0xBE},   // blink and foreground kept
      {0x9E, 7, std::nullopt, 0x17},   // foreground below 16 clears blink
      {0x4F, std::nullopt, std::nullopt, 0x4F},
  };
  for (const auto& c : cases) {
    TextScreen screen;
    screen.currentColor = c.before;
    SetColor(screen, c.foreground, c.background);
    EXPECT_EQ(screen.currentColor, c.after) << int(c.before);
  }
}

TEST(PrintAt, WrapsFromColumn80ToTheNextRow) {
  TextScreen screen;
  SetColor(screen, 14, 1);
  // With no attribute given, the text takes the current colour: 14 on 1 makes 0x1E. Columns 75 to
  // 80 get "012345" and the rest continues at row 2, column 1.
  PrintAt(screen, "0123456789", 1, 75);
  EXPECT_EQ(Picture(screen, 1, 73, 1, 80), "  012345");
  EXPECT_EQ(Picture(screen, 2, 1, 2, 6), "6789  ");
  EXPECT_EQ(At(screen, 1, 75).attribute, 0x1E);
  EXPECT_EQ(At(screen, 2, 4).attribute, 0x1E);
  // Row 2 column 5 lies past the text, so it keeps the default attribute 0x07.
  EXPECT_EQ(At(screen, 2, 5).attribute, 0x07);
  EXPECT_EQ(CursorRow(screen), 1);  // the cursor does not move
  EXPECT_EQ(CursorColumn(screen), 1);
}

TEST(PrintAt, TextPastRow25IsDroppedInsideTheGrid) {
  TextScreen screen;
  // "ABC" fills columns 78 to 80 of the last row; "DEF" would fall past row 25 and is dropped.
  PrintAt(screen, "ABCDEF", 0, 25, 78, 0x70);
  EXPECT_EQ(Picture(screen, 25, 77, 25, 80), " ABC");
  PrintAt(screen, "XY", 0, 0, 80, 0x70);  // row 0 lies before the page; its column 80 + 1 is row 1, column 1
  EXPECT_EQ(At(screen, 1, 1).character, 'Y');
}

TEST(PrintAt, PageOtherThanZeroAndEmptyTextWriteNothing) {
  TextScreen screen;
  for (int page : {1, 3, 4, -1}) PrintAt(screen, "X", page, 1, 1, 0x70);
  PrintAt(screen, "", 0, 1, 1, 0x70);
  // Comparing with a default screen's cells shows that none of the calls wrote anything.
  EXPECT_EQ(screen.cells, TextScreen{}.cells);
}

// The window shape used by both programs, drawn over a screen full of dots
// so that what the box leaves alone stays visible.
struct BoxCase {
  const char* name;
  // Arguments for DrawBox: fill is the interior attribute (0 leaves the interior alone) and style
  // picks the frame characters. top, left, bottom, right are the corners in either order.
  int fill, style, top, left, bottom, right;
  const char* picture;  // rows 1-5, columns 1-8
};

// Style 1 is single lines, 2 double, and 3 and 4 mix them. Any other low byte is itself the frame
// character, so 0x100 + '*' draws asterisks. A one-row box shows only its top edge, and a one-cell
// box only its top-left corner.
const BoxCase kBoxCases[] = {
    {"single", 0x17, 1, 1, 2, 4, 6,
     ".┌───┐..\n"
     ".│   │..\n"
     ".│   │..\n"
     ".└───┘..\n"
     "........"},
    {"corners in reverse order", 0x17, 1, 4, 6, 1, 2,
     ".┌───┐..\n"
     ".│   │..\n"
     ".│   │..\n"
     ".└───┘..\n"
     "........"},
    {"double, fill 0 keeps the interior", 0, 2, 1, 1, 3, 4,
     "╔══╗....\n"
     "║..║....\n"
     "╚══╝....\n"
     "........\n"
     "........"},
    {"style 3", 0x17, 3, 1, 1, 3, 3,
     "╒═╕.....\n"
     "│ │.....\n"
     "╘═╛.....\n"
     "........\n"
     "........"},
    {"style 4", 0x17, 4, 1, 1, 3, 3,
     "╓─╖.....\n"
     "║ ║.....\n"
     "╙─╜.....\n"
     "........\n"
     "........"},
    {"one-character frame", 0x17, 177, 1, 1, 3, 4,
     "▒▒▒▒....\n"
     "▒  ▒....\n"
     "▒▒▒▒....\n"
     "........\n"
     "........"},
    {"style 0 frames with byte 0, shown blank", 0x17, 0, 1, 1, 3, 4,
     "    ....\n"
     "    ....\n"
     "    ....\n"
     "........\n"
     "........"},
    {"only the low byte of the style counts", 0x17, 0x100 + '*', 1, 1, 3, 3,
     "***.....\n"
     "* *.....\n"
     "***.....\n"
     "........\n"
     "........"},
    {"two columns: both edges, no interior", 0x17, 1, 1, 1, 4, 2,
     "┌┐......\n"
     "││......\n"
     "││......\n"
     "└┘......\n"
     "........"},
    {"one row: the top row only", 0x17, 1, 2, 1, 2, 5,
     "........\n"
     "┌───┐...\n"
     "........\n"
     "........\n"
     "........"},
    {"one column", 0x17, 2, 1, 3, 4, 3,
     "..╔.....\n"
     "..║.....\n"
     "..║.....\n"
     "..╚.....\n"
     "........"},
    {"one cell", 0x17, 1, 2, 2, 2, 2,
     "........\n"
     ".┌......\n"
     "........\n"
     "........\n"
     "........"},
};

TEST(DrawBox, Shapes) {
  for (const BoxCase& c : kBoxCases) {
    TextScreen screen = FilledScreen('.');
    // Every case uses frame attribute 0x1F on page 0; only the top five rows and eight columns are
    // compared.
    DrawBox(screen, c.fill, c.style, 0x1F, 0, c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(Picture(screen, 1, 1, 5, 8), c.picture) << c.name;
  }
}

TEST(DrawBox, AttributesOfFrameAndFill) {
  TextScreen screen = FilledScreen('.', 0x07);
  DrawBox(screen, 0x17, 1, 0x1F, 0, 1, 1, 3, 4);
  EXPECT_EQ(At(screen, 1, 1).attribute, 0x1F);
  EXPECT_EQ(At(screen, 2, 1).attribute, 0x1F);
  // Interior cells become blanks in the fill attribute 0x17, while frame cells, edges and corners
  // alike, take 0x1F.
  EXPECT_EQ(At(screen, 2, 2), (Cell{' ', 0x17}));
  EXPECT_EQ(At(screen, 2, 4).attribute, 0x1F);
  EXPECT_EQ(At(screen, 3, 4).attribute, 0x1F);

  TextScreen kept = FilledScreen('.', 0x4E);
  DrawBox(kept, 0, 1, 0x1F, 0, 1, 1, 3, 4);
  // Fill 0 leaves both the interior character and its old attribute unchanged.
  EXPECT_EQ(At(kept, 2, 2), (Cell{'.', 0x4E}));
}

TEST(DrawBox, ClippedAtTheGridAndOtherPagesUntouched) {
  TextScreen screen = FilledScreen('.');
  // A box from 24,78 to 30,90 keeps only what lies on the grid: its top edge on row 24 from column
  // 78, and on row 25 its left edge and blank interior.
  DrawBox(screen, 0x17, 1, 0x1F, 0, 24, 78, 30, 90);
  EXPECT_EQ(Picture(screen, 24, 77, 25, 80), ".┌──\n.│  ");
  TextScreen other = FilledScreen('.');
  // Page 1 is not drawn on, so the screen matches an untouched dot-filled one.
  DrawBox(other, 0x17, 1, 0x1F, 1, 1, 1, 5, 5);
  EXPECT_EQ(other.cells, FilledScreen('.').cells);
}

TEST(ReadScreenText, CopiesCharactersIntoTheDestinationsOwnLength) {
  TextScreen screen;
  PrintAt(screen, "HELLO WORLD", 0, 3, 10, 0x70);
  std::string five = "-----";
  // The count of 80 is cut to the destination's length, 5, so only "HELLO" is copied and the
  // string keeps its size.
  ReadScreenText(screen, five, 0, 3, 10, 80);
  EXPECT_EQ(five, "HELLO");

  std::string line(80, ' ');
  ReadScreenText(screen, line, 0, 3, 1, 80);
  EXPECT_EQ(line.substr(9, 11), "HELLO WORLD");
  EXPECT_EQ(line.size(), 80u);

  std::string partial = "abcdef";
  ReadScreenText(screen, partial, 0, 3, 10, 2);
  // With count 2 only the first two characters are replaced; the rest of the destination stays as
  // it was.
  EXPECT_EQ(partial, "HEcdef");
}

TEST(ReadScreenText, DoesNothingForBadPageCountOrPlace) {
  TextScreen screen = FilledScreen('#');
  std::string text = "abc";
  // A page other than 0 or a count of zero or below leaves the destination unchanged.
  ReadScreenText(screen, text, 1, 1, 1, 3);
  ReadScreenText(screen, text, 0, 1, 1, 0);
  ReadScreenText(screen, text, 0, 1, 1, -5);
  EXPECT_EQ(text, "abc");
  ReadScreenText(screen, text, 0, 25, 80, 3);  // only the last cell is on the page
  // Starting at the last cell, one character is read and the two that would fall past the page are
  // skipped.
  EXPECT_EQ(text, "#bc");
  std::string empty;
  ReadScreenText(screen, empty, 0, 1, 1, 80);
  EXPECT_TRUE(empty.empty());
}

TEST(ClearScreen, BlanksInAttribute7AndHomesTheCursor) {
  TextScreen screen = FilledScreen('x', 0x4F);
  // The cursor is moved away first so that homing it can be observed.
  SetCursor(screen, {.row = 10, .column = 20});
  ClearScreen(screen);
  EXPECT_EQ(screen.cells, TextScreen{}.cells);
  EXPECT_EQ(CursorRow(screen), 1);
  EXPECT_EQ(CursorColumn(screen), 1);
}

TEST(Cursor, SetCursorPartsAndVisibility) {
  TextScreen screen;
  SetCursor(screen, {.row = 5, .column = 7});
  EXPECT_EQ(CursorRow(screen), 5);
  EXPECT_EQ(CursorColumn(screen), 7);
  SetCursor(screen, {.column = 9});
  EXPECT_EQ(CursorRow(screen), 5);
  EXPECT_EQ(CursorColumn(screen), 9);

  // Fields left out of the initializer keep their current values. Hiding sets bit 0x2000 of the
  // shape, so the default 0x0607 becomes 0x2607.
  SetCursor(screen, {.visible = 0});
  EXPECT_EQ(screen.cursorShape, 0x2607);
  SetCursor(screen, {.startLine = 12, .stopLine = 13});  // the hidden bit survives a new start line
  EXPECT_EQ(screen.cursorShape, 0x2C0D);
  SetCursor(screen, {.visible = 1});
  EXPECT_EQ(screen.cursorShape, 0x0C0D);
  SetCursor(screen, {.visible = 2});  // anything but 1 hides
  EXPECT_EQ(screen.cursorShape, 0x2C0D);
}

TEST(Cursor, OnAndOffKeepTheShape) {
  TextScreen screen;
  // Start 1 and stop 13 make shape 0x010D; turning the cursor off only adds bit 0x2000, so turning
  // it on restores the same shape.
  SetCursorShape(screen, 1, 13);
  CursorOff(screen);
  EXPECT_EQ(screen.cursorShape, 0x210D);
  EXPECT_EQ(LookOfCursor(screen), CursorLook::kHidden);
  CursorOn(screen);
  EXPECT_EQ(screen.cursorShape, 0x010D);
  // CursorOn on a visible cursor changes nothing.
  CursorOn(screen);
  EXPECT_EQ(screen.cursorShape, 0x010D);
}

TEST(Cursor, LookOfPcShapes) {
  struct {
    std::uint16_t shape;
    CursorLook look;
  } cases[] = {
      {0x0607, CursorLook::kUnderline}, {0x0C0D, CursorLook::kUnderline}, {0x0E0F, CursorLook::kUnderline},
      {0x010D, CursorLook::kBlock},     {0x0007, CursorLook::kBlock},     {0x000D, CursorLook::kBlock},
      {0x1600, CursorLook::kHidden},    {0x2607, CursorLook::kHidden},    {0x0706, CursorLook::kHidden},
      {0x2000, CursorLook::kHidden},
  };
  // Each listed shape is pinned to its look, including a hidden bit on its own (0x2000) and a
  // start line after the stop line (0x0706).
  for (const auto& c : cases) EXPECT_EQ(LookOfShape(c.shape), c.look) << std::hex << c.shape;

  TextScreen offScreen;
  SetCursor(offScreen, {.row = 0, .column = 0});
  // Row 0, column 0 lies outside the grid, so the cursor there counts as hidden whatever its
  // shape.
  EXPECT_EQ(LookOfCursor(offScreen), CursorLook::kHidden);
}

TEST(CopyScreen, SavesAndRestoresAnAreaByteForByte) {
  // The pop-up's save area: rows 5-21, columns 5-75, 142 bytes a row.
  TextScreen screen;
  // Every cell gets a character varied by position and its row number as attribute, so any
  // misplaced byte in the copy shows up.
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      At(screen, row, column) = Cell{static_cast<std::uint8_t>('A' + (row + column) % 26), static_cast<std::uint8_t>(row)};
  const TextScreen original = screen;

  // 17 rows of 71 cells at two bytes each: 17 × 142 = 2414 bytes. Each cell is stored as its
  // character followed by its attribute.
  std::vector<std::uint8_t> saved(2414);
  for (int row = 5; row <= 21; ++row) CopyFromScreen(screen, ScreenOffset(row, 5), &saved[(row - 5) * 142], 142);
  EXPECT_EQ(saved[0], At(original, 5, 5).character);
  EXPECT_EQ(saved[1], At(original, 5, 5).attribute);
  // The box overwrites part of the saved area; copying the rows back must restore every cell
  // exactly.
  DrawBox(screen, 0x17, 1, 0x1F, 0, 5, 10, 21, 70);
  for (int row = 5; row <= 21; ++row) CopyToScreen(screen, ScreenOffset(row, 5), &saved[(row - 5) * 142], 142);
  EXPECT_EQ(screen.cells, original.cells);
}

TEST(CopyScreen, BytesOutsideThePageAreSkipped) {
  TextScreen screen = FilledScreen('#', 0x07);
  std::uint8_t buffer[4] = {1, 2, 3, 4};
  // Only the last cell's two bytes lie on the page; buffer bytes 2 and 3 are left as they were.
  CopyFromScreen(screen, static_cast<long>(kScreenBytes) - 2, buffer, 4);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(buffer[1], 0x07);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(buffer[3], 4);
  const std::uint8_t source[4] = {'x', 0x70, 'y', 0x70};
  // Starting two bytes before the page, the first source cell is skipped and "y" with 0x70 lands
  // in row 1, column 1.
  CopyToScreen(screen, -2, source, 4);
  EXPECT_EQ(At(screen, 1, 1), (Cell{'y', 0x70}));
}

}  // namespace
