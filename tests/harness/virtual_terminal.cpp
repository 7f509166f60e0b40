// libvterm as the test's terminal. Its positions are 0-based; this file
// is the one place that converts.
#include <vterm.h>

#include <array>
#include <cstdio>

#include "harness/virtual_terminal.h"
#include "resident/shadow_screen.h"
#include "screen/code_page.h"

namespace {

// Maps an ANSI colour number (0-7) to the PC attribute's number for the same colour.
// ScreenAttribute applies it to foreground and background alike.
constexpr std::array<int, 8> kPcOfAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// libvterm calls this on each property change. It keeps the cursor's visibility, blink and shape
// and whether the alternate screen is in force, and ignores every other property; returning 1
// tells libvterm the change was taken.
int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto& t = *static_cast<VirtualTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: t.cursor.visible = value->boolean; break;
    case VTERM_PROP_CURSORBLINK: t.cursor.blink = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: t.cursor.shape = value->number; break;
    case VTERM_PROP_ALTSCREEN: t.alternateScreen = value->boolean; break;
    default: break;
  }
  return 1;
}

// Turns libvterm's 0-based position into the 1-based one the harness uses, so (0,0) becomes row 1,
// column 1. The old position and the visibility argument are not used.
int MoveCursor(VTermPos position, VTermPos, int, void* user) {
  auto& t = *static_cast<VirtualTerminal*>(user);
  t.cursor.row = position.row + 1;
  t.cursor.column = position.col + 1;
  return 1;
}

int Bell(void* user) {
  ++static_cast<VirtualTerminal*>(user)->bells;
  return 1;
}

// libvterm writes its answers to queries here, and they pile up in replies until TakeReplies takes
// them.
void Output(const char* bytes, size_t length, void* user) {
  static_cast<VirtualTerminal*>(user)->replies.append(bytes, length);
}

// Only the cursor-move, property and bell callbacks are set. Cells are read from the screen when
// asked for, so no damage callback is needed.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, MoveCursor, SetTermProp, Bell, nullptr, nullptr, nullptr,
};

// The palette index (0-15) of a colour, or -1.
int PaletteIndex(const VirtualTerminal& t, VTermColor color) {
  // The terminal's default colours have no palette number, which makes ScreenAttribute return -1.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  // An indexed colour above 15 is a 256-colour entry, so it is given no palette number.
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx < 16 ? color.indexed.idx : -1;
  // An RGB colour matches the first of the 16 palette entries whose red, green and blue are all
  // equal to its own.
  VTermState* state = vterm_obtain_state(t.vt);
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green && entry.rgb.blue == color.rgb.blue)
      return i;
  }
  return -1;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rowCount, int columnCount) : rows(rowCount), columns(columnCount) {
  // Programs under test may write anything: libvterm gets it as the relay's
  // shadow does, at a size it survives.
  ResetFilter(filter, rows);
  // rows and columns keep the size asked for, while libvterm is given the clamped size.
  vt = vterm_new(ClampShadowRows(rows), ClampShadowColumns(columns));
  vterm_set_utf8(vt, 1);
  // The output callback is installed before any byte is fed, so every answer libvterm sends
  // reaches replies.
  vterm_output_set_callback(vt, Output, this);
  screen = vterm_obtain_screen(vt);
  vterm_screen_set_callbacks(screen, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt); }

// The tracker holds a UTF-8 character cut by a read until the rest comes,
// as a real terminal decodes it; libvterm 0.1.4 would show U+FFFD.
void Feed(VirtualTerminal& terminal, std::string_view bytes) {
  std::string filtered;
  FilterOutput(terminal.filter, bytes, filtered);
  // SGRs as a terminal of today reads them: an underline colour is no blink.
  filtered = WithLibvtermSgrs(filtered);
  vterm_input_write(terminal.vt, filtered.data(), filtered.size());
  // Flushing damage makes the screen's cells current before anything reads them.
  vterm_screen_flush_damage(terminal.screen);
  // The filter keeps strings from libvterm, so the one request a relay
  // makes in a string, its cursor style (DECRQSS), is answered here as
  // libvterm would.
  if (bytes.find("\x1bP$q q\x1b\\") != std::string_view::npos) {
    // A blinking block gives 1*2-1 = 1, a steady underline 2*2-0 = 4, and a blinking bar 3*2-1 =
    // 5.
    int style = terminal.cursor.shape * 2 - (terminal.cursor.blink ? 1 : 0);
    terminal.replies += "\x1bP1$r" + std::to_string(style) + " q\x1b\\";
  }
}

std::string TakeReplies(VirtualTerminal& terminal) {
  std::string replies;
  // Swapping leaves terminal.replies empty, so each answer is taken only once.
  replies.swap(terminal.replies);
  return replies;
}

void ResizeScreen(VirtualTerminal& terminal, int rows, int columns) {
  ResizeVterm(terminal.vt, rows, columns);
  // The filter's tracker is given the new row count too, so it follows the new size.
  terminal.filter.tracker.rows = rows;
  terminal.rows = rows;
  terminal.columns = columns;
}

std::string ScreenRow(const VirtualTerminal& terminal, int row) {
  std::string text;
  for (int column = 0; column < terminal.columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(terminal.screen, VTermPos{row - 1, column}, &cell);
    // Skipping the right half makes a wide character appear once in the text, not twice.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // the right half of a wide character
    // An empty cell adds one blank, which keeps the row at one character per column.
    if (cell.chars[0] == 0) text += ' ';
    // Combining characters follow their base character in the same cell.
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
      AppendUtf8(text, static_cast<char32_t>(cell.chars[k]));
  }
  return text;
}

std::vector<std::string> ScreenRows(const VirtualTerminal& terminal) {
  std::vector<std::string> rows;
  for (int row = 1; row <= terminal.rows; ++row) rows.push_back(ScreenRow(terminal, row));
  return rows;
}

std::string RowText(const VirtualTerminal& terminal, int row) {
  std::string text = ScreenRow(terminal, row);
  // For a row that is all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string ScreenText(const VirtualTerminal& terminal) {
  std::string text;
  for (int row = 1; row <= terminal.rows; ++row) text += RowText(terminal, row) + "\n";
  return text;
}

int ScreenAttribute(const VirtualTerminal& terminal, int row, int column) {
  VTermScreenCell cell{};
  // Callers pass 1-based positions, so both are lowered by one for libvterm.
  vterm_screen_get_cell(terminal.screen, VTermPos{row - 1, column - 1}, &cell);
  int foreground = PaletteIndex(terminal, cell.fg);
  int background = PaletteIndex(terminal, cell.bg);
  // A PC attribute has only three bits for the background (bit 7 is blink), so a bright
  // background, like a colour with no palette number, gives -1.
  if (foreground < 0 || background < 0 || background > 7) return -1;
  // Bright ANSI 9 gives kPcOfAnsi[9 & 7] = kPcOfAnsi[1] = 4, plus 8, which is 12.
  int pcForeground = kPcOfAnsi[foreground & 7] + (foreground >= 8 ? 8 : 0);
  // A background of ANSI 4 becomes PC 1, shifted to 0x10; with a foreground of 12 the result is
  // 0x1C, and 0x9C if the cell blinks.
  return (cell.attrs.blink ? 0x80 : 0) | kPcOfAnsi[background] << 4 | pcForeground;
}

std::string ScreenDump(const VirtualTerminal& terminal) {
  std::string dump;
  for (int row = 1; row <= terminal.rows; ++row) {
    char number[16];
    // The row number takes two places, so row 5 is written as " 5|".
    snprintf(number, sizeof number, "%2d|", row);
    dump += number + ScreenRow(terminal, row) + "|\n";
  }
  dump += "cursor " + std::to_string(terminal.cursor.row) + "," + std::to_string(terminal.cursor.column) +
          (terminal.cursor.visible ? " shown" : " hidden") + "\n";
  return dump;
}

namespace {

// An indexed colour fills only index and an RGB colour only red, green and blue. The other fields
// keep the TermCell defaults, so two cells can still compare equal field by field.
void FillColour(const VTermColor& colour, int& type, int& index, int& red, int& green, int& blue) {
  type = colour.type;
  if (VTERM_COLOR_IS_INDEXED(&colour)) index = colour.indexed.idx;
  else red = colour.rgb.red, green = colour.rgb.green, blue = colour.rgb.blue;
}

// Lists the cell's code points in decimal with its width, bold, underline, reverse and colours,
// for failure messages.
std::string Describe(const TermCell& cell) {
  std::string text;
  for (char32_t c : cell.text) text += std::to_string(static_cast<long>(c)) + " ";
  return "[" + text + "w" + std::to_string(cell.width) + " b" + std::to_string(cell.bold) + " u" +
         std::to_string(cell.underline) + " r" + std::to_string(cell.reverse) + " fg" + std::to_string(cell.fgType) +
         "/" + std::to_string(cell.fgIndex) + " bg" + std::to_string(cell.bgType) + "/" +
         std::to_string(cell.bgIndex) + "]";
}

}  // namespace

TermSnapshot Snapshot(const VirtualTerminal& terminal) {
  TermSnapshot snapshot;
  snapshot.rows = terminal.rows;
  snapshot.columns = terminal.columns;
  // Cells are stored row by row, which is the order at() relies on: (row-1)*columns + (column-1).
  for (int row = 0; row < terminal.rows; ++row)
    for (int column = 0; column < terminal.columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell);
      TermCell out;
      // The right half of a wide character: libvterm leaves stale characters behind its mark.
      int count = cell.chars[0] == static_cast<uint32_t>(-1) ? 1 : VTERM_MAX_CHARS_PER_CELL;
      for (int k = 0; k < count && cell.chars[k]; ++k)
        if (!(k == 0 && cell.chars[0] == ' ')) out.text += static_cast<char32_t>(cell.chars[k]);
      out.width = cell.width;
      out.bold = cell.attrs.bold;
      out.italic = cell.attrs.italic;
      out.blink = cell.attrs.blink;
      out.reverse = cell.attrs.reverse;
      out.strike = cell.attrs.strike;
      out.underline = cell.attrs.underline;
      FillColour(cell.fg, out.fgType, out.fgIndex, out.fgRed, out.fgGreen, out.fgBlue);
      FillColour(cell.bg, out.bgType, out.bgIndex, out.bgRed, out.bgGreen, out.bgBlue);
      // Nothing of the right half of a wide character shows but the character itself.
      if (cell.chars[0] == static_cast<uint32_t>(-1)) out = TermCell{out.text};
      snapshot.cells.push_back(out);
    }
  VTermPos cursor;
  // The position comes from libvterm's state, not from the cursor kept by MoveCursor.
  vterm_state_get_cursorpos(vterm_obtain_state(terminal.vt), &cursor);
  snapshot.cursorRow = cursor.row + 1;
  snapshot.cursorColumn = cursor.col + 1;
  snapshot.cursorVisible = terminal.cursor.visible;
  snapshot.cursorShape = terminal.cursor.shape;
  return snapshot;
}

std::string FirstDifference(const TermSnapshot& a, const TermSnapshot& b) {
  // The sizes are compared first because at() indexes by columns, and cells of different sizes
  // would not line up.
  if (a.rows != b.rows || a.columns != b.columns) return "size";
  // The scan runs in row order, so the first differing cell reported is the top-left-most one.
  for (int row = 1; row <= a.rows; ++row)
    for (int column = 1; column <= a.columns; ++column)
      if (!(a.at(row, column) == b.at(row, column)))
        return std::to_string(row) + "," + std::to_string(column) + ": " + Describe(a.at(row, column)) + " vs " +
               Describe(b.at(row, column));
  if (a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn)
    return "cursor " + std::to_string(a.cursorRow) + "," + std::to_string(a.cursorColumn) + " vs " +
           std::to_string(b.cursorRow) + "," + std::to_string(b.cursorColumn);
  if (a.cursorVisible != b.cursorVisible) return "cursor visibility";
  if (a.cursorShape != b.cursorShape) return "cursor shape";
  // An empty string means the snapshots are the same.
  return "";
}
