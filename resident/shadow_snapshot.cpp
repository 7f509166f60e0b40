/*
 * Reads and paints snapshots. SnapshotCellAt looks up cells, giving a blank for any position
 * outside the grid. CellInfo and ExactOnPc compare a cell with a 16-colour PC text attribute.
 * AppendRepaint writes the escape sequences that redraw a rectangle of a terminal from a snapshot.
 * It walks each row through AppendCells, with one RepaintPen shared across rows so that an SGR is
 * sent only when the pen changes. Blank runs are erased rather than written, and a row holding a
 * glyph of uncertain width is written whole from column 1.
 */
#include "resident/shadow_snapshot.h"

#include "screen/code_page.h"

namespace {

// ANSI colour order to PC colour order; the table is its own inverse.
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red, green, blue;
};
// The 16 PC text colours as RGB, in PC order (blue is 1, red is 4), for nearest-colour matching.
constexpr std::array<Rgb, 16> kPcPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

// Returned by reference for positions outside a snapshot, so the reference stays valid.
const SnapshotCell kBlankCell{};

// The first 16 indexed colours map straight across with the bright bit kept: index 9 gives
// kAnsiToPc[1] | 8 = 12. Any other colour takes the palette entry at the least squared RGB
// distance, ties going to the lower PC index. (200,0,0) lands on 4, at distance 900.
std::uint8_t NearestPcColour(const SnapshotColour& colour) {
  if (colour.indexed && colour.index < 16)
    return static_cast<std::uint8_t>(kAnsiToPc[colour.index & 7] | (colour.index & 8));
  int best = 0;
  long bestDistance = -1;
  for (int pc = 0; pc < 16; ++pc) {
    long dr = colour.red - kPcPalette[pc].red;
    long dg = colour.green - kPcPalette[pc].green;
    long db = colour.blue - kPcPalette[pc].blue;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// Writes nothing for a default colour, since AppendSgr's leading 0 has already reset it.
// Foreground index 3 gives 33, index 12 gives 94, index 200 gives 38;5;200, and RGB gives
// 38;2;r;g;b; a background adds 10 to each.
void AppendColour(std::string& out, const SnapshotColour& colour, bool background) {
  if (colour.isDefault) return;
  int base = background ? 40 : 30;
  out += ';';
  if (colour.indexed) {
    int index = colour.index;
    if (index < 8) {
      AppendNumber(out, base + index);
    } else if (index < 16) {
      AppendNumber(out, base + 60 + index - 8);
    } else {
      AppendNumber(out, base + 8);
      out += ";5;";
      AppendNumber(out, index);
    }
    return;
  }
  AppendNumber(out, base + 8);
  out += ";2;";
  AppendNumber(out, colour.red);
  out += ';';
  AppendNumber(out, colour.green);
  out += ';';
  AppendNumber(out, colour.blue);
}

// Always begins with 0, so the pen is set whole instead of being changed from whatever the
// terminal holds.
void AppendSgr(std::string& out, const SnapshotPen& pen) {
  std::size_t start = out.size();
  out += "\x1b[0";
  if (pen.bold) out += ";1";
  if (pen.faint) out += ";2";
  if (pen.italic) out += ";3";
  static constexpr const char* kUnderlines[] = {"", ";4", ";21", ";4:3", ";4:4", ";4:5"};
  // Styles 1 to 5 write the listed codes; 0 writes nothing.
  if (pen.underline <= 5) out += kUnderlines[pen.underline];
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
  if (pen.conceal) out += ";8";
  if (pen.strike) out += ";9";
  if (pen.font > 0 && pen.font < 10) AppendNumber(out += ';', 10 + pen.font);
  if (pen.overline) out += ";53";
  // Sub-parameters, so that a terminal that knows no underline colour
  // skips it whole rather than reading its 5 as blink.
  const SnapshotColour& line = pen.underlineColour;
  if (!line.isDefault && line.indexed) out += ";58:5:" + std::to_string(line.index);
  if (!line.isDefault && !line.indexed)
    out += ";58:2::" + std::to_string(line.red) + ":" + std::to_string(line.green) + ":" + std::to_string(line.blue);
  // The colours in an SGR of their own: a terminal takes only so many
  // arguments in one (some no more than 16).
  std::string colours;
  AppendColour(colours, pen.foreground, false);
  AppendColour(colours, pen.background, true);
  auto arguments = [](std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += c == ';' || c == ':';
    return count;
  };
  // Counts the leading 0 plus each separator. Example: bold, faint and italic make 4 arguments, an
  // RGB underline colour adds 6, and RGB foreground and background add 10. That is 20, over 16, so
  // the colours go in a second SGR with their leading ';' dropped.
  if (1 + arguments(std::string_view(out).substr(start)) + arguments(colours) > 16) {
    out += "m\x1b[";
    colours.erase(0, 1);
  }
  out += colours;
  out += 'm';
}

bool WidthMayDiffer(const SnapshotCell& cell) {
  char32_t c = cell.chars[0];
  return cell.count > 1 || cell.width > 1 || c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B00 && c <= 0x2BFF);
}

void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// The last SGR written in this repaint. sent stays false until the first one, so the first cell
// always gets an SGR.
struct RepaintPen {
  SnapshotPen last;
  bool sent = false;
};

// Cells [from, to] of a row, from where the cursor stands. With `toEnd`,
// erased cells that run to the row's end are erased with one EL.
void AppendCells(const ShadowSnapshot& snapshot, std::string& out, RepaintPen& pen, int row, int from, int to,
                 bool toEnd) {
  int column = from;
  while (column <= to) {
    const SnapshotCell& cell = SnapshotCellAt(snapshot, row, column);
    // The pen is also sent before an erased run, so the run is erased in its own pen.
    if (!pen.sent || !(cell.pen == pen.last)) {
      AppendSgr(out, cell.pen);
      pen.last = cell.pen;
      pen.sent = true;
    }
    if (cell.count == 0 && !cell.continuation) {
      // Erased cells are erased again, not written: terminals tell them
      // from blanks (trailing space in a selection, for one).
      int run = 1;
      // A run extends over the following erased cells with the same pen, never past `to`.
      while (column + run <= to) {
        const SnapshotCell& next = SnapshotCellAt(snapshot, row, column + run);
        if (next.count != 0 || next.continuation || !(next.pen == cell.pen)) break;
        ++run;
      }
      if (toEnd && column + run > to) {
        out += "\x1b[K";
        return;
      }
      // ECH leaves the cursor in place, so CUF steps past the run when more cells follow. Example:
      // five erased cells from column 10, with to at 40, give ESC[5X ESC[5C.
      out += "\x1b[";
      AppendNumber(out, run);
      out += 'X';
      column += run;
      if (column <= to) {
        out += "\x1b[";
        AppendNumber(out, run);
        out += 'C';
      }
      continue;
    }
    // Reached only when no wide glyph before it skipped it. A space keeps the later columns in
    // line.
    if (cell.continuation) {
      out += ' ';
      ++column;
      continue;
    }
    for (int k = 0; k < cell.count && k < kSnapshotMaxChars; ++k)
      AppendUtf8(out, PrintableCodePoint(cell.chars[k]) ? cell.chars[k] : U'\uFFFD');
    // A wide glyph covers its continuation cell too, so that cell is skipped.
    column += cell.width > 1 ? 2 : 1;
  }
}

}  // namespace

// Rejects C0 controls, DEL and C1 controls, UTF-16 surrogates, and values past U+10FFFF.
bool PrintableCodePoint(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c <= 0x10FFFF;
}

// Never smaller than 1 × 1, with every cell at its default.
ShadowSnapshot BlankSnapshot(int rows, int columns) {
  ShadowSnapshot snapshot;
  snapshot.rows = rows < 1 ? 1 : rows;
  snapshot.columns = columns < 1 ? 1 : columns;
  snapshot.cells.assign(static_cast<std::size_t>(snapshot.rows) * static_cast<std::size_t>(snapshot.columns),
                        SnapshotCell{});
  return snapshot;
}

// 1-based. A position outside the grid, or an index past the cells the vector holds, gives
// kBlankCell.
const SnapshotCell& SnapshotCellAt(const ShadowSnapshot& snapshot, int row, int column) {
  if (row < 1 || column < 1 || row > snapshot.rows || column > snapshot.columns) return kBlankCell;
  std::size_t index = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(snapshot.columns) +
                      static_cast<std::size_t>(column - 1);
  return index < snapshot.cells.size() ? snapshot.cells[index] : kBlankCell;
}

ShadowCellInfo ShadowCellAt(const ShadowSnapshot& snapshot, int row, int column) {
  return CellInfo(SnapshotCellAt(snapshot, row, column));
}

// Builds a PC text-mode cell: the character is -1 for a wide glyph's right half and 0 for an
// erased cell. The attribute is background << 4 | foreground, plus 0x80 for blink. The defaults
// are 7 on 0, and the background loses its bright bit. Example: bold indexed red (1) becomes 4 | 8
// = 12, so the attribute is 0x0C. With reverse, the background gets 12 & 7 = 4 and the foreground
// 0, giving 0x40.
ShadowCellInfo CellInfo(const SnapshotCell& cell) {
  ShadowCellInfo info;
  info.character = cell.continuation ? static_cast<char32_t>(-1) : cell.count ? cell.chars[0] : 0;
  info.width = cell.width;
  const SnapshotPen& pen = cell.pen;
  std::uint8_t foreground = pen.foreground.isDefault ? 7 : NearestPcColour(pen.foreground);
  std::uint8_t background = pen.background.isDefault ? 0 : NearestPcColour(pen.background) & 7;
  if (pen.bold && foreground < 8) foreground |= 8;
  if (pen.reverse) {
    std::uint8_t swapped = foreground & 7;
    foreground = background;
    background = swapped;
  }
  info.attribute = static_cast<std::uint8_t>(background << 4 | foreground | (pen.blink ? 0x80 : 0));
  return info;
}

// True only when a PC text cell can show this cell exactly. That needs one narrow character that
// survives the code page 437 round trip, no attribute beyond colour, an indexed foreground below
// 16 and an indexed background below 8.
bool ExactOnPc(const SnapshotCell& cell) {
  const SnapshotPen& pen = cell.pen;
  if (cell.continuation || cell.count > 1 || cell.width != 1) return false;
  if (pen.bold || pen.italic || pen.reverse || pen.strike || pen.underline || pen.font) return false;
  if (pen.faint || pen.conceal || pen.overline || !pen.underlineColour.isDefault) return false;
  if (pen.foreground.isDefault || !pen.foreground.indexed || pen.foreground.index >= 16) return false;
  if (pen.background.isDefault || !pen.background.indexed || pen.background.index >= 8) return false;
  if (cell.count == 0) return true;  // erased in a PC colour: a blank
  int byte = UnicodeToCp437(cell.chars[0]);
  return byte >= 0 && Cp437ToUnicode(static_cast<std::uint8_t>(byte)) == cell.chars[0];
}

// Clamps the rectangle to the snapshot. Each row starts with a CUP and is painted from `left` to
// `right`. A row is painted whole instead, with its tail erased by EL, when WidthMayDiffer holds
// for any of its cells. The terminal is left with the pen of the last cell written; AppendPen
// writes the snapshot's own pen.
void AppendRepaint(const ShadowSnapshot& snapshot, std::string& out, int top, int left, int bottom,
                   int right) {
  if (top < 1) top = 1;
  if (left < 1) left = 1;
  if (bottom > snapshot.rows) bottom = snapshot.rows;
  if (right > snapshot.columns) right = snapshot.columns;
  RepaintPen pen;
  for (int row = top; row <= bottom; ++row) {
    // A row holding a glyph whose width a terminal may judge otherwise is
    // written whole, glyph after glyph as the program wrote it, so the
    // terminal lays it out again as it did then.
    bool whole = false;
    for (int column = 1; column <= snapshot.columns && !whole; ++column)
      whole = WidthMayDiffer(SnapshotCellAt(snapshot, row, column));
    int column = whole ? 1 : left;
    // A wide character cut by the left edge is painted whole.
    if (column > 1 && SnapshotCellAt(snapshot, row, column).continuation) --column;
    AppendPosition(out, row, column);
    AppendCells(snapshot, out, pen, row, column, whole ? snapshot.columns : right, whole);
  }
}

void AppendPen(const ShadowSnapshot& snapshot, std::string& out) { AppendSgr(out, snapshot.pen); }
