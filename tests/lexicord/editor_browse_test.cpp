// The editor screen and its browsing keys on the in-memory grid, with
// scripted keys: layout, colours, the marker and window rules, paging,
// back track, lookups of a listed synonym, and the way out. Browsing never
// writes: every case also checks the files byte for byte.
#include <gtest/gtest.h>

#include "lexicord/editor_session.h"

namespace {

constexpr std::string_view kThesaurus =
    "happy: glad, joyful, cheerful, merry, content\n"
    "big: large, huge, vast, great, giant, immense, massive, enormous, bulky, ample, hefty, roomy\n"
    "lonely:\n";

// Rows 10 to 21 and 23 of the list area, columns 11 to 55, each without
// its trailing blanks: the head line, the marker column, the synonyms and
// the counter as the user sees them.
std::string ListPicture(const TextScreen& screen) {
  std::string picture;
  for (int row : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23}) {
    std::string line = Cells(screen, row, 11, 45);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    picture += line + "\n";
  }
  return picture;
}

struct Browse : testing::Test {
  EditorSession session{kThesaurus};
  DatabaseFiles before = ReadDatabaseFiles(session.dir);
  void TearDown() override { EXPECT_EQ(ReadDatabaseFiles(session.dir), before) << "browsing wrote to the files"; }
};

TEST_F(Browse, StartShowsTitleAndFindPromptThenTheWordWithItsKeyHelp) {
  session.Run("happy\r");
  const TextScreen& start = session.After(0);
  EXPECT_EQ(Cells(start, 5, 56, 18), "   Lexicord V5.0  ");
  EXPECT_TRUE(AllAttribute(start, 5, 56, 18, kTitleAttribute));
  EXPECT_EQ(Cells(start, 12, 20, 25), "Enter Word to Search For:");
  EXPECT_TRUE(AllAttribute(start, 12, 20, 25, kKeyHelpAttribute));
  EXPECT_EQ(Cells(start, 14, 38, 16), "_______________ ");
  EXPECT_TRUE(AllAttribute(start, 14, 38, 15, kWindowAttribute));
  EXPECT_TRUE(AllAttribute(start, 5, 11, 45, kWindowAttribute)) << "the dialog area is cleared in WindowColors";
  EXPECT_TRUE(AllAttribute(start, 24, 11, 45, kWindowAttribute));
  for (int row = 12; row <= 21; ++row) EXPECT_EQ(Cells(start, row, 56, 25), std::string(25, ' ')) << row;

  const TextScreen& shown = session.Shown();
  EXPECT_EQ(ListPicture(shown),
            "HAPPY:\n"
            "\n"
            "  » glad\n"
            "    joyful\n"
            "    cheerful\n"
            "    merry\n"
            "    content\n"
            "\n\n\n\n\n"
            "    (  1 of  5 )\n");
  EXPECT_TRUE(AllAttribute(shown, 10, 11, 6, kStatusAttribute));
  EXPECT_TRUE(AllAttribute(shown, 12, 13, 1, kStatusAttribute));
  EXPECT_TRUE(AllAttribute(shown, 12, 15, 27, kStatusAttribute)) << "each line is its 27-character slot";
  EXPECT_TRUE(AllAttribute(shown, 13, 13, 1, kWindowAttribute));
  EXPECT_TRUE(AllAttribute(shown, 23, 15, 12, kWindowAttribute));
  const char* panel[] = {"↑  ↓ Synonym Up/Dn   ", "PgUp Word Up       ", "PgDn Word Down     ",
                         " F   Find a word   ",   " A   Add a Synonym ", " D   Delete Synonym",
                         "INS  Add a New Word",   "DEL  Delete Entry  ", " B   Back Track    ",
                         "ESC  Quit"};
  for (int i = 0; i < 10; ++i) {
    int length = i == 0 ? 21 : i == 9 ? 9 : 19;
    EXPECT_EQ(Cells(shown, 12 + i, 56, length), panel[i]) << "row " << 12 + i;
    EXPECT_TRUE(AllAttribute(shown, 12 + i, 56, length, kKeyHelpAttribute)) << "row " << 12 + i;
  }
  EXPECT_EQ(Cells(shown, 5, 56, 18), "   Lexicord V5.0  ");
  EXPECT_EQ(LookOfCursor(shown), CursorLook::kHidden) << "the key loop waits with the cursor off the screen";
}

TEST_F(Browse, QuitKeysAndAnEmptyFindEndWithAClearedScreen) {
  struct {
    const char* keys;
    const char* tail;
    std::uint16_t shape;
  } cases[] = {
      {"\x1b", "", 0x0607},          // Esc with nothing typed at the first prompt
      {"   \r", "", 0x0607},         // blanks only are an empty word
      {"happy\rq", "", 0x0607},
      {"happy\rQ", "", 0x0607},
      {"happy\r\x1b", "", 0x0607},
      {"happy\rf\r", "", 0x0607},    // an empty Find later ends it too
      {"happy\rq", "/NC", 0x0C0D},   // no colour: the monochrome cursor is left behind
      {"happy\rq", "/nc", 0x0C0D},
      {"happy\rq", "/Nc", 0x0607},
  };
  for (const auto& c : cases) {
    EditorSession run{kThesaurus};
    run.Run(c.keys, c.tail);
    EXPECT_EQ(run.status, 0) << c.keys;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(run.screen, row), "") << c.keys << " row " << row;
    EXPECT_TRUE(AllAttribute(run.screen, 1, 1, 80 * 25, 0x07)) << c.keys;
    EXPECT_EQ(run.screen.cursorShape, c.shape) << c.keys << " " << c.tail;
    EXPECT_EQ(LookOfShape(run.screen.cursorShape), CursorLook::kUnderline) << c.keys;
    EXPECT_FALSE(IsOpen(run.program.database.entryFile)) << "files closed";
    EXPECT_EQ(run.script.keys.size(), 0u) << c.keys;
    EXPECT_EQ(run.script.readsPastEnd, 0) << c.keys << ": ended at its own key, not at the end of input";
  }
}

// The marker and window rules: with up to 8 synonyms the marker wraps,
// with more it stops at the ends; the marked line is the fifth where it
// can be; Home and End; the digits of the main keyboard and the letters.
TEST_F(Browse, MarkerMovesWrapsAndStops) {
  struct {
    const char* keys;  // typed after the Find of the word
    const char* word;
    const char* counter;
    int markerRow;
    const char* firstLine;
  } cases[] = {
      {"", "happy", "(  1 of  5 )", 12, "glad"},
      {"\x1b[A", "happy", "(  5 of  5 )", 16, "glad"},               // Up from the first wraps
      {"\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B", "happy", "(  1 of  5 )", 12, "glad"},  // Down from the fifth wraps
      {"8", "happy", "(  5 of  5 )", 16, "glad"},                   // main-keyboard 8 is Up
      {"\x1bOx", "happy", "(  5 of  5 )", 16, "glad"},              // keypad 8 (application keypad)
      {"u", "happy", "(  5 of  5 )", 16, "glad"},
      {"U", "happy", "(  5 of  5 )", 16, "glad"},
      {"\x1bu", "happy", "(  5 of  5 )", 16, "glad"},               // Alt+U: only the scan code counts
      {"22", "happy", "(  3 of  5 )", 14, "glad"},
      {"nN", "happy", "(  3 of  5 )", 14, "glad"},
      {"\x0e", "happy", "(  2 of  5 )", 13, "glad"},               // Ctrl+N
      {"1", "happy", "(  5 of  5 )", 16, "glad"},
      {"\x1b[F", "happy", "(  5 of  5 )", 16, "glad"},
      {"\x1b[F\x1b[H", "happy", "(  1 of  5 )", 12, "glad"},
      {"17", "happy", "(  1 of  5 )", 12, "glad"},
      {"\x1b[A", "big", "(  1 of 12 )", 12, "large"},                // Up from the first stays
      {"\x1b[F\x1b[B", "big", "( 12 of 12 )", 19, "giant"},          // Down from the last stays
      {"222222222", "big", "( 10 of 12 )", 17, "giant"},             // lines 5-12, marker on the sixth
      {"22222", "big", "(  6 of 12 )", 16, "huge"},                  // the marked line is the fifth
      {"\x1b[F", "big", "( 12 of 12 )", 19, "giant"},
      {"\x1b[F\x1b[H", "big", "(  1 of 12 )", 12, "large"},
      {"\x1b[F8888888", "big", "(  5 of 12 )", 16, "large"},
      {"", "lonely", "(  1 of  0 )", 12, ""},                        // no synonyms: marker on row 12
      {"\x1b[A\x1b[B\x1b[F\x1b[H", "lonely", "(  1 of  0 )", 12, ""},
  };
  for (const auto& c : cases) {
    EditorSession run{kThesaurus};
    run.Run(std::string(c.word) + "\r" + c.keys);
    const TextScreen& shown = run.Shown();
    std::string label = std::string(c.word) + " " + c.keys;
    EXPECT_EQ(Cells(shown, 23, 15, 12), c.counter) << label;
    for (int row = 12; row <= 21; ++row)
      EXPECT_EQ(Cells(shown, row, 13, 1), row == c.markerRow ? "»" : " ") << label << " row " << row;
    std::string first = Cells(shown, 12, 15, 27);
    EXPECT_EQ(first.substr(0, first.find(' ')), c.firstLine) << label;
  }
}

TEST_F(Browse, TheWindowFollowsTheMarkerThroughTwelveSynonyms) {
  session.Run("big\r222222222");
  EXPECT_EQ(ListPicture(session.Shown()),
            "BIG:\n"
            "\n"
            "    giant\n"
            "    immense\n"
            "    massive\n"
            "    enormous\n"
            "    bulky\n"
            "  » ample\n"
            "    hefty\n"
            "    roomy\n"
            "\n\n"
            "    ( 10 of 12 )\n");
}

TEST_F(Browse, PagingAndBackTrack) {
  struct {
    const char* keys;
    const char* head;
  } cases[] = {
      {"\x1b[6~", "HEFTY:"},              // PgDn
      {"3", "HEFTY:"},
      {"\x1b[5~", "GREAT:"},              // PgUp
      {"9", "GREAT:"},
      {"\x1b[6~\x1b[6~b", "HEFTY:"},      // B goes back to where the last page started
      {"\x1b[6~b", "HAPPY:"},
      {"\x1b[6~bB", "HEFTY:"},            // and twice returns
      {"\x1b[6~\x1b[B\x1b[B", "HEFTY:"},  // paging marks the first synonym
      {"\x1b[B\x1b[B\r", "CHEERFUL:"},    // Enter looks the marked synonym up
      {"\x1bOk", "GLAD:"},                // keypad +
      {"\x1b[B\rb", "HAPPY:"},            // and B returns from it
  };
  for (const auto& c : cases) {
    EditorSession run{kThesaurus};
    run.Run(std::string("happy\r") + c.keys);
    EXPECT_EQ(Row(run.Shown(), 10).substr(10), c.head) << c.keys;
    EXPECT_EQ(Cells(run.Shown(), 23, 15, 4), "(  1") << c.keys;
  }
}

TEST_F(Browse, PagingWrapsAroundTheDictionary) {
  session.Run("vast\r\x1b[6~");
  EXPECT_EQ(Row(session.Shown(), 10).substr(10), "AMPLE:");
  EditorSession back{kThesaurus};
  back.Run("ample\r\x1b[5~");
  // Paging runs from position 3 to SortCount - 3: the last word is reached only by a search.
  EXPECT_EQ(Row(back.Shown(), 10).substr(10), "ROOMY:");
}

TEST_F(Browse, KeysThatDoNothing) {
  // B before any paging or lookup, Enter with an empty list, keys not in
  // the table: the screen stays as it was.
  struct {
    const char* word;
    const char* keys;
  } cases[] = {
      {"happy", "b"}, {"happy", "B"}, {"lonely", "\r"}, {"lonely", "\x1bOk"}, {"happy", "xz5\x1b[24~\t"},
  };
  for (const auto& c : cases) {
    EditorSession run{kThesaurus};
    std::string find = std::string(c.word) + "\r";
    run.Run(find + c.keys);
    EXPECT_TRUE(SameScreen(run.Shown(), run.After(find.size()))) << c.word << " " << c.keys;
  }
}

TEST_F(Browse, FindShowsTheWordBelowWhenNotFoundAndEscTakesTheTypedWord) {
  struct {
    const char* keys;
    const char* head;
  } cases[] = {
      {"happy\r", "HAPPY:"},
      {"HaPpY\r", "HAPPY:"},
      {"glad\x1b", "GLAD:"},        // Esc takes the typed word like Enter
      {"gladness\r", "GLAD:"},      // not found: the greatest word below it
      {"hap\r", "GREAT:"},
      {"zzz\r", "VAST:"},
      {"happy\rfbig\r", "BIG:"},    // F again
      {"happy\rFbig\r", "BIG:"},
      {"happy\r\x1b" "fbig\r", "BIG:"},
  };
  for (const auto& c : cases) {
    EditorSession run{kThesaurus};
    run.Run(c.keys);
    EXPECT_EQ(Row(run.Shown(), 10).substr(10), c.head) << c.keys;
  }
}

}  // namespace

namespace {

// The window rules for every list the editor can hold (up to 127): the
// marked synonym is always on screen, the window never runs past the end
// of the list, and the marked one is the fifth line wherever it can be.
TEST(ListWindow, HoldsForEveryCountAndSelection) {
  for (int count = 0; count <= 127; ++count) {
    for (int selected = 1; selected <= std::max(count, 1); ++selected) {
      int first = FirstListed(kEditorList, selected, count);
      int lines = std::min(8, count);
      EXPECT_GE(first, 1) << count << " " << selected;
      if (count == 0) continue;
      EXPECT_LE(first + lines - 1, count) << count << " " << selected;
      EXPECT_GE(selected, first) << count << " " << selected;
      EXPECT_LE(selected, first + lines - 1) << count << " " << selected;
      if (selected >= 5 && selected <= count - 3) {
        EXPECT_EQ(selected - first, 4) << count << " " << selected;
      }
    }
  }
}

TEST(ListWindow, CounterLine) {
  EXPECT_EQ(CounterText(kEditorList, 1, 0), "(  1 of  0 )");
  EXPECT_EQ(CounterText(kEditorList, 2, 3), "(  2 of  3 )");
  EXPECT_EQ(CounterText(kEditorList, 10, 12), "( 10 of 12 )");
  EXPECT_EQ(CounterText(kEditorList, 100, 127), "( 100 of 127 )");
}

// A word with 127 synonyms, the most an entry can hold: the counter reaches
// three digits and a shorter counter leaves nothing of a longer one behind.
TEST(ListWindow, HundredAndTwentySevenSynonyms) {
  std::string line = "m:";  // a one-letter word leaves room for 127 links
  for (int i = 1; i <= 127; ++i) line += (i > 1 ? ", s" : " s") + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
  EditorSession session{line + "\n"};
  DatabaseFiles before = ReadDatabaseFiles(session.dir);
  session.Run("m\r\x1b[F\x1b[A\x1b[H\x1b[F");
  std::size_t found = 2;
  const TextScreen& atEnd = session.After(found + 1);
  EXPECT_EQ(Cells(atEnd, 23, 15, 15), "( 127 of 127 ) ");
  EXPECT_EQ(Cells(atEnd, 19, 13, 6), "» s127");
  EXPECT_EQ(Cells(atEnd, 12, 15, 4), "s120");
  const TextScreen& above = session.After(found + 2);
  EXPECT_EQ(Cells(above, 23, 15, 15), "( 126 of 127 ) ");
  EXPECT_EQ(Cells(above, 18, 13, 6), "» s126");
  const TextScreen& home = session.After(found + 3);
  EXPECT_EQ(Cells(home, 23, 15, 15), "(  1 of 127 )  ");
  EXPECT_TRUE(AllAttribute(home, 23, 15, 14, kWindowAttribute));
  EXPECT_EQ(Cells(home, 12, 13, 6), "» s001");
  EXPECT_EQ(Cells(home, 19, 15, 4), "s008");
  EXPECT_EQ(Cells(session.Shown(), 23, 15, 15), "( 127 of 127 ) ");
  EXPECT_EQ(ReadDatabaseFiles(session.dir), before);
}

}  // namespace

namespace {

// A synonym longer than its 27-character slot is looked up by its whole
// text: the slot text alone would land on a shorter word it begins with.
TEST(LookUpMarked, FindsASynonymLongerThanItsSlot) {
  EditorSession session{"long: abcdefghijklmnopqrstuvwxyzabc\n"
                        "abcdefghijklmnopqrstuvwxyzabc: zebra\n"
                        "abcdefghijklmnopqrstuvwxyza: yak\n"};
  session.Run("long\r\r");
  EXPECT_EQ(Cells(session.Shown(), 12, 15, 5), "zebra");
}

}  // namespace
