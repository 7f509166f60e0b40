// The synonym list both programs draw: where the marker goes on Up and
// Down, and a drawing in each program's form from its data alone.
#include "common/synonym_window.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "screen/screen_picture.h"

namespace {

// Five lines, so that the selected one can stand fifth; the places are
// none of either program's.
constexpr SynonymWindow kFiveLines{
    .top = 1, .left = 12, .bottom = 8, .right = 42,
    .headRow = 1, .headColumn = 14, .headSuffix = ":",
    .firstRow = 3, .height = 5, .markerTop = 2, .markerBottom = 8,
    .counterRow = 9, .counterColumn = 15, .counterMargin = " ", .lowerCase = true,
};

void Fill(SynonymSlot& slot, std::string_view text) { std::copy(text.begin(), text.end(), slot.text.begin()); }

// HAPPY with `count` synonyms SYN1, SYN2, ...
LookupState Happy(int count) {
  LookupState lookup;
  Fill(lookup.list[0], "HAPPY");
  for (int i = 1; i <= count; ++i) Fill(lookup.list[static_cast<std::size_t>(i)], "SYN" + std::to_string(i));
  lookup.synonymCount = count;
  return lookup;
}

TEST(SynonymWindow, TheMarkerWrapsOnlyRoundAListShownWhole) {
  struct {
    int height, selected, count, above, below;
  } cases[] = {
      {8, 1, 5, 5, 2},    // wraps to the last
      {8, 5, 5, 4, 1},    // and to the first
      {8, 1, 8, 8, 2},    // a list as high as the window still wraps
      {8, 9, 9, 8, 9},    // one more line stops at the ends
      {8, 1, 12, 1, 2},
      {8, 12, 12, 11, 12},
      {5, 1, 6, 1, 2},    // the window's own height decides, not eight
      {5, 1, 5, 5, 2},
      {8, 1, 0, 0, 1},    // an empty list: 0 is drawn as 1
  };
  for (const auto& c : cases) {
    SynonymWindow window = kFiveLines;
    window.height = c.height;
    EXPECT_EQ(MarkAbove(window, c.selected, c.count), c.above) << c.height << " " << c.selected << " " << c.count;
    EXPECT_EQ(MarkBelow(window, c.selected, c.count), c.below) << c.height << " " << c.selected << " " << c.count;
  }
}

TEST(SynonymWindow, DrawsInEachProgramsFormFromItsData) {
  SynonymWindow asStored = kFiveLines;
  asStored.headSuffix = "";
  asStored.counterMargin = "";
  asStored.lowerCase = false;
  struct {
    const SynonymWindow& window;
    int selected, counterCells;
    const char* picture;
  } cases[] = {
      {kFiveLines, 7, 16,
       "...HAPPY:........................\n"
       ".. ..............................\n"
       ".. .syn3                       ..\n"
       ".. .syn4                       ..\n"
       ".. .syn5                       ..\n"
       ".. .syn6                       ..\n"
       "..».syn7                       ..\n"
       ".. ..............................\n"
       "....(  7 of  7 )    .............\n"},
      {asStored, 0, 0,
       "...HAPPY.........................\n"
       ".. ..............................\n"
       "..».SYN1                       ..\n"
       ".. .SYN2                       ..\n"
       ".. .SYN3                       ..\n"
       ".. .SYN4                       ..\n"
       ".. .SYN5                       ..\n"
       ".. ..............................\n"
       "....( 1 of  7)...................\n"},
  };
  const LookupState lookup = Happy(7);
  for (const auto& c : cases) {
    TextScreen screen = FilledScreen('.');
    int selected = c.selected, counterCells = c.counterCells;
    DrawSynonymList(screen, c.window, {.text = 0x1E, .window = 0x17, .counter = 0x70}, lookup, selected,
                    counterCells);
    EXPECT_EQ(Picture(screen, 1, 11, 9, 43) + "\n", c.picture);
    EXPECT_EQ(selected, std::max(c.selected, 1));
    EXPECT_EQ(counterCells, static_cast<int>(CounterText(c.window, selected, 7).size()));
    const int markerRow = c.selected == 0 ? 3 : 7;
    EXPECT_EQ(At(screen, 1, 14).attribute, 0x1E);          // the head
    EXPECT_EQ(At(screen, markerRow, 13).attribute, 0x1E);  // the marker
    EXPECT_EQ(At(screen, 3, 15).attribute, 0x1E);          // a synonym
    EXPECT_EQ(At(screen, 8, 13).attribute, 0x17);          // the blanked marker column
    EXPECT_EQ(At(screen, 9, 15).attribute, 0x70);          // the counter
  }
}

}  // namespace
