// The text screen: an 80 x 25 grid of cells in memory, and the services
// both programs draw with. Every drawing operation writes cells here; a
// presenter shows the grid on a terminal. Rows and columns are 1-based
// everywhere; At() and ScreenOffset() are the places that turn them into
// an index.
//
// Only display page 0 exists. Services that take a page do nothing for
// any other page (both programs only ever use page 0).
//
// A text that runs past column 80 continues on the next row, as in the
// PC's video memory; cells that would lie past row 25 (or before row 1)
// are dropped, never written outside the grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::size_t kScreenBytes = kRows * kColumns * 2;  // one page: 4000 bytes

// One cell: a code page 437 character byte and a PC attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// PC cursor shapes: high byte start scan line, low byte stop scan line.
// Bit 5 of the start line hides the cursor; so does 0x1600 (start below stop).
inline constexpr std::uint16_t kUnderlineCursor = 0x0607;
inline constexpr std::uint16_t kHiddenCursor = 0x1600;

struct TextScreen {
  std::array<Cell, kRows * kColumns> cells{};
  int cursorRow = 1;     // 1..25; 0 (or anything outside) places the cursor off the screen
  int cursorColumn = 1;  // 1..80
  std::uint16_t cursorShape = kUnderlineCursor;
  // SYNORAMA's CurrentColor: the attribute PrintAt without an attribute uses.
  std::uint8_t currentColor = 0x07;
};

inline Cell& At(TextScreen& screen, int row, int column) {
  return screen.cells[(row - 1) * kColumns + (column - 1)];
}
inline const Cell& At(const TextScreen& screen, int row, int column) {
  return screen.cells[(row - 1) * kColumns + (column - 1)];
}

// Byte offset of a cell in the PC's page-0 video memory layout:
// (row - 1) * 160 + (column - 1) * 2. May be negative or past the page.
constexpr long ScreenOffset(int row, int column) { return (row - 1) * 160L + (column - 1) * 2L; }

// ---- Colours ----------------------------------------------------------

// A configured colour pair as an attribute: a foreground above 15 (compared
// unsigned) becomes f - 16 with the background raised by 8; the result is
// background * 16 + foreground as a 16-bit value, nothing masked. Its low
// byte is what reaches the screen. ColorAttribute(20, 0) == 0x84.
std::uint16_t ColorAttribute(int foreground, int background);

// Changes screen.currentColor: a foreground sets bits 0-3 to f & 15 and bit 7
// to f & 16; a background sets bits 4-6 to b & 7. A part left out keeps its
// bits. SetColor(s, 20, 9) on 0x07 gives 0x94.
void SetColor(TextScreen& screen, std::optional<int> foreground, std::optional<int> background = std::nullopt);

// ---- Text ---------------------------------------------------------------

// SYNORAMA's form: writes every byte of text (code page 437) in
// screen.currentColor from (row, column) on. The cursor does not move.
void PrintAt(TextScreen& screen, std::string_view text, int row, int column);
// LEXICORD's form: the same with an explicit page and attribute.
void PrintAt(TextScreen& screen, std::string_view text, int page, int row, int column, int attribute);

// Overwrites the first min(count, destination.size()) bytes of destination
// with the characters of the cells from (row, column) on; attributes are not
// copied and the destination keeps its length. Cells past the grid leave
// their bytes of the destination as they were.
void ReadScreenText(const TextScreen& screen, std::string& destination, int page, int row, int column, int count);

// Blanks every cell in attribute 7 and puts the cursor at row 1, column 1.
void ClearScreen(TextScreen& screen);

// ---- Boxes ----------------------------------------------------------------

// BoxStyle 1 single line, 2 double line, 3 double horizontal / single
// vertical, 4 single horizontal / double vertical; any other value draws a
// frame of the character (style & 0xFF). Corners given in either order draw
// the same box. A fill attribute of 0 leaves the interior as it is; any other
// fills it with blanks in that attribute. A one-row box is its top row; a
// one-column box is top-left corner, verticals, bottom-left corner.
void DrawBox(TextScreen& screen, int fillAttribute, int style, int frameAttribute, int page,
             int top, int left, int bottom, int right);
// DrawBox with BoxStyle 0 and one attribute for frame and fill: a frame of
// character 0 shows as blanks, so the whole rectangle becomes blank (but
// for an interior left as it is by attribute 0, as DrawBox leaves it).
void ClearRectangle(TextScreen& screen, int attribute, int top, int left, int bottom, int right);

// ---- Cursor ---------------------------------------------------------------

// Every part is optional; a part left out keeps its value. visible == 1
// shows the cursor and any other value hides it (bit 5 of the start line);
// a new start line keeps the visibility bit as it was.
struct CursorSettings {
  std::optional<int> row = std::nullopt;
  std::optional<int> column = std::nullopt;
  std::optional<int> visible = std::nullopt;
  std::optional<int> startLine = std::nullopt;
  std::optional<int> stopLine = std::nullopt;
};
void SetCursor(TextScreen& screen, const CursorSettings& settings);
int CursorRow(const TextScreen& screen);
int CursorColumn(const TextScreen& screen);
// Keep the shape, clear (on) or set (off) bit 5 of its start line.
void CursorOn(TextScreen& screen);
void CursorOff(TextScreen& screen);
void SetCursorShape(TextScreen& screen, int startLine, int stopLine);

// How a PC cursor shape looks on a terminal: hidden when bit 5 of the start
// line is set, or the start line lies below the stop line or past the cell;
// an underline when the start line lies in the lower half of the cell
// (0x0607, 0x0C0D); a block otherwise (0x010D). A cursor placed off the grid
// is hidden too.
enum class CursorLook { kHidden, kUnderline, kBlock };
CursorLook LookOfShape(std::uint16_t shape);
CursorLook LookOfCursor(const TextScreen& screen);

// ---- Memory copy for saving and restoring a screen area -------------------

// The byte view of page 0 in the PC layout (character, attribute, character,
// ...). Copies count bytes forward, one at a time, between the grid at byte
// offset `offset` and a buffer. Bytes outside the page are skipped: a read
// leaves those bytes of the buffer as they were, a write drops them.
void CopyFromScreen(const TextScreen& screen, long offset, std::uint8_t* destination, std::size_t count);
void CopyToScreen(TextScreen& screen, long offset, const std::uint8_t* source, std::size_t count);

// ---- For tests and tools ------------------------------------------------

// One row as UTF-8 text (code page 437 glyphs, byte 0 as a blank).
std::string RowText(const TextScreen& screen, int row);
