// What the copy keeps beside libvterm: each SGR split into what libvterm is
// given and what is kept aside, and the kept parts following the cells
// through writing, scrolling, saving and the alternate screen, and back out
// through the repaint.
#include "resident/shadow_attributes.h"

#include <gtest/gtest.h>

#include "resident/shadow_screen.h"

namespace {

// Builds a palette underline colour that compares whole against a cell's kept colour, with red,
// green and blue left at zero so they cannot differ.
SnapshotColour Indexed(int index) { return SnapshotColour{false, true, static_cast<std::uint8_t>(index), 0, 0, 0}; }
SnapshotColour Rgb(int r, int g, int b) {
  return SnapshotColour{false, false, 0, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(b)};
}

// What is kept, in words: "faint conceal overline u4 line:196 line:1,2,3".
std::string Kept(const ExtraPen& pen) {
  std::string out;
  if (pen.faint) out += " faint";
  if (pen.conceal) out += " conceal";
  if (pen.overline) out += " overline";
  if (pen.underline) out += " u" + std::to_string(pen.underline);
  const SnapshotColour& c = pen.underlineColour;
  if (!c.isDefault && c.indexed) out += " line:" + std::to_string(c.index);
  if (!c.isDefault && !c.indexed)
    out += " line:" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
  // Each part is appended with a leading space and the first one is dropped: faint and conceal
  // give " faint conceal", which becomes "faint conceal", and an empty pen stays "".
  return out.empty() ? out : out.substr(1);
}

TEST(SplitSgrForCopy, LibvtermGetsOnlyWhatItReadsRight) {
  struct Case {
    std::string_view parameters;
    std::string_view forLibvterm;
    std::string_view kept;
  } cases[] = {
      {"", "0", ""},
      {"1;2;3", "1;3", "faint"},
      {"8;53", "", "conceal overline"},
      {"4:4", "4", "u4"},
      {"4:5;31", "4;31", "u5"},
      {"4:3", "4:3", "u3"},
      {"21", "21", "u2"},
      {"58;5;196", "", "line:196"},  // its 5 is no blink
      {"58:5:196;5", "5", "line:196"},
      {"58;2;1;2;3;1", "1", "line:1,2,3"},
      {"58:2::1:2:3", "", "line:1,2,3"},
      {"58:2:0:1:2:3", "", "line:1,2,3"},
      {"38:5:20;48:2::1:2:3", "38;5;20;48;2;1;2;3", ""},
      {"38;5", "", ""},     // cut short: nothing after it can be trusted
      {"73;1;6", "1", ""},  // unknown: never passed on to be misread
      {"2;53;0;1", "0;1", ""},
      {"2;22", "22", ""},
  };
  // Each case starts from a fresh ExtraPen, so parts kept by one case cannot show up in the next,
  // and the parameters are printed on failure to name the case.
  for (const auto& c : cases) {
    ExtraPen kept;
    EXPECT_EQ(SplitSgrForCopy(c.parameters, kept), c.forLibvterm) << c.parameters;
    EXPECT_EQ(Kept(kept), c.kept) << c.parameters;
  }
}

// Couples a screen copy with a tracker sized to the same rows, so each Write goes through the same
// sorting the relay uses before it reaches the screen.
struct Copy {
  ShadowScreen shadow;
  OutputTracker tracker;
  Copy(int rows, int columns) {
    OpenShadow(shadow, rows, columns);
    ResetTracker(tracker, rows);
  }
  ~Copy() { CloseShadow(shadow); }
  ShadowSnapshot Write(std::string_view bytes) {
    // The screen is flushed before the snapshot so that the snapshot reflects every byte of this
    // call and of all earlier calls.
    TrackOutput(tracker, bytes.data(), 0, bytes.size(), ShadowSink(shadow));
    FlushShadow(shadow);
    return TakeSnapshot(shadow);
  }
};

TEST(ShadowAttributes, TheCellsKeepWhatTheyWereWrittenWith) {
  Copy copy(4, 20);
  // Traced cell by cell: f faint, c conceal, o overline, d underline style 4, e keeps d's 4:4 and
  // adds palette 196 as its line colour, n plain after the reset, u style 3 with line colour
  // 9,8,7.
  ShadowSnapshot s = copy.Write("\x1b[2mf\x1b[0;8mc\x1b[0;53mo\x1b[0;4:4md\x1b[58;5;196me\x1b[0mn\x1b[4:3;58:2::9:8:7mu");
  EXPECT_TRUE(SnapshotCellAt(s, 1, 1).pen.faint);
  EXPECT_TRUE(SnapshotCellAt(s, 1, 2).pen.conceal);
  EXPECT_TRUE(SnapshotCellAt(s, 1, 3).pen.overline);
  EXPECT_EQ(SnapshotCellAt(s, 1, 4).pen.underline, 4);
  EXPECT_EQ(SnapshotCellAt(s, 1, 5).pen.underlineColour, Indexed(196));
  // The 5 inside 58;5;196 selects a palette colour and must not be read as blink.
  EXPECT_FALSE(SnapshotCellAt(s, 1, 5).pen.blink);
  const SnapshotPen& plain = SnapshotCellAt(s, 1, 6).pen;
  EXPECT_FALSE(plain.faint || plain.conceal || plain.overline || plain.underline || plain.blink);
  EXPECT_TRUE(plain.underlineColour.isDefault);
  EXPECT_EQ(SnapshotCellAt(s, 1, 7).pen.underline, 3);
  EXPECT_EQ(SnapshotCellAt(s, 1, 7).pen.underlineColour, Rgb(9, 8, 7));
  // The pen set for u is still in force after it, so the snapshot's own pen carries the same line
  // colour.
  EXPECT_EQ(s.pen.underlineColour, Rgb(9, 8, 7));  // the program's pen too

  // Scrolled up a row, inserted into, saved and restored.
  s = copy.Write("\x1b[0m\x1b[4;1H\n\n");
  EXPECT_TRUE(SnapshotCellAt(s, 1, 3).pen.faint == false);
  EXPECT_FALSE(SnapshotCellAt(s, 1, 1).count);
  // X with overline is written at column 1, then two blanks are inserted in front of it, so X and
  // its overline move to column 3 while the inserted blanks carry none.
  s = copy.Write("\x1b[1;1H\x1b[53mX\x1b[0m\x1b[1;1H\x1b[2@");
  EXPECT_TRUE(SnapshotCellAt(s, 1, 3).pen.overline);
  EXPECT_FALSE(SnapshotCellAt(s, 1, 1).pen.overline);
  // The escape is split into two literals because "\x1b7" would be read as one longer hex escape;
  // ESC 7 saves the faint pen, ESC 8 brings it back after the reset.
  s = copy.Write("\x1b[2m\x1b" "7\x1b[0m\x1b" "8Z");
  EXPECT_TRUE(s.pen.faint);
}

TEST(ShadowAttributes, TheAlternateScreenHasItsOwn) {
  Copy copy(3, 10);
  copy.Write("\x1b[53mmain\x1b[0m");
  // Switching with 1049 gives the alternate screen its own cells, so the overline written on the
  // main screen must not appear under "alt".
  ShadowSnapshot s = copy.Write("\x1b[?1049h\x1b[Halt");
  EXPECT_FALSE(SnapshotCellAt(s, 1, 1).pen.overline);
  // Returning to the main screen must bring back the main cells together with their kept overline.
  s = copy.Write("\x1b[?1049l");
  EXPECT_TRUE(SnapshotCellAt(s, 1, 1).pen.overline);
}

TEST(ShadowAttributes, TheRepaintGivesBackExactlyWhatWasDrawn) {
  Copy copy(2, 40);
  ShadowSnapshot drawn = copy.Write(
      "\x1b[2;3mfi\x1b[0;8mhid\x1b[0;53;9mover\x1b[0;4:5;58:2::1:2:3mdash\x1b[0;21;58;5;9mdbl\x1b[0;5;7mbr");
  std::string repaint;
  // Replaying the repaint into a fresh copy and comparing all 40 columns of row 1 checks both that
  // every kept part is emitted and that nothing extra is emitted on the blank columns.
  AppendRepaint(drawn, repaint, 1, 1, 1, 40);
  Copy again(2, 40);
  ShadowSnapshot back = again.Write(repaint);
  for (int column = 1; column <= 40; ++column)
    EXPECT_EQ(SnapshotCellAt(back, 1, column).pen, SnapshotCellAt(drawn, 1, column).pen) << "column " << column;
}

}  // namespace
