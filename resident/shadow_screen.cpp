/*
 * Keeps a libvterm copy of the terminal in step with program output and reads it back as
 * snapshots. Output arrives through ShadowSink. Plain stretches wait in the backlog until
 * FlushShadow, while verbatim output flushes the backlog first, so libvterm sees the bytes in
 * order. On the way in, Feed pulls out the pen parts libvterm does not hold into `extra`. The
 * screen callbacks stamp that pen into per-cell planes, move it along with moved cells, and track
 * the alternate screen and a pending wrap. ShadowCell and TakeSnapshot merge libvterm's cells with
 * these planes; the ShadowScreen must not move while open, because the callbacks hold its address.
 */
#include "resident/shadow_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/code_page.h"

namespace {

void DiscardOutput(const char*, std::size_t, void*) {}

// Empty writes are skipped, since cutting an SGR out at either end of the text leaves empty
// stretches.
void Write(ShadowScreen& shadow, std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(shadow.vterm, bytes.data(), bytes.size());
}

// Output reaches libvterm in complete units. Each SGR is read here first
// (libvterm gets what it reads right, the rest is kept beside it), so that
// the glyphs written after it find the pen they were written with.
void Feed(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  std::string_view text(bytes, length);
  std::size_t done = 0;
  // Scans from one ESC to the next. Bytes are not written as they are scanned; they go out later
  // in one stretch starting at `done`. So ESC 7, ESC 8, ESC c and every CSI other than a split SGR
  // still reach libvterm unchanged; this code only updates the extras for them. An ESC as the last
  // byte ends the scan.
  for (std::size_t at = text.find('\x1b'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('\x1b', at + 1)) {
    char next = text[at + 1];
    if (next == '7' || next == '8' || next == 'c') {  // DECSC, DECRC, RIS
      if (next == '7') shadow.savedExtra = shadow.extra;
      else if (next == '8') shadow.extra = shadow.savedExtra;
      else shadow.extra = shadow.savedExtra = ExtraPen{};
      continue;
    }
    if (next != '[') continue;
    // Skips parameter and intermediate bytes (0x20–0x3F, which covers '!' and '?'). The first byte
    // outside that range is taken as the final byte.
    std::size_t end = at + 2;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
           static_cast<unsigned char>(text[end]) < 0x40)
      ++end;
    // A CSI cut off at the end of the text stops the scan. The rest, including the partial
    // sequence, is written to libvterm as it is.
    if (end >= text.size()) break;
    std::string_view parameters = text.substr(at + 2, end - at - 2);
    if (text[end] == 'p' && parameters == "!") shadow.extra = shadow.savedExtra = ExtraPen{};  // DECSTR
    // Matched as a substring, so ?1049h or ?1048h saves the extras even when combined with other
    // modes, as in ?25;1049h, and the l forms restore them.
    if ((text[end] == 'h' || text[end] == 'l') &&
        (parameters.find("1049") != std::string_view::npos || parameters.find("1048") != std::string_view::npos)) {
      if (text[end] == 'h') shadow.savedExtra = shadow.extra;  // saved with the cursor
      else shadow.extra = shadow.savedExtra;
    }
    // Only an SGR made purely of digits, ';' and ':' is split. One holding '?' or any other byte
    // is left whole for libvterm.
    if (text[end] != 'm' || parameters.find_first_not_of("0123456789;:") != std::string_view::npos) continue;
    // Example: for "ab\x1b[1;53mc", "ab" is written first. Then whatever SplitSgrForCopy returns
    // for "1;53" is written, wrapped as its own SGR, or nothing if it returns empty. "c" goes out
    // in the final write, since done now points past the 'm'.
    Write(shadow, text.substr(done, at - done));
    std::string forLibvterm = SplitSgrForCopy(parameters, shadow.extra);
    if (!forLibvterm.empty()) Write(shadow, "\x1b[" + forLibvterm + "m");
    done = end + 1;
    at = end;
  }
  Write(shadow, text.substr(done));
}

// The plane for the screen libvterm last reported as shown, through VTERM_PROP_ALTSCREEN.
std::vector<ExtraPen>& Plane(ShadowScreen& shadow) {
  return shadow.onAlternate ? shadow.alternateExtras : shadow.extras;
}

// Each plane gets rows × columns default entries in row-major order; the callbacks index them as
// row × columns + column.
void ClearPlanes(ShadowScreen& shadow) {
  std::size_t cells = static_cast<std::size_t>(shadow.rows) * static_cast<std::size_t>(shadow.columns);
  shadow.extras.assign(cells, ExtraPen{});
  shadow.alternateExtras.assign(cells, ExtraPen{});
}

void FeedPassOn(void* context, const char* bytes, std::size_t length) {
  Feed(*static_cast<ShadowScreen*>(context), bytes, length);
}

// The adapter handed to the backlog, so that flushed plain output also passes through Feed and has
// its SGRs split.
PassOn ToLibvterm(ShadowScreen& shadow) { return PassOn{&shadow, FeedPassOn}; }

void SinkPlain(void* context, const char* bytes, std::size_t length) {
  ShadowPlain(*static_cast<ShadowScreen*>(context), bytes, length);
}
void SinkVerbatim(void* context, const char* bytes, std::size_t length) {
  ShadowVerbatim(*static_cast<ShadowScreen*>(context), bytes, length);
}

// isDefault and indexed are recorded before the conversion, because
// vterm_screen_convert_color_to_rgb rewrites the colour it is given. This way indexed and default
// colours also carry RGB values for NearestPcColour.
SnapshotColour ColourOf(const ShadowScreen& shadow, VTermColor colour, bool background) {
  SnapshotColour out;
  out.isDefault = background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
  out.indexed = VTERM_COLOR_IS_INDEXED(&colour);
  if (out.indexed) out.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(shadow.screen, &colour);
  out.red = colour.rgb.red;
  out.green = colour.rgb.green;
  out.blue = colour.rgb.blue;
  return out;
}

// Faint, conceal, overline and underline colour are left at their defaults here; AddExtras
// supplies them.
SnapshotPen PenOf(const ShadowScreen& shadow, const VTermScreenCellAttrs& attrs, VTermColor fg, VTermColor bg) {
  SnapshotPen pen;
  pen.bold = attrs.bold;
  pen.italic = attrs.italic;
  pen.blink = attrs.blink;
  pen.reverse = attrs.reverse;
  pen.strike = attrs.strike;
  pen.underline = static_cast<std::uint8_t>(attrs.underline);
  pen.font = static_cast<std::uint8_t>(attrs.font);
  pen.foreground = ColourOf(shadow, fg, false);
  pen.background = ColourOf(shadow, bg, true);
  return pen;
}

// A glyph is written where the cursor stands and the cursor moves on past
// it, unless the glyph reached the row's end: then it stays, waiting to
// wrap. libvterm reports the cursor's moves late, once per write, so a move
// back to where the glyph was written is no move.
int OnDamage(VTermRect rect, void* user) {
  ShadowScreen& shadow = *static_cast<ShadowScreen*>(user);
  VTermPos cursor;
  vterm_state_get_cursorpos(shadow.state, &cursor);
  VTermScreenCell cell;
  // Recomputed on every damage report, so damage anywhere else clears it. Example with 80 columns:
  // a glyph in 0-based column 79 damages columns 79–80. If the cursor still stands on 79 over that
  // glyph, the rect reaches shadow.columns, the wrap is pending and wrapAt records 79. A
  // continuation cell (chars[0] of -1) does not count.
  shadow.pendingWrap = rect.start_row == cursor.row && rect.end_row == cursor.row + 1 &&
                       rect.start_col == cursor.col && rect.end_col == shadow.columns &&
                       vterm_screen_get_cell(shadow.screen, cursor, &cell) && cell.chars[0] != 0 &&
                       cell.chars[0] != static_cast<std::uint32_t>(-1);
  if (shadow.pendingWrap) shadow.wrapAt = cursor;
  // A glyph written at the cursor takes the program's pen, all of it.
  bool glyph = rect.start_row == cursor.row && rect.end_row == cursor.row + 1 && rect.start_col == cursor.col &&
               rect.end_col - rect.start_col <= 2 && vterm_screen_get_cell(shadow.screen, cursor, &cell) &&
               cell.chars[0] != 0 && cell.chars[0] != static_cast<std::uint32_t>(-1);
  std::vector<ExtraPen>& plane = Plane(shadow);
  // Each damaged column of the glyph, up to two for a wide character, takes the program's current
  // extras. An index past the plane's size is skipped.
  if (glyph)
    for (int column = rect.start_col; column < rect.end_col && column < shadow.columns; ++column) {
      std::size_t index = static_cast<std::size_t>(cursor.row) * static_cast<std::size_t>(shadow.columns) +
                          static_cast<std::size_t>(column);
      if (index < plane.size()) plane[index] = shadow.extra;
    }
  return 1;
}

// Overwrites all five fields, underline included, so libvterm's own underline value is replaced by
// the tracked one.
void AddExtras(SnapshotPen& pen, const ExtraPen& extra) {
  pen.faint = extra.faint;
  pen.conceal = extra.conceal;
  pen.overline = extra.overline;
  pen.underline = extra.underline;
  pen.underlineColour = extra.underlineColour;
}

// Cells libvterm moves (scrolling, inserting, deleting) take their extras along.
int OnMoveRect(VTermRect dest, VTermRect src, void* user) {
  ShadowScreen& shadow = *static_cast<ShadowScreen*>(user);
  std::vector<ExtraPen>& plane = Plane(shadow);
  int rows = src.end_row - src.start_row, columns = src.end_col - src.start_col;
  auto index = [&](int row, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(shadow.columns) + static_cast<std::size_t>(column);
  };
  // Extras move only when both rectangles lie fully on the screen and the plane covers the whole
  // screen; otherwise they stay where they are.
  bool inside = rows > 0 && columns > 0 && src.start_row >= 0 && dest.start_row >= 0 && src.start_col >= 0 &&
                dest.start_col >= 0 && src.end_row <= shadow.rows && dest.start_row + rows <= shadow.rows &&
                src.end_col <= shadow.columns && dest.start_col + columns <= shadow.columns;
  if (!inside || plane.size() < index(shadow.rows - 1, shadow.columns - 1) + 1) return 1;
  // Row by row in the order that never reads a row already overwritten.
  bool down = dest.start_row > src.start_row;
  for (int k = 0; k < rows; ++k) {
    int r = down ? rows - 1 - k : k;
    auto from = plane.begin() + static_cast<std::ptrdiff_t>(index(src.start_row + r, src.start_col));
    auto to = plane.begin() + static_cast<std::ptrdiff_t>(index(dest.start_row + r, dest.start_col));
    // Within a row, entries are copied forwards when the destination lies to the left and
    // backwards otherwise. This way an overlapping move, such as inserting or deleting characters,
    // reads each entry before overwriting it.
    if (to < from) std::copy(from, from + columns, to);
    else std::copy_backward(from, from + columns, to + columns);
  }
  return 1;
}

// Records which screen is shown, so that Plane and ShadowCell pick the matching extras.
int OnTermProp(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_ALTSCREEN) static_cast<ShadowScreen*>(user)->onAlternate = value->boolean;
  return 1;
}

// A cursor report at any position other than wrapAt ends the pending wrap; a report at that same
// position keeps it.
int OnMoveCursor(VTermPos position, VTermPos, int, void* user) {
  ShadowScreen& shadow = *static_cast<ShadowScreen*>(user);
  shadow.pendingWrap = shadow.pendingWrap && position.row == shadow.wrapAt.row && position.col == shadow.wrapAt.col;
  return 1;
}

// The order is damage, moverect, movecursor, settermprop; the remaining callbacks are left unset.
constexpr VTermScreenCallbacks kCallbacks = {OnDamage, OnMoveRect, OnMoveCursor, OnTermProp,
                                             nullptr,  nullptr,    nullptr,      nullptr};

// A 1-based CUP. AppendCursorTo adds one to libvterm's 0-based position.
void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void AppendCursorTo(std::string& out, VTermPos position) { AppendPosition(out, position.row + 1, position.col + 1); }

}  // namespace

// Keeps sizes between 2 and the copy limits of 512 rows and 1024 columns.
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
  // Example: shrinking from 50 rows to 24 with the cursor on 0-based row 10 gives keep 24, so the
  // cursor goes to row 25 and ED erases from there down. With the cursor on row 40, keep is 41 and
  // only rows from 42 on are erased. Nothing is erased when keep already covers the old rows.
  if (keep < oldRows) {
    AppendPosition(before, keep + 1, 1);
    before += "\x1b[J";
  }
  // The margin reset and any CUP above move the cursor, so it is returned to where it stood before
  // the size changes.
  AppendCursorTo(before, cursor);
  vterm_input_write(vterm, before.data(), before.size());
  vterm_set_size(vterm, rows, columns);
  vterm_state_get_cursorpos(state, &cursor);
  // The cursor libvterm leaves after the resize is clamped to the new size and written back only
  // if it had to move.
  VTermPos inside{std::clamp(cursor.row, 0, rows - 1), std::clamp(cursor.col, 0, columns - 1)};
  if (inside.row != cursor.row || inside.col != cursor.col) {
    std::string after;
    AppendCursorTo(after, inside);
    vterm_input_write(vterm, after.data(), after.size());
  }
}

// Any open shadow is closed first, so a failed vterm_new leaves a default, closed shadow. The
// callbacks receive &shadow, so the object must stay at one address while it is open. The planes
// are sized last, from the clamped size.
bool OpenShadow(ShadowScreen& shadow, int rows, int columns) {
  CloseShadow(shadow);
  rows = ClampShadowRows(rows);
  columns = ClampShadowColumns(columns);
  shadow.vterm = vterm_new(rows, columns);
  if (!shadow.vterm) return false;
  shadow.rows = rows;
  shadow.backlog.rows = rows;
  shadow.columns = columns;
  vterm_set_utf8(shadow.vterm, 1);
  // Answers to the program's queries come from the real terminal, not from here.
  vterm_output_set_callback(shadow.vterm, DiscardOutput, nullptr);
  shadow.screen = vterm_obtain_screen(shadow.vterm);
  shadow.state = vterm_obtain_state(shadow.vterm);
  vterm_screen_set_callbacks(shadow.screen, &kCallbacks, &shadow);
  vterm_screen_reset(shadow.screen, 1);
  shadow.pendingWrap = false;
  ClearPlanes(shadow);
  return true;
}

// Resets every field, including the backlog and the extras; when no vterm is open it only resets.
void CloseShadow(ShadowScreen& shadow) {
  if (shadow.vterm) vterm_free(shadow.vterm);
  shadow = ShadowScreen{};
}

// Flushes first, so held plain output is laid out at the old size. The stored size goes through
// the same clamps that ResizeVterm applies, which keeps rows and columns equal to libvterm's.
void ResizeShadow(ShadowScreen& shadow, int rows, int columns) {
  FlushShadow(shadow);
  ResizeVterm(shadow.vterm, rows, columns);
  shadow.rows = ClampShadowRows(rows);
  shadow.backlog.rows = shadow.rows;
  shadow.columns = ClampShadowColumns(columns);
  // Programs draw again after a resize; what was kept beside libvterm
  // cannot follow its moves here.
  ClearPlanes(shadow);
}

// The backlog may hold the bytes instead of giving them to libvterm now, so readers call
// FlushShadow first.
void ShadowPlain(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  AddPlain(shadow.backlog, bytes, length, ToLibvterm(shadow));
}

void ShadowVerbatim(ShadowScreen& shadow, const char* bytes, std::size_t length) {
  // Held plain output goes to libvterm first, so libvterm sees bytes in the order they were
  // produced.
  FlushShadow(shadow);
  // The alternate screen's cells are made when a program first asks for
  // them (?1047 or ?1049; ?47 arrives rewritten): most sessions never do.
  std::string_view text(bytes, length);
  // The whole text is searched, so these digits anywhere in it turn the alternate screen on. It is
  // enabled before Feed, so a switch in this same write finds it ready.
  if (!shadow.alternateScreen && (text.find("1049") != std::string_view::npos ||
                                  text.find("1047") != std::string_view::npos)) {
    vterm_screen_enable_altscreen(shadow.screen, 1);
    shadow.alternateScreen = true;
  }
  Feed(shadow, bytes, length);
}

// Both callbacks receive &shadow, so the same rule holds as for libvterm's callbacks: the object
// must not move.
OutputSink ShadowSink(ShadowScreen& shadow) { return OutputSink{&shadow, SinkPlain, SinkVerbatim}; }

void FlushShadow(ShadowScreen& shadow) { FlushPlain(shadow.backlog, ToLibvterm(shadow)); }

// libvterm's 0-based position, made 1-based and kept on the screen.
ShadowPosition ShadowCursor(const ShadowScreen& shadow) {
  VTermPos position;
  vterm_state_get_cursorpos(shadow.state, &position);
  return ShadowPosition{std::clamp(position.row + 1, 1, shadow.rows),
                        std::clamp(position.col + 1, 1, shadow.columns)};
}

// Takes a 1-based row and column. A position libvterm refuses gives a default cell. Characters are
// copied up to the first zero, at most the smaller of libvterm's and the snapshot's per-cell
// limits.
SnapshotCell ShadowCell(const ShadowScreen& shadow, int row, int column) {
  SnapshotCell out;
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(shadow.screen, VTermPos{row - 1, column - 1}, &cell)) return out;
  out.continuation = cell.chars[0] == static_cast<std::uint32_t>(-1);
  if (!out.continuation)
    while (out.count < VTERM_MAX_CHARS_PER_CELL && out.count < kSnapshotMaxChars && cell.chars[out.count]) {
      out.chars[out.count] = static_cast<char32_t>(cell.chars[out.count]);
      ++out.count;
    }
  out.width = cell.width == 2 ? 2 : 1;
  out.pen = PenOf(shadow, cell.attrs, cell.fg, cell.bg);
  const std::vector<ExtraPen>& plane = shadow.onAlternate ? shadow.alternateExtras : shadow.extras;
  std::size_t index = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(shadow.columns) +
                      static_cast<std::size_t>(column - 1);
  // Only a cell holding a glyph, or the right half of a wide one, takes the extras. An erased cell
  // keeps default extras, whatever its plane entry still holds.
  if ((out.count > 0 || out.continuation) && index < plane.size()) AddExtras(out.pen, plane[index]);
  return out;
}

// Fills rows × columns cells through ShadowCell, one libvterm query each. Then it reads the
// program's current pen from libvterm's state and adds the tracked extras. An attribute libvterm
// does not report stays zero, and the colours start from the default pair.
ShadowSnapshot TakeSnapshot(const ShadowScreen& shadow) {
  ShadowSnapshot snapshot = BlankSnapshot(shadow.rows, shadow.columns);
  for (int row = 1; row <= snapshot.rows; ++row)
    for (int column = 1; column <= snapshot.columns; ++column)
      snapshot.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(snapshot.columns) +
                     static_cast<std::size_t>(column - 1)] = ShadowCell(shadow, row, column);
  ShadowPosition cursor = ShadowCursor(shadow);
  snapshot.cursorRow = std::clamp(cursor.row, 1, snapshot.rows);
  snapshot.cursorColumn = std::clamp(cursor.column, 1, snapshot.columns);
  snapshot.pendingWrap = shadow.pendingWrap;
  VTermScreenCellAttrs attrs{};
  VTermValue value;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BOLD, &value)) attrs.bold = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_ITALIC, &value)) attrs.italic = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BLINK, &value)) attrs.blink = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_REVERSE, &value)) attrs.reverse = value.boolean;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_STRIKE, &value)) attrs.strike = value.boolean;
  // Masked to fit the attribute fields; AddExtras replaces underline below in any case.
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_UNDERLINE, &value)) attrs.underline = static_cast<unsigned>(value.number) & 3;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_FONT, &value)) attrs.font = static_cast<unsigned>(value.number) & 15;
  VTermColor foreground{}, background{};
  vterm_state_get_default_colors(shadow.state, &foreground, &background);
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_FOREGROUND, &value)) foreground = value.color;
  if (vterm_state_get_penattr(shadow.state, VTERM_ATTR_BACKGROUND, &value)) background = value.color;
  snapshot.pen = PenOf(shadow, attrs, foreground, background);
  AddExtras(snapshot.pen, shadow.extra);
  return snapshot;
}

ShadowCellInfo ShadowCellAt(const ShadowScreen& shadow, int row, int column) {
  return CellInfo(ShadowCell(shadow, row, column));
}

// Takes a full snapshot, rows × columns cell reads, on every call, even for a small region.
void AppendRepaint(const ShadowScreen& shadow, std::string& out, int top, int left, int bottom,
                   int right) {
  AppendRepaint(TakeSnapshot(shadow), out, top, left, bottom, right);
}

// Also takes a full snapshot just to read its pen.
void AppendPen(const ShadowScreen& shadow, std::string& out) { AppendPen(TakeSnapshot(shadow), out); }
