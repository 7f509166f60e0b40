// Taking the word at the cursor from the screen line.
#include <gtest/gtest.h>

#include "popup_driver.h"

namespace {

TEST(WordAtCursor, TakesTheWordHoldingTheCursorOrEndingLeftOfIt) {
  const std::string fox = "The quick brown fox";
  const std::string edge = std::string(75, ' ') + "zebra";  // columns 76-80
  struct {
    std::string line;
    int column;
    std::string word;
  } cases[] = {
      {fox, 6, "QUICK"},    // on the u
      {fox, 10, "QUICK"},   // on the blank just behind it
      {fox, 11, "BROWN"},   // on the b, a blank to its left
      {fox, 5, "QUICK"},    // on the q
      {fox, 1, "THE"},      // a word starting in column 1
      {fox, 3, "THE"},
      {"a  b", 3, ""},      // on the second of two blanks
      {" word", 1, ""},     // column 1 on a blank
      {"a well-known fact", 5, "WELL-KNOWN"},
      {"I don't know", 4, "DON'T"},
      {"the fox, it", 8, "FOX"},  // on the comma
      {edge, 78, "ZEBRA"},
      {edge, 80, "ZEBRA"},
      {edge, 81, "ZEBRA"},        // a cursor just behind the last column
      {"HaPpY days", 3, "HAPPY"},
      {"caf\x82s", 2, "CAF"},     // é (130) ends a word
      {"caf\x82s", 6, "S"},
      {"x\xC4y", 2, "X"},         // a box character too
      {"1984 was", 3, ""},        // digits are no word characters
      {"", 1, ""},
      {"word", 0, ""},            // the cursor off the screen
  };
  for (const auto& c : cases) EXPECT_EQ(WordAtCursor(c.line, c.column), c.word) << c.line << " @" << c.column;
}

TEST(WordAtCursor, ARowWiderThanTheGridEndsAtItsOwnEnd) {
  std::string wide = std::string(110, ' ') + "synonym";  // columns 111-117
  EXPECT_EQ(WordAtCursor(wide, 118), "SYNONYM");
  EXPECT_EQ(WordAtCursor(wide, 113), "SYNONYM");
  EXPECT_EQ(WordAtCursor(wide, 119), "");
}

constexpr std::string_view kThesaurus = "quick: fast, rapid\nbrown: tan\n";

TEST(PopupCapture, TheWordAtTheCursorIsLookedUp) {
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({"", "", "The quick brown fox"}, 3, 10);
  driver.PopUp("\x1b");
  EXPECT_EQ(RowPart(driver.LastFrame(), 8, 14, 28), "quick__________");
  EXPECT_EQ(RowPart(driver.LastFrame(), 11, 15, 19), "fast ");
}

TEST(PopupCapture, NoWordAtTheCursorBringsUpThePrompt) {
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({"", "", "The  brown fox"}, 3, 5);
  driver.PopUp("brown\r\x1b");
  const TextScreen& prompt = driver.console.frames.at(0);
  EXPECT_EQ(RowPart(prompt, 12, 20, 44), "Enter Word to Search For:");
  EXPECT_EQ(RowPart(prompt, 14, 38, 52), "_______________");
  EXPECT_EQ(RowPart(driver.LastFrame(), 8, 14, 18), "brown");
}

TEST(PopupCapture, TheCursorRowIsReadWholeWhenTheHostGivesIt) {
  // The host of a terminal wider than the grid hands over the cursor's row.
  PopupDriver driver(kThesaurus);
  driver.ShowScreen({}, 3, 96);
  driver.console = ScriptedConsole{};
  driver.console.keys = {kEscKey};
  Console console = MakeScriptedConsole(driver.console);
  PopupEntry(driver.program, driver.screen, console, std::string(90, ' ') + "brown  ");
  EXPECT_EQ(RowPart(driver.LastFrame(), 8, 14, 18), "brown");
  EXPECT_EQ(driver.screen.cursorColumn, 96);
}

}  // namespace
