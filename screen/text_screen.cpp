// Cells, colours, text and the page copy. Every write checks its cell or
// byte against the grid's bounds, so nothing ever lands outside it.
#include "screen/text_screen.h"

#include <algorithm>

#include "screen/code_page.h"

namespace {

// Index of the cell at a linear cell number from row 1, column 1, or -1
// when it lies outside the page.
long CellIndex(int row, int column) {
  // Column overflow carries into the next row: row 1, column 81 gives 80, the cell of row 2,
  // column 1. Row 26, column 1 gives 2000 and so -1.
  long index = (row - 1) * static_cast<long>(kColumns) + (column - 1);
  return index >= 0 && index < kRows * kColumns ? index : -1;
}

}  // namespace

std::uint16_t ColorAttribute(int foreground, int background) {
  auto f = static_cast<std::uint16_t>(foreground);
  auto b = static_cast<std::uint16_t>(background);
  // f is unsigned, so a negative foreground also takes this branch.
  if (f > 15) {
    f = static_cast<std::uint16_t>(f - 16);
    b = static_cast<std::uint16_t>(b + 8);
  }
  // Nothing is masked: foreground 16 with background 15 gives f 0 and b 23, so the result is
  // 0x170.
  return static_cast<std::uint16_t>(b * 16 + f);
}

void SetColor(TextScreen& screen, std::optional<int> foreground, std::optional<int> background) {
  int color = screen.currentColor;
  // The 0x70 mask keeps the background. Foreground 20 puts 4 in bits 0-3 and, through its bit 16,
  // sets bit 7, so 0x07 becomes 0x84.
  if (foreground) color = (color & 0x70) | (*foreground & 15) | ((*foreground & 16) ? 0x80 : 0);
  // The 0x8F mask keeps the foreground and blink bits. Background 9 keeps only its low three bits,
  // 1, so it lands as 0x10.
  if (background) color = (color & 0x8F) | ((*background & 7) << 4);
  screen.currentColor = static_cast<std::uint8_t>(color);
}

void PrintAt(TextScreen& screen, std::string_view text, int row, int column) {
  PrintAt(screen, text, 0, row, column, screen.currentColor);
}

void PrintAt(TextScreen& screen, std::string_view text, int page, int row, int column, int attribute) {
  if (page != 0) return;
  // The index is computed here rather than with CellIndex, so a text can start before the page and
  // walk into it: row 0, column 79 starts at -2, and the third byte lands in cell 0.
  long index = (row - 1) * static_cast<long>(kColumns) + (column - 1);
  for (char c : text) {
    if (index >= 0 && index < kRows * kColumns)
      screen.cells[index] = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(attribute)};
    ++index;
  }
}

void ReadScreenText(const TextScreen& screen, std::string& destination, int page, int row, int column, int count) {
  if (page != 0 || count <= 0) return;
  // Bounding by destination.size() keeps every write inside the string: a count of 80 into a
  // 10-byte string reads 10 cells.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), destination.size());
  for (std::size_t i = 0; i < n; ++i) {
    long index = CellIndex(row, column + static_cast<int>(i));
    if (index >= 0) destination[i] = static_cast<char>(screen.cells[index].character);
  }
}

// Only the cells and the cursor position are reset; cursorShape and currentColor keep their
// values.
void ClearScreen(TextScreen& screen) {
  screen.cells.fill(Cell{' ', 0x07});
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

void CopyFromScreen(const TextScreen& screen, long offset, std::uint8_t* destination, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    long byte = offset + static_cast<long>(i);
    // A byte outside the page is skipped without ending the loop, so a range that straddles the
    // page still copies its inside part.
    if (byte < 0 || byte >= static_cast<long>(kScreenBytes)) continue;
    const Cell& cell = screen.cells[byte / 2];
    // Even offsets are character bytes and odd ones are attributes: offset 161 is the attribute of
    // row 2, column 1.
    destination[i] = byte % 2 == 0 ? cell.character : cell.attribute;
  }
}

void CopyToScreen(TextScreen& screen, long offset, const std::uint8_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    long byte = offset + static_cast<long>(i);
    if (byte < 0 || byte >= static_cast<long>(kScreenBytes)) continue;
    Cell& cell = screen.cells[byte / 2];
    (byte % 2 == 0 ? cell.character : cell.attribute) = source[i];
  }
}

std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  // Walks all 80 columns, trailing blanks included, and converts each byte through the code page
  // to UTF-8.
  for (int column = 1; column <= kColumns; ++column) AppendUtf8(text, Cp437ToUnicode(At(screen, row, column).character));
  return text;
}
