/*
 * Checks that the shadow screen, fed through the output tracker the way the relay feeds it, ends
 * up with the same cells, cursor and pen as a bare libvterm screen that was given every byte.
 * Relayed keeps the bytes the tracker has not yet passed on and offers them again with the next
 * write. Reference is the plain libvterm terminal, and Compare scans both screens cell by cell
 * through SameCell. Other tests cover repaint and pen strings, PC attribute bytes, sizes clamped
 * on open and resize, and where the cursor's line lands after a shrink.
 */
#include "resident/shadow_screen.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>


namespace {

// What the relay does with the program's output: tracker, then shadow.
struct Relayed {
  OutputTracker tracker;
  ShadowScreen shadow;
  // Bytes written but not yet passed on by TrackOutput; they are offered again ahead of the next
  // write's bytes.
  std::string held;
  Relayed(int rows, int columns) {
    ResetTracker(tracker, rows);
    OpenShadow(shadow, rows, columns);
  }
  ~Relayed() { CloseShadow(shadow); }
  void Write(std::string_view bytes) {
    // from marks where the new bytes begin: holding two bytes of a three-byte UTF-8 character and
    // receiving the last one gives from 2 and end 3.
    std::size_t from = held.size();
    held.append(bytes);
    std::size_t ready = TrackOutput(tracker, held.data(), from, held.size(), ShadowSink(shadow));
    // Only the prefix the tracker reported as ready is dropped, so an incomplete sequence survives
    // to the next Write.
    held.erase(0, ready);
  }
};

// A plain libvterm screen fed the same bytes, for comparison.
struct Reference {
  VTerm* vt;
  VTermScreen* screen;
  Reference(int rows, int columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    // A hard reset with the alternate screen enabled, so the reference starts from a blank,
    // default state.
    vterm_screen_reset(screen, 1);
  }
  ~Reference() { vterm_free(vt); }
  void Write(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
};

bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  // A cell never written holds 0 while an erased or repainted one may hold a space, so both count
  // as blank; their colours and attributes are still compared.
  bool aBlank = a.chars[0] == 0 || a.chars[0] == ' ';
  bool bBlank = b.chars[0] == 0 || b.chars[0] == ' ';
  if (aBlank != bBlank || (!aBlank && a.chars[0] != b.chars[0])) return false;
  if (a.chars[0] == static_cast<uint32_t>(-1)) return true;  // the right half of a wide character
  // Only these attributes and the two colours are compared; other cell fields are ignored.
  return a.width == b.width && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
         a.attrs.italic == b.attrs.italic && a.attrs.blink == b.attrs.blink &&
         a.attrs.reverse == b.attrs.reverse && a.attrs.strike == b.attrs.strike &&
         vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg) &&
         a.fg.type == b.fg.type && a.bg.type == b.bg.type;
}

// The first differing cell as "row,column", or empty.
std::string Compare(VTermScreen* a, VTermScreen* b, int rows, int columns) {
  // Row-major scan, so the topmost, leftmost mismatch is reported, 1-based: VTermPos{3,10} becomes
  // "4,11".
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell x, y;
      vterm_screen_get_cell(a, VTermPos{row, column}, &x);
      vterm_screen_get_cell(b, VTermPos{row, column}, &y);
      if (!SameCell(x, y)) return std::to_string(row + 1) + "," + std::to_string(column + 1);
    }
  return "";
}

std::string ColouredStream(int lines) {
  std::string s;
  for (int line = 1; line <= lines; ++line) {
    s += "\x1b[3" + std::to_string(line % 8) + "m" + std::to_string(line) + "\x1b[0m caf\xc3\xa9 ";
    if (line % 3 == 0) s += "\x1b[1;44m";  // a pen carried over the line end
    if (line % 5 == 0) s += "\x1b[0m\x1b[K";
    s += "\xe6\xbc\xa2 text\r\n";
  }
  return s;
}

TEST(ShadowScreen, SkippingScrolledLinesChangesNothing) {
  // A long stream in chunks of every size: the shadow must come out as a
  // screen that was given every byte.
  const std::string stream = "\x1b[5;3Hstart" + ColouredStream(700) + "\x1b[31mend";
  // Chunk 1 splits every escape and UTF-8 sequence, and 100000 exceeds the whole stream, so it
  // arrives in one write.
  for (std::size_t chunk : {1u, 7u, 100u, 4096u, 100000u}) {
    Relayed relayed(25, 80);
    for (std::size_t i = 0; i < stream.size(); i += chunk) relayed.Write(std::string_view(stream).substr(i, chunk));
    FlushShadow(relayed.shadow);
    Reference reference(25, 80);
    reference.Write(stream);
    EXPECT_EQ(Compare(relayed.shadow.screen, reference.screen, 25, 80), "") << "chunk " << chunk;
    VTermPos a, b;
    vterm_state_get_cursorpos(relayed.shadow.state, &a);
    vterm_state_get_cursorpos(vterm_obtain_state(reference.vt), &b);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.col, b.col);
    std::string pen;
    AppendPen(relayed.shadow, pen);
    // After "end" the pen is foreground 31 only; AppendPen starts with a reset, giving "0;31".
    EXPECT_EQ(pen, "\x1b[0;31m");
  }
}

TEST(ShadowScreen, WorksAroundTheGapsOfLibvterm) {
  Relayed relayed(5, 20);
  // The cursor is saved at row 2, column 5, moved to 4,1 and restored, so X must land at 2,5.
  relayed.Write("ab\x1b[2;5H\x1b[s\x1b[4;1H\x1b[uX");  // CSI s and CSI u
  FlushShadow(relayed.shadow);
  EXPECT_EQ(ShadowCellAt(relayed.shadow, 2, 5).character, U'X');
  relayed.Write("main\x1b[?47h");  // the old alternate screen
  FlushShadow(relayed.shadow);
  // "main" starts right after X at 2,6; once ?47h switches screens that cell reads blank, and ?47l
  // brings the "m" back.
  EXPECT_EQ(ShadowCellAt(relayed.shadow, 2, 6).character, 0u);
  relayed.Write("alt\x1b[?47l");
  FlushShadow(relayed.shadow);
  EXPECT_EQ(ShadowCellAt(relayed.shadow, 2, 6).character, U'm');
  // A character split over two reads.
  relayed.Write("\x1b[1;1H\xe2\x94");
  relayed.Write("\x80");
  FlushShadow(relayed.shadow);
  EXPECT_EQ(ShadowCellAt(relayed.shadow, 1, 1).character, U'─');
}

TEST(ShadowScreen, SequencesWithTooManyArgumentsDoNotReachLibvterm) {
  // libvterm 0.1.4 overruns a buffer past 16 arguments.
  Relayed relayed(5, 20);
  // A cursor move with 33 arguments; the screen is fresh, so x still lands at the home cell.
  relayed.Write("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1H");
  relayed.Write("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;3;4;38;2;1;2;3mx");
  relayed.Write("\x1b[4:3:3:3:3:3:3:3:3:3:3:3:3:3:3:3:3:3:3:3my");
  FlushShadow(relayed.shadow);
  VTermScreenCell cell;
  vterm_screen_get_cell(relayed.shadow.screen, VTermPos{0, 0}, &cell);
  // The pen from the over-long SGR still reaches the cell: bold from 1, italic from 3 and the
  // 38;2;1;2;3 colour. The colon sequence after x must disturb nothing at 1,1.
  EXPECT_EQ(cell.chars[0], U'x');
  EXPECT_TRUE(cell.attrs.bold);
  EXPECT_TRUE(cell.attrs.italic);
  EXPECT_EQ(cell.fg.rgb.red, 1);
  EXPECT_EQ(cell.fg.rgb.blue, 3);
}

TEST(ShadowScreen, RepaintGivesBackEveryCellExactly) {
  Relayed relayed(25, 80);
  // A fixed seed makes the random screen the same on every run.
  std::mt19937 random(7);
  std::string screen;
  const char* pens[] = {"\x1b[0m", "\x1b[1;31m", "\x1b[4;38;5;202m", "\x1b[7;42m", "\x1b[3;9;95;104m",
                        "\x1b[38;2;10;200;30;48;2;50;0;90m", "\x1b[5;21m", "\x1b[0;2m"};
  for (int row = 1; row <= 25; ++row) {
    screen += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= 78; ++column) {
      if (random() % 6 == 0) screen += pens[random() % 8];
      screen += random() % 13 == 0 ? "\xe6\xbc\xa2" : std::string(1, static_cast<char>('a' + random() % 26));
    }
  }
  relayed.Write(screen);
  FlushShadow(relayed.shadow);
  Reference painted(25, 80);
  std::string repaint;
  // The whole screen is repainted into a fresh reference, which must then match the shadow cell
  // for cell.
  AppendRepaint(relayed.shadow, repaint, 1, 1, 25, 80);
  painted.Write(repaint);
  EXPECT_EQ(Compare(relayed.shadow.screen, painted.screen, 25, 80), "");

  // A part only: the rest stays as it was.
  Reference part(25, 80);
  repaint.clear();
  AppendRepaint(relayed.shadow, repaint, 5, 5, 21, 75);
  part.Write(repaint);
  VTermScreenCell cell;
  // VTermPos{3,10} is row 4, column 11, above the repainted rows 5-21, so it stays unwritten (0)
  // on the fresh screen.
  vterm_screen_get_cell(part.screen, VTermPos{3, 10}, &cell);
  EXPECT_EQ(cell.chars[0], 0u);
  EXPECT_EQ(Compare(relayed.shadow.screen, painted.screen, 25, 80), "");
}

TEST(ShadowScreen, ThePenComesBack) {
  Relayed relayed(5, 20);
  relayed.Write("\x1b[1;4;3;7;9;38;2;1;2;3;48;5;200m");
  FlushShadow(relayed.shadow);
  std::string pen;
  AppendPen(relayed.shadow, pen);
  // The attributes come back in a fixed order, reset first, whatever order they were set in:
  // 1;4;3;7;9 becomes 0;1;3;4;7;9, and the indexed background stays in its 48;5 form.
  EXPECT_EQ(pen, "\x1b[0;1;3;4;7;9;38;2;1;2;3;48;5;200m");
}

TEST(ShadowScreen, CellsBecomePcAttributes) {
  struct Case {
    std::string_view pen;
    std::uint8_t attribute;
  } cases[] = {
      {"", 0x07},         {"\x1b[31m", 0x04},        {"\x1b[1;34m", 0x09},
      {"\x1b[7m", 0x70},  {"\x1b[42m", 0x27},        {"\x1b[93;41m", 0x4E},
      {"\x1b[5m", 0x87},  {"\x1b[38;2;255;255;255m", 0x0F}, {"\x1b[38;5;196m", 0x04},
  };
  for (const Case& c : cases) {
    Relayed relayed(5, 20);
    relayed.Write(std::string(c.pen) + "x");
    FlushShadow(relayed.shadow);
    // The PC attribute byte holds the background in the high nibble and the foreground in the low
    // one: 93;41 gives 0x4E, red 4 behind bright yellow E.
    EXPECT_EQ(ShadowCellAt(relayed.shadow, 1, 1).attribute, c.attribute) << c.pen.substr(1);
  }
}

TEST(ShadowScreen, KeepsASizeLibvtermSurvives) {
  struct Case {
    int rows, columns;
    int shadowRows, shadowColumns;
  } cases[] = {
      {1, 1, 2, 2}, {0, 0, 2, 2}, {25, 1, 25, 2}, {1, 80, 2, 80}, {25, 80, 25, 80},
      {5000, 70000, kMaxShadowRows, kMaxShadowColumns},
  };
  for (const Case& c : cases) {
    Relayed opened(c.rows, c.columns);
    // Open clamps to at least 2 rows and 2 columns (0 and 1 both give 2) and at most
    // kMaxShadowRows by kMaxShadowColumns; resize must clamp the same way.
    EXPECT_EQ(opened.shadow.rows, c.shadowRows);
    EXPECT_EQ(opened.shadow.columns, c.shadowColumns);
    Relayed resized(25, 80);
    ResizeShadow(resized.shadow, c.rows, c.columns);
    EXPECT_EQ(resized.shadow.rows, c.shadowRows);
    EXPECT_EQ(resized.shadow.columns, c.shadowColumns);
    resized.Write("\xe6\x96\x87\xe6\x96\x87x\r\n");  // a wide character in one column
    FlushShadow(resized.shadow);
    ShadowPosition cursor = ShadowCursor(resized.shadow);
    // Even on a 2-column screen, the cursor must stay within the clamped rows after wide
    // characters and a line feed.
    EXPECT_GE(cursor.row, 1);
    EXPECT_LE(cursor.row, resized.shadow.rows);
  }
}

TEST(ShadowScreen, AShrinkKeepsTheCursorAndItsLine) {
  struct Case {
    std::string_view before;  // on a 25 x 80 screen, ending with the cursor on "here"
    int rows;
    int row;  // where the cursor's line is afterwards
    bool lineKept = true;  // libvterm's alternate screen loses it; its programs redraw
  } cases[] = {
      {"\x1b[20;1Htext below\x1b[5;1Hhere", 3, 3},   // text below the cursor
      {"\x1b[5;1Hhere", 10, 5},                       // the cursor fits: the top stays
      {"\x1b[22;1Hhere", 10, 10},                     // it does not: its line is the last
      {"\x1b[10;20r\x1b[15;1Hhere", 5, 5},            // margins outside the new size
      {"\x1b[?1049h\x1b[20;1Htext below\x1b[5;1Hhere", 3, 3, false},
  };
  for (const Case& c : cases) {
    Relayed relayed(25, 80);
    relayed.Write(c.before);
    // Only the height shrinks. With the cursor on row 22 and 10 rows left, its line becomes row
    // 10, column 5 after "here".
    ResizeShadow(relayed.shadow, c.rows, 80);
    ShadowPosition cursor = ShadowCursor(relayed.shadow);
    EXPECT_EQ(cursor.row, c.row) << c.before.substr(1);
    EXPECT_EQ(cursor.column, 5) << c.before.substr(1);
    if (c.lineKept) {
      EXPECT_EQ(ShadowCellAt(relayed.shadow, cursor.row, 1).character, U'h') << c.before.substr(1);
    }
    // Line feeds, reverse index, line insert and delete and a new scroll region must all keep the
    // cursor inside the shrunk screen.
    relayed.Write("\n\n\n\x1bM\x1bM\x1b[L\x1b[M\x1b[2;4r\n\n\n");
    FlushShadow(relayed.shadow);
    cursor = ShadowCursor(relayed.shadow);
    EXPECT_LE(cursor.row, c.rows);
  }
}

}  // namespace
