#include "resident/shadow_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/code_page.h"

namespace {

// Plain output kept aside beyond this is given to libvterm at once.
constexpr std::size_t kMaxPending = 1 << 20;
constexpr std::size_t kMaxSkippedPen = 4096;

// ANSI colour order to PC colour order; the table is its own inverse.
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red, green, blue;
};
constexpr std::array<Rgb, 16> kPcPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

void DiscardOutput(const char*, std::size_t, void*) {}

void Feed(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  if (length) vterm_input_write(shadow.vterm, bytes, length);
}

// The first parameter of an SGR is 0 (or empty): everything before it is undone.
bool SgrStartsWithReset(std::string_view sgr) {
  std::size_t i = 2;  // after ESC [
  while (i < sgr.size() && sgr[i] == '0') ++i;
  return i >= sgr.size() || sgr[i] == ';' || sgr[i] == 'm' || sgr[i] == ':';
}

// Keeps the colour changes of pending[begin, end), which is about to be skipped.
void KeepPenOf(ShadowScreen& shadow, std::size_t begin, std::size_t end) {
  const char* bytes = shadow.pending.data();
  for (std::size_t i = begin; i < end; ++i) {
    if (bytes[i] != '\x1b') continue;
    std::size_t j = i + 2;
    while (j < end && (static_cast<unsigned char>(bytes[j]) < 0x40)) ++j;
    if (j >= end) break;
    if (bytes[j] == 'm') {
      std::string_view sgr(bytes + i, j + 1 - i);
      if (SgrStartsWithReset(sgr)) shadow.skippedPen.clear();
      shadow.skippedPen.append(sgr);
    }
    i = j;
  }
  if (shadow.skippedPen.size() > kMaxSkippedPen) {
    Feed(shadow, shadow.skippedPen.data(), shadow.skippedPen.size());
    shadow.skippedPen.clear();
  }
}

// Skips whole lines from the front of the pending text, keeping two
// screenfuls: whatever the cursor's row, everything on the screen at the end
// then comes from the lines kept. The cut is made only after CR LF, where
// the column is known to be the first, and a CR puts libvterm's cursor there.
void SkipScrolledLines(ShadowScreen& shadow) {
  std::size_t keep = 2 * static_cast<std::size_t>(shadow.rows);
  std::size_t drop = shadow.pendingLines - keep;
  const char* bytes = shadow.pending.data();
  std::size_t end = shadow.pending.size();
  std::size_t cut = 0;
  std::size_t cutLines = 0;
  std::size_t lines = 0;
  for (std::size_t i = shadow.pendingStart; i < end && lines < drop; ++i) {
    const void* lf = std::memchr(bytes + i, '\n', end - i);
    if (!lf) break;
    i = static_cast<const char*>(lf) - bytes;
    ++lines;
    if (i > shadow.pendingStart && bytes[i - 1] == '\r') {
      cut = i + 1;
      cutLines = lines;
    }
  }
  if (!cut) return;
  KeepPenOf(shadow, shadow.pendingStart, cut);
  shadow.pendingStart = cut;
  shadow.pendingLines -= cutLines;
  Feed(shadow, shadow.skippedPen.data(), shadow.skippedPen.size());
  shadow.skippedPen.clear();
  Feed(shadow, "\r", 1);
  if (shadow.pendingStart > shadow.pending.size() / 2) {
    shadow.pending.erase(0, shadow.pendingStart);
    shadow.pendingStart = 0;
  }
}

void SinkPlain(void* context, const char* bytes, std::size_t length) {
  ShadowPlain(*static_cast<ShadowScreen*>(context), bytes, length);
}
void SinkVerbatim(void* context, const char* bytes, std::size_t length) {
  ShadowVerbatim(*static_cast<ShadowScreen*>(context), bytes, length);
}

std::uint8_t NearestPcColour(const ShadowScreen& shadow, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    int index = colour.indexed.idx;
    return static_cast<std::uint8_t>(kAnsiToPc[index & 7] | (index & 8));
  }
  vterm_screen_convert_color_to_rgb(shadow.screen, &colour);
  int best = 0;
  long bestDistance = -1;
  for (int pc = 0; pc < 16; ++pc) {
    long dr = colour.rgb.red - kPcPalette[pc].red;
    long dg = colour.rgb.green - kPcPalette[pc].green;
    long db = colour.rgb.blue - kPcPalette[pc].blue;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendColour(std::string& out, const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return;
  int base = background ? 40 : 30;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    int index = colour.indexed.idx;
    out += ';';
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
  out += ';';
  AppendNumber(out, base + 8);
  out += ";2;";
  AppendNumber(out, colour.rgb.red);
  out += ';';
  AppendNumber(out, colour.rgb.green);
  out += ';';
  AppendNumber(out, colour.rgb.blue);
}

struct Pen {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  int font = 0;
  VTermColor foreground{}, background{};
};

void AppendSgr(std::string& out, const Pen& pen) {
  std::size_t start = out.size();
  out += "\x1b[0";
  if (pen.bold) out += ";1";
  if (pen.italic) out += ";3";
  if (pen.underline == VTERM_UNDERLINE_SINGLE) out += ";4";
  if (pen.underline == VTERM_UNDERLINE_DOUBLE) out += ";21";
  if (pen.underline == VTERM_UNDERLINE_CURLY) out += ";4:3";
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
  if (pen.strike) out += ";9";
  if (pen.font > 0 && pen.font < 10) AppendNumber(out += ';', 10 + pen.font);
  // The colours in an SGR of their own: a terminal takes only so many
  // arguments in one (libvterm 0.1.4 no more than 16).
  std::string colours;
  AppendColour(colours, pen.foreground, false);
  AppendColour(colours, pen.background, true);
  auto arguments = [](std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += c == ';' || c == ':';
    return count;
  };
  if (1 + arguments(std::string_view(out).substr(start)) + arguments(colours) > 16) {
    out += "m\x1b[";
    colours.erase(0, 1);
  }
  out += colours;
  out += 'm';
}

Pen PenOfCell(const VTermScreenCell& cell) {
  Pen pen;
  pen.bold = cell.attrs.bold;
  pen.italic = cell.attrs.italic;
  pen.blink = cell.attrs.blink;
  pen.reverse = cell.attrs.reverse;
  pen.strike = cell.attrs.strike;
  pen.underline = cell.attrs.underline;
  pen.font = cell.attrs.font;
  pen.foreground = cell.fg;
  pen.background = cell.bg;
  return pen;
}

bool SamePen(const Pen& a, const Pen& b) {
  return a.bold == b.bold && a.italic == b.italic && a.blink == b.blink && a.reverse == b.reverse &&
         a.strike == b.strike && a.underline == b.underline && a.font == b.font &&
         a.foreground.type == b.foreground.type && a.background.type == b.background.type &&
         vterm_color_is_equal(&a.foreground, &b.foreground) &&
         vterm_color_is_equal(&a.background, &b.background);
}

void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

void AppendCursorTo(std::string& out, VTermPos position) { AppendPosition(out, position.row + 1, position.col + 1); }

}  // namespace

int ClampShadowRows(int rows) { return std::clamp(rows, kMinShadowSize, kMaxShadowRows); }
int ClampShadowColumns(int columns) { return std::clamp(columns, kMinShadowSize, kMaxShadowColumns); }

void ResizeVterm(VTerm* vterm, int rows, int columns) {
  rows = ClampShadowRows(rows);
  columns = ClampShadowColumns(columns);
  VTermState* state = vterm_obtain_state(vterm);
  int oldRows = 0, oldColumns = 0;
  vterm_get_size(vterm, &oldRows, &oldColumns);
  VTermPos cursor;
  vterm_state_get_cursorpos(state, &cursor);
  // Margins left outside the new size make libvterm move memory by a
  // negative length: they go (DECSTBM and, with left and right margins on,
  // DECSLRM; a plain CSI s is nothing to libvterm 0.1.4), as terminals
  // drop them on a resize anyway.
  std::string before = "\x1b[r\x1b[s";
  // Shrinking keeps the rows down to the last one written; text below the
  // cursor would push the cursor off the top (a negative row). The rows
  // that will not fit below the cursor are cut off first, as terminals do.
  int keep = std::max(cursor.row + 1, rows);
  if (keep < oldRows) {
    AppendPosition(before, keep + 1, 1);
    before += "\x1b[J";
  }
  AppendCursorTo(before, cursor);
  vterm_input_write(vterm, before.data(), before.size());
  vterm_set_size(vterm, rows, columns);
  vterm_state_get_cursorpos(state, &cursor);
  VTermPos inside{std::clamp(cursor.row, 0, rows - 1), std::clamp(cursor.col, 0, columns - 1)};
  if (inside.row != cursor.row || inside.col != cursor.col) {
    std::string after;
    AppendCursorTo(after, inside);
    vterm_input_write(vterm, after.data(), after.size());
  }
}

bool OpenShadow(ShadowScreen& shadow, int rows, int columns) {
  CloseShadow(shadow);
  rows = ClampShadowRows(rows);
  columns = ClampShadowColumns(columns);
  shadow.vterm = vterm_new(rows, columns);
  if (!shadow.vterm) return false;
  shadow.rows = rows;
  shadow.columns = columns;
  vterm_set_utf8(shadow.vterm, 1);
  // Answers to the program's queries come from the real terminal, not from here.
  vterm_output_set_callback(shadow.vterm, DiscardOutput, nullptr);
  shadow.screen = vterm_obtain_screen(shadow.vterm);
  shadow.state = vterm_obtain_state(shadow.vterm);
  vterm_screen_reset(shadow.screen, 1);
  return true;
}

void CloseShadow(ShadowScreen& shadow) {
  if (shadow.vterm) vterm_free(shadow.vterm);
  shadow = ShadowScreen{};
}

void ResizeShadow(ShadowScreen& shadow, int rows, int columns) {
  FlushShadow(shadow);
  ResizeVterm(shadow.vterm, rows, columns);
  shadow.rows = ClampShadowRows(rows);
  shadow.columns = ClampShadowColumns(columns);
}

void ShadowPlain(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  if (shadow.pending.size() - shadow.pendingStart + length > kMaxPending) {
    FlushShadow(shadow);
    Feed(shadow, bytes, length);
    return;
  }
  shadow.pending.append(bytes, length);
  for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', bytes + length - p)));
       ++p)
    ++shadow.pendingLines;
  // Skipping in batches keeps the work per byte small.
  if (shadow.pendingLines >= 4 * static_cast<std::size_t>(shadow.rows) + 64) SkipScrolledLines(shadow);
}

void ShadowVerbatim(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  FlushShadow(shadow);
  // The alternate screen's cells are made when a program first asks for
  // them (?1047 or ?1049; ?47 arrives rewritten): most sessions never do.
  std::string_view text(bytes, length);
  if (!shadow.alternateScreen && (text.find("1049") != std::string_view::npos ||
                                  text.find("1047") != std::string_view::npos)) {
    vterm_screen_enable_altscreen(shadow.screen, 1);
    shadow.alternateScreen = true;
  }
  Feed(shadow, bytes, length);
}

OutputSink ShadowSink(ShadowScreen& shadow) { return OutputSink{&shadow, SinkPlain, SinkVerbatim}; }

void FlushShadow(ShadowScreen& shadow) {
  Feed(shadow, shadow.skippedPen.data(), shadow.skippedPen.size());
  shadow.skippedPen.clear();
  Feed(shadow, shadow.pending.data() + shadow.pendingStart, shadow.pending.size() - shadow.pendingStart);
  shadow.pending.clear();
  shadow.pendingStart = 0;
  shadow.pendingLines = 0;
}

ShadowPosition ShadowCursor(const ShadowScreen& shadow) {
  VTermPos position;
  vterm_state_get_cursorpos(shadow.state, &position);
  return ShadowPosition{std::clamp(position.row + 1, 1, shadow.rows),
                        std::clamp(position.col + 1, 1, shadow.columns)};
}

ShadowCellInfo ShadowCellAt(const ShadowScreen& shadow, int row, int column) {
  VTermScreenCell cell;
  ShadowCellInfo info;
  if (!vterm_screen_get_cell(shadow.screen, VTermPos{row - 1, column - 1}, &cell)) return info;
  info.character = cell.chars[0] == static_cast<std::uint32_t>(-1) ? static_cast<char32_t>(-1)
                                                                   : static_cast<char32_t>(cell.chars[0]);
  info.width = cell.width;
  std::uint8_t foreground =
      VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : NearestPcColour(shadow, cell.fg);
  std::uint8_t background =
      VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : NearestPcColour(shadow, cell.bg) & 7;
  if (cell.attrs.bold && foreground < 8) foreground |= 8;
  if (cell.attrs.reverse) {
    std::uint8_t swapped = foreground & 7;
    foreground = background;
    background = swapped;
  }
  info.attribute = static_cast<std::uint8_t>(background << 4 | foreground | (cell.attrs.blink ? 0x80 : 0));
  return info;
}

void AppendRepaint(const ShadowScreen& shadow, std::string& out, int top, int left, int bottom,
                   int right) {
  if (top < 1) top = 1;
  if (left < 1) left = 1;
  if (bottom > shadow.rows) bottom = shadow.rows;
  if (right > shadow.columns) right = shadow.columns;
  Pen last;
  bool penSent = false;
  for (int row = top; row <= bottom; ++row) {
    int column = left;
    VTermScreenCell cell;
    // A wide character cut by the left edge is painted whole.
    if (column > 1 && vterm_screen_get_cell(shadow.screen, VTermPos{row - 1, column - 1}, &cell) &&
        cell.chars[0] == static_cast<std::uint32_t>(-1))
      --column;
    AppendPosition(out, row, column);
    while (column <= right) {
      if (!vterm_screen_get_cell(shadow.screen, VTermPos{row - 1, column - 1}, &cell)) break;
      Pen pen = PenOfCell(cell);
      if (!penSent || !SamePen(pen, last)) {
        AppendSgr(out, pen);
        last = pen;
        penSent = true;
      }
      if (cell.chars[0] == 0) {
        // Erased cells are erased again, not written: terminals tell them
        // from blanks (trailing space in a selection, for one).
        int run = 1;
        VTermScreenCell next;
        while (column + run <= right &&
               vterm_screen_get_cell(shadow.screen, VTermPos{row - 1, column + run - 1}, &next) &&
               next.chars[0] == 0 && SamePen(PenOfCell(next), pen))
          ++run;
        out += "\x1b[";
        AppendNumber(out, run);
        out += 'X';
        column += run;
        if (column <= right) {
          out += "\x1b[";
          AppendNumber(out, run);
          out += 'C';
        }
        continue;
      }
      if (cell.chars[0] == static_cast<std::uint32_t>(-1)) {
        out += ' ';
      } else {
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k)
          AppendUtf8(out, static_cast<char32_t>(cell.chars[k]));
      }
      column += cell.width > 1 ? cell.width : 1;
    }
  }
}

void AppendPen(const ShadowScreen& shadow, std::string& out) {
  Pen pen;
  VTermValue value;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BOLD, &value)) pen.bold = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_ITALIC, &value)) pen.italic = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BLINK, &value)) pen.blink = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_REVERSE, &value)) pen.reverse = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_STRIKE, &value)) pen.strike = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_UNDERLINE, &value)) pen.underline = value.number;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_FONT, &value)) pen.font = value.number;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_FOREGROUND, &value)) pen.foreground = value.color;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BACKGROUND, &value)) pen.background = value.color;
  AppendSgr(out, pen);
}
