// The pop-up as a whole: what it gives back, its colours, its files, the
// NotFoundBox, and what carries over from one pop-up to the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "popup_driver.h"
#include "screen/screen_picture.h"

namespace {

constexpr std::string_view kThesaurus =
    "glad: happy, joyful\nhappy: glad, joyful, merry\njoyful: glad\nquick: fast\nzebra: stripes\n";

// The only cells a pop-up may change: rows 5 to 21, columns 5 to 75.
bool InsideSaveArea(int row, int column) { return row >= 5 && row <= 21 && column >= 5 && column <= 75; }

// Restoring must hold both after a results lookup and after a prompt path. The second pop-up also
// checks the current colour.
TEST(Popup, TwoPopupsInARowGiveBackTheSameScreenAndCursor) {
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({"", "", "", "", "", "", "Feeling happy today"}, 7, 14);
  const TextScreen before = driver.screen;
  driver.PopUp("\x1b[B\r\x1b");  // a lookup of a synonym, then Esc
  EXPECT_EQ(driver.screen.cells, before.cells);
  EXPECT_EQ(driver.screen.cursorRow, 7);
  EXPECT_EQ(driver.screen.cursorColumn, 14);
  EXPECT_EQ(driver.screen.cursorShape, before.cursorShape);
  driver.PopUp("fcat\r\x1b");  // the prompt, a word not found, Esc
  EXPECT_EQ(driver.screen.cells, before.cells);
  EXPECT_EQ(driver.screen.cursorRow, 7);
  EXPECT_EQ(driver.screen.cursorColumn, 14);
  EXPECT_EQ(driver.screen.cursorShape, before.cursorShape);
  EXPECT_EQ(driver.screen.currentColor, before.currentColor);
}

TEST(Popup, NothingOutsideTheSaveAreaIsEverTouched) {
  // A captured word of 80 hyphens is not found; the NotFoundBox shows what
  // fits inside the window and the lookup still uses the whole word.
  PopupDriver driver(kThesaurus);
  // The cursor rests in the row of 80 hyphens, which is wider than the window.
  driver.ShowScreen({"", "", std::string(80, '-')}, 3, 40);
  const TextScreen before = driver.screen;
  driver.PopUp("x\x1b");
  // One frame for the NotFoundBox before 'x', and one for the results before Esc.
  ASSERT_EQ(driver.console.frames.size(), 2u);
  const TextScreen& notFound = driver.console.frames[0];
  // Only 56 hyphens fit before the border, although the word looked up is all 80.
  EXPECT_EQ(RowPart(notFound, 8, 13, 70), " " + std::string(56, '-') + "│");
  for (const TextScreen& frame : driver.console.frames)
    for (int row = 1; row <= kRows; ++row)
      for (int column = 1; column <= kColumns; ++column)
        if (!InsideSaveArea(row, column)) {
          ASSERT_EQ(At(frame, row, column), At(before, row, column)) << row << "," << column;
        }
  EXPECT_EQ(driver.screen.cells, before.cells);
}

TEST(Popup, TheCursorIsVisibleAfterAPopupOverAHiddenOne) {
  PopupDriver driver(kThesaurus);
  // After the pop-up the saved shape comes back without the 0x2000 bit, so the cursor shows.
  driver.ShowScreen({"happy"}, 1, 6, 0x2607);
  driver.PopUp("\x1b");
  EXPECT_EQ(driver.screen.cursorShape, 0x0607);
  EXPECT_EQ(LookOfCursor(driver.LastFrame()), CursorLook::kHidden);  // and hidden while popped up
}

TEST(Popup, NoColourDrawsEverythingGreyOnBlack) {
  PopupDriver driver(kThesaurus, "/nc");
  auto everyCellGrey = [](const TextScreen& frame) {
    for (int row = 5; row <= 21; ++row)
      for (int column = 10; column <= 70; ++column)
        if (At(frame, row, column).attribute != 0x07) return false;
    return true;
  };
  driver.ShowScreen({"happy"}, 1, 6);
  // Four keys mean four frames, and each must be grey on black across the whole window.
  driver.PopUp("\x1b[B\x1b[6~f\r");  // results, paging, prompt
  ASSERT_EQ(driver.console.frames.size(), 4u);
  for (const TextScreen& frame : driver.console.frames) EXPECT_TRUE(everyCellGrey(frame));
  driver.ShowScreen({"unknown"}, 1, 8);
  driver.PopUp("q");
  EXPECT_TRUE(everyCellGrey(driver.LastFrame()));
  EXPECT_EQ(RowPart(driver.LastFrame(), 11, 16, 37), "       Not Found      ");
}

TEST(Popup, TheNotFoundBox) {
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({"hoppy"}, 1, 6);
  driver.PopUp("q");
  EXPECT_EQ(Picture(driver.LastFrame(), 8, 11, 18, 44),
            "   HOPPY__________                \n"
            "                                  \n"
            "                                  \n"
            "            Not Found             \n"
            "              Sorry.              \n"
            "                                  \n"
            "                                  \n"
            "     F to Find Another Word       \n"
            "      C to Continue anyway        \n"
            "     or Q (or ESC) to Quit        \n"
            "                                  ");
  // Two adjacent cells on the same row are drawn with the window pair and the status pair.
  EXPECT_EQ(AttributePart(driver.LastFrame(), 11, 15, 16), "1F 1E");
}

TEST(Popup, NotFoundBoxKeys) {
  struct {
    KeyEvent key;
    // The struct is unnamed, so the enumerators are reached through the array, as in cases->kQuit.
    enum { kQuit, kPrompt, kContinue } outcome;
  } cases[] = {
      {CharacterKey('q'), cases->kQuit},     {CharacterKey('Q'), cases->kQuit},
      {kEscKey, cases->kQuit},               {CharacterKey('F'), cases->kPrompt},
      {CharacterKey('f'), cases->kPrompt},   {CharacterKey('c'), cases->kContinue},
      {CharacterKey('x'), cases->kContinue}, {kLeftKey, cases->kContinue},
      {kEnterKey, cases->kContinue},
  };
  PopupDriver driver(kThesaurus);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    driver.ShowScreen({"hoppy"}, 1, 6);
    // The trailing Enter and Esc end the prompt and continue paths. A quitting key ends the pop-up
    // at the first frame.
    driver.PopUp({c.key, kEnterKey, kEscKey});
    if (c.outcome == c.kQuit) {
      EXPECT_EQ(driver.console.frames.size(), 1u);
      continue;
    }
    ASSERT_GE(driver.console.frames.size(), 2u);
    const TextScreen& next = driver.console.frames[1];
    if (c.outcome == c.kPrompt) {
      EXPECT_EQ(RowPart(next, 12, 20, 44), "Enter Word to Search For:");
    } else {
      // The word the search ended on: the greatest one below HOPPY.
      ListView view = ReadList(next);
      EXPECT_EQ(view.head, "happy");
      EXPECT_EQ(view.lines, (std::vector<std::string>{"glad", "joyful", "merry"}));
      // Rows below the three synonyms stay blank.
      for (int row : {15, 16, 17}) EXPECT_EQ(RowPart(next, row, 13, 44), std::string(32, ' '));
    }
  }
}

TEST(Popup, TheDatabaseIsOpenOnlyWhilePoppedUpAndReadAfresh) {
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({"lively"}, 1, 7);
  driver.PopUp("q");
  EXPECT_EQ(RowPart(driver.LastFrame(), 11, 16, 37), "       Not Found      ");
  // Each of the three files is closed once the pop-up has ended.
  EXPECT_FALSE(IsOpen(driver.program.database.sortOrder));
  EXPECT_FALSE(IsOpen(driver.program.database.entryFile));
  EXPECT_FALSE(IsOpen(driver.program.database.wordIndex));
  // The editor adds the word between two pop-ups: the next one finds it.
  BuildFixture(driver.dir, std::string(kThesaurus) + "lively: quick\n");
  driver.PopUp("\x1b");
  EXPECT_EQ(ReadList(driver.LastFrame()).head, "lively");
  EXPECT_EQ(ReadList(driver.LastFrame()).lines, std::vector<std::string>{"quick"});
}

TEST(Popup, AMissingDatabaseIsCreatedEmptyAndFindsNothing) {
  PopupDriver driver(kThesaurus);
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"}) std::filesystem::remove(driver.dir / name);
  driver.ShowScreen({"happy"}, 1, 6);
  // Every key path is exercised on the empty database that the pop-up creates.
  driver.PopUp("c\x1b[B\x1b[6~\x1b[5~B\r\x1b");
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    EXPECT_TRUE(std::filesystem::exists(driver.dir / name)) << name;
  ListView view = ReadList(driver.LastFrame());
  EXPECT_EQ(view.head, "");
  // An empty database still shows position 1 with a count of 0.
  EXPECT_EQ(view.counter, "( 1 of  0)");
  // Zero means the keys themselves ended the pop-up, not an exhausted script.
  EXPECT_EQ(driver.console.readsPastEnd, 0);
}

TEST(Popup, LookupStateCarriesOverToTheNextPopup) {
  PopupDriver driver(kThesaurus);
  // First pop-up: happy, then its synonym joyful (back track remembers happy).
  driver.ShowScreen({"happy"}, 1, 6);
  driver.PopUp("\x1b[B\r\x1b");
  EXPECT_EQ(ReadList(driver.LastFrame()).head, "joyful");
  // Second pop-up over another word: B goes back to where the first left off.
  driver.ShowScreen({"quick"}, 1, 6);
  driver.PopUp("B\x1b");
  // The first frame shows the new word. B then returns to the word the previous pop-up started
  // from.
  EXPECT_EQ(ReadList(driver.console.frames.at(0)).head, "quick");
  EXPECT_EQ(ReadList(driver.console.frames.at(1)).head, "happy");
  EXPECT_TRUE(driver.program.foundFlag);
  // Happy's three synonyms are back in the lookup state once the pop-up ends.
  EXPECT_EQ(driver.program.lookup.synonymCount, 3);
  EXPECT_EQ(SlotText(driver.program.lookup.list[0]), "happy");
}

TEST(Popup, ColoursComeFromTheConfiguration) {
  // A title pair of one colour takes the key help's; the window attribute
  // may carry blink through a foreground above 15.
  ConfigRecord config = TestColors();
  // A pair with equal foreground and background makes the title fall back to the key help's 0x30.
  config.titleColors = {3, 3};
  // A foreground of 20 gives 0x80 | 4, which is 0x84.
  config.windowColors = {20, 0};  // red, blinking, on black
  PopupDriver driver(kThesaurus, "", config);
  driver.ShowScreen({"happy"}, 1, 6);
  driver.PopUp("\x1b");
  EXPECT_EQ(AttributePart(driver.LastFrame(), 7, 44, 45), "84 30");
  EXPECT_EQ(At(driver.LastFrame(), 5, 10).attribute, 0x84);
}

TEST(Popup, NoPopupWithoutTheScreenSaveBuffer) {
  PopupDriver driver(kThesaurus);
  // Without the save buffer, no frame is shown and the screen is left as it was.
  driver.program.screenSaveBuffer.reset();
  driver.ShowScreen({"happy"}, 1, 6);
  const TextScreen before = driver.screen;
  driver.PopUp("\x1b");
  EXPECT_TRUE(driver.console.frames.empty());
  EXPECT_EQ(driver.screen.cells, before.cells);
}

}  // namespace
