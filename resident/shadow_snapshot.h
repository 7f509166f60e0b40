// A snapshot of the shadow screen: every cell with its characters, width
// and pen, the cursor and the program's current pen, as plain values. The
// screen copy lives in a sandboxed child process; this is what it sends
// back, checked on arrival, and all the relay ever reads of the copy.
// The pop-up builds its grid from it and paints the covered area back
// from it, so the bytes that reach the terminal are always composed here,
// never taken from the child.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SnapshotColour {
  bool isDefault = true;  // the terminal's own colour for this side
  bool indexed = false;   // a palette index (else a direct RGB colour)
  std::uint8_t index = 0;
  std::uint8_t red = 0, green = 0, blue = 0;  // for an index: its palette RGB
  friend bool operator==(const SnapshotColour&, const SnapshotColour&) = default;
};

struct SnapshotPen {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  bool faint = false, conceal = false, overline = false;
  std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed
  std::uint8_t font = 0;       // 0..9
  SnapshotColour foreground, background;
  SnapshotColour underlineColour;  // isDefault: the text's own colour
  friend bool operator==(const SnapshotPen&, const SnapshotPen&) = default;
};

inline constexpr int kSnapshotMaxChars = 6;

struct SnapshotCell {
  std::array<char32_t, kSnapshotMaxChars> chars{};  // a base character and its combining marks
  std::uint8_t count = 0;        // 0: an erased cell
  bool continuation = false;     // the right half of a wide character
  std::uint8_t width = 1;        // 1 or 2
  SnapshotPen pen;
};

struct ShadowSnapshot {
  int rows = 0;
  int columns = 0;
  int cursorRow = 1;  // 1-based, always on the screen
  int cursorColumn = 1;
  bool pendingWrap = false;  // the glyph at the cursor filled its row; the next one wraps
  SnapshotPen pen;    // the program's pen for what it writes next
  bool known = true;  // false: the copy was lost; cells are blank, the cursor a guess
  std::vector<SnapshotCell> cells;  // rows * columns, row by row
};

// A blank screen of the size, the cursor home.
ShadowSnapshot BlankSnapshot(int rows, int columns);

// The cell at 1-based (row, column); a blank cell outside the screen.
const SnapshotCell& SnapshotCellAt(const ShadowSnapshot& snapshot, int row, int column);

// What the pop-up's grid takes of a cell: its first character (0 for an
// erased cell, -1 for the right half of a wide one) and its colours as the
// nearest PC attribute byte.
struct ShadowCellInfo {
  char32_t character = 0;
  int width = 1;
  std::uint8_t attribute = 0x07;
};
ShadowCellInfo CellInfo(const SnapshotCell& cell);
ShadowCellInfo ShadowCellAt(const ShadowSnapshot& snapshot, int row, int column);

// Whether the pop-up's grid says exactly what the terminal shows for the
// cell: one code page 437 glyph in a PC colour pair (the 16 indexed
// foregrounds, the 8 indexed backgrounds), blink at most. Anything else
// (default colours, RGB, bold, italic, underline, a wide or combined
// glyph) the grid can only approximate.
bool ExactOnPc(const SnapshotCell& cell);

// Appends the bytes that paint rows top..bottom, columns left..right
// (1-based, inclusive, clipped to the screen) exactly as the snapshot holds
// them: characters, colours, bold, underline, reverse and the rest.
void AppendRepaint(const ShadowSnapshot& snapshot, std::string& out, int top, int left, int bottom,
                   int right);
// Appends the SGR that sets the terminal's pen to the program's current one.
void AppendPen(const ShadowSnapshot& snapshot, std::string& out);

// A code point that is safe to write to the terminal as a cell's text:
// no control, no surrogate, nothing past U+10FFFF.
bool PrintableCodePoint(char32_t c);
