// The bytes that replace a word in the program, and the clipboard copy.
#include "resident/word_replacement.h"

#include <gtest/gtest.h>

#include "resident/clipboard_copy.h"
#include "resident/output_tracker.h"

using namespace std::string_literals;

namespace {

// The plain cases expect CSI cursor keys, DEL as the erase key and no paste brackets from a
// default ProgramKeys; each other constant changes just one of its fields.
const ProgramKeys kPlain{};
const ProgramKeys kApplication{.applicationCursor = true};
const ProgramKeys kPaste{.bracketedPaste = true};
const ProgramKeys kBackspace{.erase = '\b'};

// Repeats the bytes n times, so Times(3, "ab") is "ababab" and an n of zero or less gives an empty
// string.
std::string Times(int n, std::string_view bytes) {
  std::string out;
  for (int i = 0; i < n; ++i) out += bytes;
  return out;
}

// Each case gives the word at the cursor, the synonym as looked up in capitals, and the key modes.
// The expected bytes move the cursor to the word's end, erase every letter of the word and type
// the synonym in the word's case. All capitals stay capitals. A capital first letter capitalizes
// only the synonym's first letter, and a single capital such as "I" counts as that. Otherwise the
// synonym is lowered.
TEST(WordReplacement, KeysForEachPlaceCaseAndMode) {
  // Five erase keys, one for each letter of "happy", which most cases replace.
  const std::string del5 = Times(5, "\x7f");
  struct {
    const char* name;
    std::string word;
    // The number of the word's letters right of the cursor, each passed with one cursor-right key
    // before erasing. The cases show it held to 0 through the word's length: 9 over "glad" gives
    // four moves, and -3 gives none.
    int right;
    std::string synonym;
    ProgramKeys keys;
    // Trailing blanks and NULs are cut, controls are dropped, and code page 437 bytes are sent as
    // UTF-8. When nothing is left to type, nothing at all is sent, not even the moves and
    // erasures.
    std::string sent;
  } cases[] = {
      {"cursor behind the word", "happy", 0, "GLAD                       ", kPlain, del5 + "glad"},
      {"cursor on its first letter", "happy", 5, "GLAD", kPlain, Times(5, "\x1b[C") + del5 + "glad"},
      {"cursor in its middle", "happy", 2, "GLAD", kPlain, "\x1b[C\x1b[C" + del5 + "glad"},
      {"capitals", "HAPPY", 0, "glad", kPlain, del5 + "GLAD"},
      {"a capital first", "Happy", 0, "GLAD", kPlain, del5 + "Glad"},
      {"a capital first, more words", "Happy", 0, "FEEL GOOD", kPlain, del5 + "Feel good"},
      {"mixed case reads as its first letter", "hAPPY", 0, "GLAD", kPlain, del5 + "glad"},
      {"one capital letter", "I", 0, "ME", kPlain, "\x7f" "Me"},
      {"a word of one small letter", "a", 1, "ONE", kPlain, "\x1b[C\x7f" "one"},
      {"application cursor keys", "happy", 2, "GLAD", kApplication, "\x1bOC\x1bOC" + del5 + "glad"},
      {"bracketed paste", "happy", 1, "GLAD", kPaste, "\x1b[C" + del5 + "\x1b[200~glad\x1b[201~"},
      {"the pseudo-terminal's erase key", "Happy", 0, "GLAD", kBackspace, Times(5, "\b") + "Glad"},
      {"no word: inserted only", "", 0, "GLAD", kPlain, "glad"},
      {"no word, bracketed paste", "", 3, "GLAD", kPaste, "\x1b[200~glad\x1b[201~"},
      {"right beyond the word", "glad", 9, "HAPPY", kPlain, Times(4, "\x1b[C") + Times(4, "\x7f") + "happy"},
      {"right below zero", "glad", -3, "HAPPY", kPlain, Times(4, "\x7f") + "happy"},
      {"code page 437 letters", "cafe", 0, "CAF\x82", kPlain, Times(4, "\x7f") + "caf\xc3\xa9"},
      {"controls in the synonym are left out", "happy", 0, "GL\x01" "A\x1b" "D\x7f\r\n", kPlain, del5 + "glad"},
      {"the paste end marker cannot be made", "happy", 0, "X\x1b[201~Y", kPaste, del5 + "\x1b[200~x[201~y\x1b[201~"},
      {"a NUL and blanks at the end", "happy", 0, "GLAD \x00  "s, kPlain, del5 + "glad"},
      {"blanks inside stay", "happy", 0, "  IN  GOOD SPIRITS ", kPlain, del5 + "  in  good spirits"},
      {"nothing to type: the word stays", "happy", 2, "\x01\x02   ", kPlain, ""},
      {"an empty synonym", "happy", 2, "", kPaste, ""},
  };
  // SCOPED_TRACE attaches the case name to any failure inside this iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplacementKeys(c.word, c.right, c.synonym, c.keys), c.sent);
  }
}

// A set erase character is sent as it is. 0 means the terminal has none, so DEL is used.
TEST(WordReplacement, TheEraseKeyIsDelWhenTheTerminalHasNone) {
  EXPECT_EQ(EraseKey(0x7F), '\x7f');
  EXPECT_EQ(EraseKey(0x08), '\b');
  EXPECT_EQ(EraseKey(0), '\x7f');  // _POSIX_VDISABLE
}

// The modes that decide the keys, as the output tracker keeps them.
TEST(WordReplacement, TheTrackerKeepsCursorKeyAndPasteModes) {
  // Each output goes to a fresh tracker. Private modes 1 and 2004 are set by h and cleared by l,
  // and several can share one sequence separated by ';'. A full reset clears both, while a soft
  // reset clears only the cursor keys.
  struct {
    std::string output;
    bool applicationCursor, bracketedPaste;
  } cases[] = {
      {"", false, false},
      {"\x1b[?1h", true, false},
      {"\x1b[?2004h", false, true},
      {"\x1b[?1;2004h", true, true},
      {"\x1b[?1;2004h\x1b[?2004l", true, false},
      {"\x1b[?1h\x1b[?1l", false, false},
      {"\x1b[?1;2004h\x1b[!p", false, true},  // a soft reset puts cursor keys back, as xterm does
      {"\x1b[?1;2004h\x1b" "c", false, false},
      {"\x1b[?1;2004h\x1b[?1049h\x1b[?1049l", true, true},  // not part of a saved cursor
      {"\x1b[1h\x1b[2004h", false, false},                   // ANSI modes of the same numbers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    OutputTracker tracker;
    // The tracker is reset before any output is fed, so every case starts from the same state.
    ResetTracker(tracker, 25);
    // An empty sink is given because only the modes are checked here.
    TrackOutput(tracker, c.output.data(), 0, c.output.size(), OutputSink{});
    EXPECT_EQ(tracker.modes.applicationCursor, c.applicationCursor);
    EXPECT_EQ(tracker.modes.bracketedPaste, c.bracketedPaste);
  }
}

// Base64 pads to whole groups of four. One byte gives two characters and "==", two give three and
// "=", and three give four. Bytes are taken as unsigned, so 0xff 0xfe 0xfd becomes "//79".
// ClipboardCopy frames the encoding as OSC 52 for selection c, ended by ESC backslash, and an
// empty text still gets the frame.
TEST(ClipboardCopy, Osc52WithBase64) {
  struct {
    std::string text, base64;
  } cases[] = {
      {"", ""}, {"G", "Rw=="}, {"Gl", "R2w="}, {"Gla", "R2xh"}, {"Glad", "R2xhZA=="},
      {"caf\xc3\xa9", "Y2Fmw6k="}, {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64(c.text), c.base64);
    EXPECT_EQ(ClipboardCopy(c.text), "\x1b]52;c;" + c.base64 + "\x1b\\");
  }
}

}  // namespace
