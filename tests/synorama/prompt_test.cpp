// The word entry prompt: its editing keys, what Enter hands on, and the
// editing mode that outlives prompts and pop-ups.
#include <gtest/gtest.h>

#include "popup_driver.h"
#include "screen/screen_picture.h"

namespace {

// Each test owns one driver, and program state such as insertMode carries over from one PopUp call
// to the next within a test, which is why the table-driven tests reset it per case.
struct Prompt : testing::Test {
  PopupDriver driver{"cat: feline\nhouse: home\n"};
  // A pop-up over blanks, so the prompt comes up at once.
  void PopUpAtPrompt(const std::vector<KeyEvent>& keys) {
    // One empty line with the cursor at row 1, column 40: with no word under the cursor the pop-up
    // starts on the prompt, and tests that end the pop-up expect the cursor handed back at that
    // same place.
    driver.ShowScreen({""}, 1, 40);
    driver.PopUp(keys);
  }
  void PopUpAtPrompt(std::string_view bytes) { PopUpAtPrompt(Keys(bytes)); }
};

// Joins key sequences for the case tables; the left operand is taken by value, so each + builds a
// new vector and the named sequences stay as they were.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Only Enter is pressed, so frame 0 is the prompt as first drawn; Picture cuts out rows 5 to 21
// and columns 10 to 70 of it.
TEST_F(Prompt, ThePromptAsDrawn) {
  PopUpAtPrompt("\r");
  const TextScreen& frame = driver.console.frames.at(0);
  EXPECT_EQ(Picture(frame, 5, 10, 21, 70),
            "┌───────────────────────────────────────────────────────────┐\n"
            "│                                                           │\n"
            "│                                     Synorama v3.0         │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│         Enter Word to Search For:                         │\n"
            "│                                                           │\n"
            "│                           _______________                 │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "│                                                           │\n"
            "└───────────────────────────────────────────────────────────┘");
  // Each pair straddles an edge: where the colour changes for the title on row 7, into the prompt
  // label on row 12, and into the field on row 14, whose first cell, column 38, matches the window
  // cell before it.
  EXPECT_EQ(AttributePart(frame, 7, 44, 45), "1F 4E");
  EXPECT_EQ(AttributePart(frame, 12, 19, 20), "1F 30");
  EXPECT_EQ(AttributePart(frame, 14, 37, 38), "1F 1F");
  EXPECT_EQ(frame.cursorRow, 14);
  EXPECT_EQ(frame.cursorColumn, 38);
  EXPECT_EQ(LookOfCursor(frame), CursorLook::kUnderline);
}

// The field spans columns 38 to 52 and the cursor column is 38 plus its position, so "cat" leaves
// it on 41 and fifteen letters put it on 53, one past the field. A full field refuses any further
// character with a bell, in overwrite mode too, so z at Home leaves the "a" in place; Up and Tab
// are taken as characters, not as editing keys.
TEST_F(Prompt, EditingKeys) {
  const auto home = Keys("\x1b[H"), end = Keys("\x1b[F"), left = Keys("\x1b[D"), right = Keys("\x1b[C");
  const auto ins = Keys("\x1b[2~"), del = Keys("\x1b[3~"), backspace = Keys("\x7f");
  const auto fifteen = Keys("abcdefghijklmno");
  struct {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string field;
    int cursorColumn;
    int bells;
  } cases[] = {
      {"typed", Keys("cat"), "cat____________", 41, 0},
      {"overwrite at Home", Keys("cat") + home + Keys("s"), "sat____________", 39, 0},
      {"insert at Home", ins + Keys("cat") + home + Keys("s"), "scat___________", 39, 0},
      {"Del", Keys("house") + left + left + left, "house__________", 40, 0},
      {"Del on the u", Keys("house") + left + left + left + del, "hose___________", 40, 0},
      {"Backspace", Keys("house") + left + left + left + backspace, "huse___________", 39, 0},
      {"insert u", ins + Keys("hose") + left + left + Keys("u"), "house__________", 41, 0},
      {"fifteen", fifteen, "abcdefghijklmno", 53, 0},
      {"sixteenth", fifteen + Keys("p"), "abcdefghijklmno", 53, 1},
      {"full field in overwrite", fifteen + home + Keys("z"), "abcdefghijklmno", 38, 1},
      {"full field in insert", ins + fifteen + home + Keys("z"), "abcdefghijklmno", 38, 1},
      {"End on a full field", fifteen + Keys("p") + end, "abcdefghijklmno", 52, 1},
      {"then Right", fifteen + Keys("p") + end + right, "abcdefghijklmno", 53, 1},
      {"End", Keys("cat") + home + end, "cat____________", 41, 0},
      {"Left stops at 1", Keys("ab") + left + left + left, "ab_____________", 38, 0},
      {"Right stops behind the text", Keys("ab") + right, "ab_____________", 40, 0},
      {"Del behind the text", Keys("ab") + del, "ab_____________", 40, 0},
      {"Backspace at 1", Keys("ab") + home + backspace, "ab_____________", 38, 0},
      {"Esc clears", Keys("cat") + std::vector<KeyEvent>{kEscKey}, "_______________", 38, 0},
      {"Up types 184", Keys("\x1b[A"), "╕______________", 39, 0},
      {"Tab types 9", Keys("\t"), "○______________", 39, 0},
      {"capitals stay", Keys("CaT"), "CaT____________", 41, 0},
  };
  for (const auto& c : cases) {
    // insertMode outlives pop-ups, so without this reset the Ins of one case would carry into the
    // next.
    driver.program.insertMode = false;
    // Esc empties the field and Enter on an empty field ends the pop-up, so each run finishes
    // before the next case starts.
    PopUpAtPrompt(c.keys + std::vector<KeyEvent>{kEscKey, kEnterKey});
    SCOPED_TRACE(c.name);
    // Frame 0 is the prompt before any key and each key adds one frame, so index keys.size() is
    // the frame after the case's last key, before the Esc.
    const TextScreen& frame = driver.console.frames.at(c.keys.size());
    EXPECT_EQ(RowPart(frame, 14, 38, 52), c.field);
    EXPECT_EQ(frame.cursorColumn, c.cursorColumn);
    // The bell count starts again with each pop-up: cases with no bell follow cases that rang one.
    EXPECT_EQ(driver.console.bells, c.bells);
  }
}

// Enter looks up the field lower-cased and cut at the first underscore, so "CaT" and "cat_dog"
// both show "cat"; an empty field, one starting with an underscore or one of only blanks ends the
// pop-up instead.
TEST_F(Prompt, EnterHandsTheWordOnOrEndsThePopup) {
  struct {
    std::vector<KeyEvent> keys;
    std::string head;  // "" when the pop-up ended at Enter
  } cases[] = {
      {Keys("cat\r"), "cat"},
      {Keys("CaT\r"), "cat"},
      {Keys("cat_dog\r"), "cat"},
      {Keys("\r"), ""},
      {Keys("_cat\r"), ""},
      {Keys("   \r"), ""},
      {Keys("cat") + std::vector<KeyEvent>{kEscKey, kEnterKey}, ""},
  };
  for (const auto& c : cases) {
    driver.program.insertMode = false;
    // The trailing Esc quits the results window; when Enter already ended the pop-up it is never
    // read and stays queued.
    PopUpAtPrompt(c.keys + std::vector<KeyEvent>{kEscKey});
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    if (c.head.empty()) {
      EXPECT_EQ(driver.console.keys.size(), 1u);  // the pop-up ended before the Esc
      EXPECT_EQ(driver.screen.cursorRow, 1);
      EXPECT_EQ(driver.screen.cursorColumn, 40);
    } else {
      EXPECT_EQ(ReadList(driver.LastFrame()).head, c.head);
      // The cursor is off during the results, at the place it will be given back.
      EXPECT_EQ(LookOfCursor(driver.LastFrame()), CursorLook::kHidden);
      EXPECT_EQ(driver.LastFrame().cursorColumn, 40);
    }
  }
}

// The typed "dog_x" is looked up as "dog", which the two-entry database lacks; the head word is
// then shown in capitals above a Not Found line.
TEST_F(Prompt, AWordNotInTheDatabaseShowsAsTyped) {
  PopUpAtPrompt("dog_x\r\x1b");
  EXPECT_EQ(RowPart(driver.LastFrame(), 8, 14, 16), "DOG");
  EXPECT_EQ(RowPart(driver.LastFrame(), 11, 16, 37), "       Not Found      ");
}

TEST_F(Prompt, InsertModeOutlivesPromptsAndPopups) {
  // Ins at one prompt, then a lookup and F for another prompt in the same pop-up.
  const std::vector<KeyEvent> leave{kEscKey, kEnterKey};
  const auto first = Keys("\x1b[2~cat\rFat\x1b[Hc");
  PopUpAtPrompt(first + leave);
  // Insert mode set at the first prompt still holds at the second one opened with F: Home then c
  // in front of "at" gives "cat", where overwrite would give "ct".
  EXPECT_EQ(RowPart(driver.console.frames.at(first.size()), 14, 38, 52), "cat____________");
  // The next pop-up still inserts.
  const auto second = Keys("at\x1b[Hs");
  PopUpAtPrompt(second + leave);
  EXPECT_EQ(RowPart(driver.console.frames.at(second.size()), 14, 38, 52), "sat____________");
  EXPECT_TRUE(driver.program.insertMode);
}

}  // namespace
