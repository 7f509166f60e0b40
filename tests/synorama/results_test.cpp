// The results window: the list with its marker and counter, its keys,
// paging, back track and the alternate word.
#include <gtest/gtest.h>

#include "popup_driver.h"
#include "screen/screen_picture.h"

namespace {

// The tests expect Entry's synonyms to read as a prefix plus a two-digit number, as tw01 to tw12.
// paga and pagb are neighbours for paging, and happy has ten synonyms, two more than the eight
// lines shown.
const std::string kThesaurus = Entry("none", 0, "") + Entry("five", 5, "fv") + Entry("ten", 10, "tn") +
                               Entry("twelve", 12, "tw") + Entry("twenty", 20, "ty") + Entry("many", 35, "mn") +
                               Entry("paga", 8, "zp") + Entry("pagb", 3, "zq") +
                               "happy: glad, joyful, cheerful, merry, content, pleased, blissful, jolly, upbeat, sunny\n";

struct Results : testing::Test {
  PopupDriver driver{kThesaurus};
  // A pop-up over `word` typed on row 1, the cursor just behind it.
  void PopUpOver(const std::string& word, std::string_view keys) {
    // The cursor sits just behind the word, which is where the pop-up takes its word from.
    driver.ShowScreen({word}, 1, static_cast<int>(word.size()) + 1);
    driver.PopUp(keys);
  }
  ListView Shown(std::size_t frame) const { return ReadList(driver.console.frames.at(frame)); }
};

TEST_F(Results, TheWindowAsDrawn) {
  // Two Downs put the marker on the third synonym, hence "( 3 of 10)" in the bottom edge.
  PopUpOver("happy", "\x1b[B\x1b[B\x1b");
  const TextScreen& frame = driver.LastFrame();
  EXPECT_EQ(Picture(frame, 5, 10, 21, 70),
            "┌───────────────────────────────────────────────────────────┐\n"
            "│                                                           │\n"
            "│                                     Synorama v3.0         │\n"
            "│   happy__________                                         │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│    glad                                                   │\n"
            "│    joyful                            ↑ ↓  Scroll Synonyms │\n"
            "│  » cheerful                           F   Find A Word     │\n"
            "│    merry                              B   Back Track      │\n"
            "│    content                          <Ret> Alternate Word  │\n"
            "│    pleased                            R   Replace Word    │\n"
            "│    blissful                           C   Copy Word       │\n"
            "│    jolly                             Esc  Quit            │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "└──────( 3 of 10)───────────────────────────────────────────┘");
  // Frame and interior in WindowColors, title, key help and list in their pairs.
  EXPECT_EQ(At(frame, 5, 10).attribute, kWindowAttribute);
  EXPECT_EQ(At(frame, 20, 60).attribute, kWindowAttribute);
  EXPECT_EQ(AttributePart(frame, 7, 44, 45), "1F 4E");
  EXPECT_EQ(AttributePart(frame, 7, 64, 65), "4E 1F");
  EXPECT_EQ(AttributePart(frame, 12, 47, 48), "1F 30");
  EXPECT_EQ(AttributePart(frame, 18, 68, 69), "30 1F");
  EXPECT_EQ(AttributePart(frame, 8, 13, 14), "1F 1E");  // head word in StatusColors
  EXPECT_EQ(AttributePart(frame, 13, 12, 15), "1F 1E 1F 1E");  // marker and line in StatusColors
  EXPECT_EQ(AttributePart(frame, 21, 16, 17), "1F 1E");
}

TEST_F(Results, LineKeysMoveTheMarkerAndTheWindow) {
  const std::string down = "\x1b[B", up = "\x1b[A", end = "\x1b[F";
  auto times = [](const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
  };
  struct {
    std::string word, keys;
    std::string firstLine;
    int lines, markerRow;
    std::string counter;
  } cases[] = {
      {"five", "", "fv01", 5, 11, "( 1 of  5)"},
      {"five", up, "fv01", 5, 15, "( 5 of  5)"},                // wraps to the last
      {"five", times(down, 5), "fv01", 5, 11, "( 1 of  5)"},    // and back to the first
      {"twelve", up, "tw01", 8, 11, "( 1 of 12)"},              // stays on the first
      {"twelve", end + down, "tw05", 8, 18, "(12 of 12)"},      // stays on the last
      {"twelve", times(down, 9), "tw05", 8, 16, "(10 of 12)"},
      {"twelve", times(down, 9) + end, "tw05", 8, 18, "(12 of 12)"},
      {"twelve", times(down, 5), "tw02", 8, 15, "( 6 of 12)"},  // the selected line stays fifth
      {"twenty", times(down, 9), "ty06", 8, 15, "(10 of 20)"},
      {"ten", times(down, 8), "tn03", 8, 17, "( 9 of 10)"},
      {"none", "", "", 0, 11, "( 1 of  0)"},
      {"none", up + down + end, "", 0, 11, "( 1 of  0)"},
      {"many", end, "mn23", 8, 18, "(30 of 30)"},                // at most 30 are listed
      {"twelve", "nnnn", "tw01", 8, 15, "( 5 of 12)"},           // lower case n is Down
      {"twelve", "nnnnu", "tw01", 8, 14, "( 4 of 12)"},
      {"twelve", "2222" "8", "tw01", 8, 14, "( 4 of 12)"},       // keypad digits
      {"twelve", "1", "tw05", 8, 18, "(12 of 12)"},
      {"twelve", "17", "tw01", 8, 11, "( 1 of 12)"},
      {"twelve", end + "\x1b[H", "tw01", 8, 11, "( 1 of 12)"},
      {"twelve", "xZ\x1b[15~", "tw01", 8, 11, "( 1 of 12)"},     // other keys are ignored
  };
  // Besides the arrows, n and u move Down and Up and keypad digits 2, 8, 1 and 7 act as Down, Up,
  // End and Home; an empty list keeps the marker on row 11 with the counter "( 1 of  0)".
  for (const auto& c : cases) {
    PopUpOver(c.word, c.keys + "\x1b");
    ListView view = ReadList(driver.LastFrame());
    SCOPED_TRACE(c.word + " " + c.keys);
    EXPECT_EQ(view.head, c.word);
    EXPECT_EQ(view.lines.empty() ? "" : view.lines.front(), c.firstLine);
    EXPECT_EQ(static_cast<int>(view.lines.size()), c.lines);
    EXPECT_EQ(view.markerRow, c.markerRow);
    EXPECT_EQ(view.counter, c.counter);
    EXPECT_EQ(driver.console.readsPastEnd, 0);
  }
}

TEST_F(Results, PagingShowsTheNeighboursAndClearsTheRest) {
  // PgDn moves to the next word, pagb, PgUp back to paga, and keypad 3 forward again. pagb fills
  // only three lines, so rows 14 to 18 left over from paga's eight must be blanked.
  PopUpOver("paga", "\x1b[6~\x1b[5~3\x1b");
  ListView paga = Shown(0), pagb = Shown(1), back = Shown(2), again = Shown(3);
  EXPECT_EQ(paga.lines.size(), 8u);
  EXPECT_EQ(pagb.head, "pagb");
  EXPECT_EQ(pagb.lines, (std::vector<std::string>{"zq01", "zq02", "zq03"}));
  EXPECT_EQ(pagb.counter, "( 1 of  3)");
  for (int row = 14; row <= 18; ++row) EXPECT_EQ(RowPart(driver.console.frames[1], row, 13, 44), std::string(32, ' '));
  EXPECT_EQ(back.head, "paga");
  EXPECT_EQ(again.head, "pagb");
}

TEST_F(Results, PagingStartsOnTheFirstLine) {
  PopUpOver("paga", "\x1b[B\x1b[B\x1b[6~\x1b");
  // Frame 3 follows the PgDn: the marker set two lines down on paga starts again on the first line
  // of pagb.
  EXPECT_EQ(Shown(3).markerRow, 11);
  EXPECT_EQ(Shown(3).counter, "( 1 of  3)");
}

TEST_F(Results, EnterLooksTheSynonymUpAndBackTrackReturns) {
  // joyful has no entry, so its list is empty; b, like B, returns to happy with the marker on the
  // first line, and B then goes forward to joyful again.
  PopUpOver("happy", "\x1b[B\rbB\x1b");
  EXPECT_EQ(Shown(2).head, "joyful");
  EXPECT_EQ(Shown(2).counter, "( 1 of  0)");
  EXPECT_EQ(Shown(3).head, "happy");       // lower-case b
  EXPECT_EQ(Shown(3).markerRow, 11);
  EXPECT_EQ(Shown(4).head, "joyful");      // and back again
}

TEST_F(Results, EnterWithAnEmptyListDoesNothing) {
  PopUpOver("none", "\r\x1b");
  // Enter on an empty list redraws an identical window: two frames, equal cell for cell.
  EXPECT_EQ(driver.console.frames.size(), 2u);
  EXPECT_EQ(driver.console.frames[1].cells, driver.console.frames[0].cells);
}

TEST_F(Results, BackTrackToAPlaceOutsideTheFileDoesNothing) {
  // Back track starts at 4128, far past this small database.
  PopUpOver("happy", "B\x1b");
  EXPECT_EQ(driver.console.frames[1].cells, driver.console.frames[0].cells);
}

TEST(BackTrack, TheFirstBackTrackGoesToTheStartPosition) {
  // Until a key sets it, back track goes to SortPosition 4128, stepping
  // forward over a deleted word there (no direction has been set yet).
  auto word = [](int n) {  // in alphabetical order of n
    // word(n) is "w" followed by three base-26 letters of n, so the words sort in the order of n:
    // word(10) is "waak", from 10/676 = 0, 10/26 = 0 and 10 % 26 = 10.
    std::string text = "w";
    for (int divisor = 26 * 26; divisor > 0; divisor /= 26) text += static_cast<char>('a' + n / divisor % 26);
    return text;
  };
  std::string thesaurus;
  for (int n = 1; n <= 4200; ++n) thesaurus += word(n) + ":\n";  // at SortPosition n + 2
  PopupDriver driver(thesaurus);
  driver.ShowScreen({word(10)}, 1, 5);
  driver.PopUp("B\x1b");
  // At SortPosition n + 2, word(4126) is the word at 4128.
  EXPECT_EQ(ReadList(driver.LastFrame()).head, word(4126));
  MarkDeleted(driver.dir, 4128);
  driver.program.lookup.backTrackPosition = 4128;
  driver.PopUp("B\x1b");
  // 4128 now holds a deleted word, so back track steps forward to word(4127) at 4129.
  EXPECT_EQ(ReadList(driver.LastFrame()).head, word(4127));
}

TEST_F(Results, KeysThatLeaveTheResults) {
  struct {
    KeyEvent key;
    bool prompt;
  } cases[] = {{CharacterKey('f'), true},  {CharacterKey('F'), true},  {CharacterKey('a'), true},
               {CharacterKey('A'), true},  {CharacterKey('q'), false}, {CharacterKey('Q'), false},
               {kEscKey, false}};
  for (const auto& c : cases) {
    driver.ShowScreen({"five"}, 1, 5);
    // f, F, a and A open an empty prompt with the head word row blanked; q, Q and Esc end the
    // pop-up at once.
    driver.PopUp({c.key, kEnterKey});
    SCOPED_TRACE(c.key.character);
    if (c.prompt) {
      ASSERT_EQ(driver.console.frames.size(), 2u);
      EXPECT_EQ(RowPart(driver.console.frames[1], 12, 20, 44), "Enter Word to Search For:");
      EXPECT_EQ(RowPart(driver.console.frames[1], 8, 14, 28), std::string(15, ' '));
    } else {
      EXPECT_EQ(driver.console.frames.size(), 1u);
      EXPECT_EQ(driver.console.keys.size(), 1u);  // the Enter was never read
    }
  }
}

}  // namespace
