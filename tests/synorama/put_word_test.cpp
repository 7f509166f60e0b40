// R and C in the results window: the marked synonym goes to the resident
// layer with the word the pop-up was opened on, whatever was looked up since.
#include <gtest/gtest.h>

#include "popup_driver.h"

// gtest uses this PrintTo to show a WordUse in failure messages; it sits outside the anonymous
// namespace so argument-dependent lookup can find it.
void PrintTo(const ScriptedConsole::WordUse& use, std::ostream* out) {
  *out << (use.replace ? "replace " : "copy ") << '"' << use.word << "\" right " << use.right << " by \"" << use.synonym
       << '"';
}

namespace {

using WordUse = ScriptedConsole::WordUse;

// Strips trailing blanks only; synonyms may reach the console padded, and an empty or all-blank
// string comes back empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct PutWord : testing::Test {
  PopupDriver driver{"happy: glad, joyful\nglad: cheerful\nnone:\n"};
  // The words and synonyms the layer was handed, synonyms trimmed.
  std::vector<WordUse> Uses() const {
    std::vector<WordUse> uses = driver.console.wordUses;
    for (WordUse& use : uses) use.synonym = Trimmed(use.synonym);
    return uses;
  }
};

// Here "right" counts the word's letters from the cursor to the word's end: "happy" on columns 6
// to 10 gives 0 with the cursor on 11 and 5 with it on the H at 6, and "HAPPY" on 1 to 5 gives 3
// with the cursor on 3. The word is handed over as it stands on screen, whatever was looked up
// since, and empty when the pop-up opened on blanks.
TEST_F(PutWord, ReplaceHandsOverTheOpeningWordAndEnds) {
  struct {
    const char* name;
    std::string line;
    int column;       // the cursor
    std::string keys;
    WordUse use;
  } cases[] = {
      {"cursor behind the word", "I am happy", 11, "r", {true, "happy", 0, "glad"}},
      {"cursor on its first letter", "I am Happy today", 6, "R", {true, "Happy", 5, "glad"}},
      {"cursor inside it", "HAPPY", 3, "R", {true, "HAPPY", 3, "glad"}},
      {"the marked synonym", "happy", 6, "\x1b[BR", {true, "happy", 0, "joyful"}},
      {"after Enter", "happy", 6, "\rR", {true, "happy", 0, "cheerful"}},
      {"after paging", "happy", 6, "\x1b[6~\x1b[6~\x1b[5~\x1b[5~R", {true, "happy", 0, "glad"}},
      {"after Enter and back track", "happy", 6, "\rbR", {true, "happy", 0, "glad"}},
      {"after the prompt", "happy", 6, "fglad\rR", {true, "happy", 0, "cheerful"}},
      {"opened on no word", "  ", 2, "happy\rR", {true, "", 0, "glad"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver.ShowScreen({c.line}, 1, c.column);
    driver.PopUp(c.keys + "X");
    EXPECT_EQ(Uses(), std::vector<WordUse>{c.use});
    EXPECT_EQ(driver.console.keys.size(), 1u) << "R ends the pop-up: X is left for the program";
  }
}

TEST_F(PutWord, CopyHandsOverTheWordAndTheWindowStays) {
  driver.ShowScreen({"Happy"}, 1, 6);
  driver.PopUp("c\x1b[BC\x1b");
  // Both c and C copy, and four frames means the first window plus one per key before Esc, so
  // nothing closed it.
  EXPECT_EQ(Uses(), (std::vector<WordUse>{{false, "Happy", 0, "glad"}, {false, "Happy", 0, "joyful"}}));
  EXPECT_EQ(driver.console.frames.size(), 4u);
  EXPECT_EQ(ReadList(driver.LastFrame()).counter, "( 2 of  2)");
}

TEST_F(PutWord, AnEmptyListHasNothingToPut) {
  driver.ShowScreen({"none"}, 1, 5);
  // With no synonyms neither key hands anything over or closes the window: three frames, the first
  // and one for each key.
  driver.PopUp("RC\x1b");
  EXPECT_TRUE(Uses().empty());
  EXPECT_EQ(driver.console.frames.size(), 3u) << "the window stays";
}

}  // namespace
