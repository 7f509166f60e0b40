/*
 * Tests the field editor and the keyboard layer under it against a scripted console. RunField
 * draws the field's starting text on a TextScreen, queues terminal key bytes in a ScriptedConsole,
 * runs EditField, and collects the edited text, the final cursor position, the finishing key, the
 * cells left on screen and the bell count. Positions count from 1, so W + 1 is just behind the
 * last cell. The insert toggle is process-wide, so RunField sets it before each run and clears it
 * after. The script keeps one frame per screen update, and the cursor tests read those frames.
 */
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "screen/scripted_console.h"

namespace {

// The defaults give a five-cell field filled with '_' at row 14, column 38 on page 0, in overwrite
// mode. A start of 0 lets the editor begin on the first character that is neither blank nor fill,
// or at 1 if there is none.
struct FieldArgs {
  std::string initial = "";
  int width = 5;
  int fill = '_';
  int start = 0;  // the starting cursor position
  bool insert = false;
  int row = 14, column = 38, page = 0;
  bool navigationEnds = false, ctrlEnds = false, acceptControls = false;
};

// The finishing-key fields start at -1, so a key that is never reported shows as -1.
struct FieldRun {
  std::string shown;   // the W cells on screen, as bytes
  std::string result;  // the result text up to its first NUL
  int position = 0, shift = -1, scan = -1, character = -1;
  int bells = 0;
  ScriptedConsole script;
  TextScreen screen;
};

// Two distinct shapes, so each frame shows which mode the waiting cursor stood for.
constexpr int kOverwriteShape = 0x0607, kInsertShape = 0x010D;

FieldRun RunField(const FieldArgs& a, std::string_view keys) {
  FieldRun run;
  SetInsertToggle(a.insert);
  // The caller shows the field first, as LEXICORD does.
  std::string initial = a.initial + std::string(a.width - a.initial.size(), static_cast<char>(a.fill));
  PrintAt(run.screen, initial, 0, a.row, a.column, 0x70);
  TypeKeys(run.script, keys);
  Console console = MakeScriptedConsole(run.script);
  // The result starts with the run's -1 key fields, an empty text and position 0.
  FieldResult result{run.shift, run.scan, run.character, "", 0};
  EditField(console, run.screen,
            {.initialText = a.initial, .fieldAttribute = 0x1E, .overwriteCursorShape = kOverwriteShape,
             .insertCursorShape = kInsertShape, .fillCharacter = a.fill, .row = a.row, .column = a.column,
             .page = a.page, .navigationEndsEdit = a.navigationEnds, .ctrlEndsEdit = a.ctrlEnds,
             .acceptControlCharacters = a.acceptControls, .width = a.width, .cursorPosition = a.start},
            result);
  run.result = EditedText(result);
  run.position = result.cursorPosition;
  run.shift = result.shiftState, run.scan = result.scanCode, run.character = result.characterCode;
  // shown is sized to W first, so ReadScreenText can fill it in place.
  run.shown.assign(a.width, ' ');
  ReadScreenText(run.screen, run.shown, 0, a.row, a.column, a.width);
  run.bells = run.script.bells;
  // Clearing the toggle keeps an Ins press in one case from changing the mode of the next.
  SetInsertToggle(false);
  return run;
}

struct EditCase {
  const char* name;
  FieldArgs args;
  const char* keys;  // as a terminal sends them
  const char* shown;
  const char* result;
  // The cursor position when the edit ended, counted from 1.
  int position;
  int bells;
};

// Most cases end with Enter. Del at 2 of "ABCD" removes B and leaves the cursor at 2, while
// Backspace at 3 removes the B before it and moves to 2. A sixth key in a five-cell field rings
// once, and the cursor stays at 6, behind the field. Trailing blanks and fill are cut from the
// result, but leading ones stay.
const EditCase kCases[] = {
    {"starts on ABC with P = 1", {.initial = "ABC"}, "\r", "ABC__", "ABC", 1, 0},
    {"starts on the first character that is no blank or fill", {.initial = " _X"}, "\r", " _X__", " _X", 3, 0},
    {"typing fills the field; a sixth character is refused", {}, "abcdef\r", "abcde", "abcde", 6, 1},
    {"overwrite replaces", {.initial = "abc"}, "X\r", "Xbc__", "Xbc", 2, 0},
    {"insert drops the character of the last cell", {.initial = "abcde", .insert = true}, "X\r", "Xabcd", "Xabcd", 2, 0},
    {"Ins switches to insert", {.initial = "abc"}, "X\x1b[2~Y\r", "XYbc_", "XYbc", 3, 0},
    {"case is never changed", {}, "aB\r", "aB___", "aB", 3, 0},
    {"Del at 2 of ABCD_", {.initial = "ABCD", .start = 2}, "\x1b[3~\r", "ACD__", "ACD", 2, 0},
    {"Del behind the field rings", {.initial = "ABCDE", .start = 6}, "\x1b[3~\r", "ABCDE", "ABCDE", 6, 1},
    {"Backspace", {.initial = "ABCD", .start = 3}, "\x7f\r", "ACD__", "ACD", 2, 0},
    {"Backspace at 1 does nothing", {.initial = "ABCD"}, "\x7f\r", "ABCD_", "ABCD", 1, 0},
    {"Right over fill cells blanks them; the result loses them", {.initial = "AB", .width = 6, .start = 2},
     "\x1b[C\x1b[C\r", "AB  __", "AB", 4, 0},
    {"Right at W rings once", {.initial = "AB", .start = 5}, "\x1b[C\r", "AB___", "AB", 5, 1},
    {"Right behind the field rings twice", {.initial = "ABCDE", .start = 6}, "\x1b[C\r", "ABCDE", "ABCDE", 6, 2},
    {"Left stops at 1, Home goes to 1", {.initial = "ABC", .start = 3}, "\x1b[D\x1b[D\x1b[DX\x1b[HY\r", "YBC__", "YBC", 2, 0},
    {"End moves behind the text and blanks that cell", {.initial = "AB"}, "\x1b[F\r", "AB __", "AB", 3, 0},
    {"End in an empty field changes nothing", {.start = 2}, "\x1b[F\r", "_____", "", 2, 0},
    {"End on a full field goes behind it", {.initial = "ABCDE"}, "\x1b[F\r", "ABCDE", "ABCDE", 6, 0},
    {"Ctrl+End clears to the end", {.initial = "ABCD", .start = 2}, "\x1b[1;5F\r", "A____", "A", 2, 0},
    {"only fill and blanks give an empty text", {.initial = " _ "}, "\r", " _ __", "", 1, 0},
    {"Ctrl+C is refused with the tone", {.initial = "AB"}, "\x03\r", "AB___", "AB", 1, 1},
    {"other control characters are ignored", {}, "\x01\x1a\r", "_____", "", 1, 0},
    {"control characters entered when accepted", {.acceptControls = 1}, "\x01\r", "\x01____", "\x01", 2, 0},
    {"keypad digits are characters", {}, "\x1bOw\x1bOn\r", "7.___", "7.", 3, 0},
    {"UTF-8 is typed as code page 437", {}, "\xc3\xa9\r", "\x82____", "\x82", 2, 0},
    {"a character with no code page 437 byte is not typed", {}, "\xe2\x82\xac" "a\r", "a____", "a", 2, 0},
    {"a starting position past the field is held at W + 1", {.initial = "AB", .start = 300}, "\x7f\r", "AB___", "AB", 5, 0},
    {"a field of 255 cells", {.width = 255}, "xyz\r", nullptr, "xyz", 4, 0},
    {"Up ends the edit", {.initial = "AB"}, "\x1b[A", "AB___", "AB", 1, 0},
    {"navigation ends: Home finishes", {.initial = "AB", .start = 2, .navigationEnds = 1}, "\x1b[H", "AB___", "AB", 2, 0},
    {"navigation ends: Del still deletes", {.initial = "AB", .navigationEnds = 1}, "\x1b[3~\r", "B____", "B", 1, 0},
};

// A null shown, as for the 255-cell field, skips the screen check. Every case must use up all of
// its keys.
TEST(EditField, Keys) {
  for (const EditCase& c : kCases) {
    FieldRun run = RunField(c.args, c.keys);
    if (c.shown != nullptr) {
      EXPECT_EQ(run.shown, c.shown) << c.name;
    }
    EXPECT_EQ(run.result, c.result) << c.name;
    EXPECT_EQ(run.position, c.position) << c.name;
    EXPECT_EQ(run.bells, c.bells) << c.name;
    EXPECT_TRUE(run.script.keys.empty()) << c.name << ": keys left over";
  }
}

// Word moves over "ONE TWO__" (W = 9): Ctrl+Right to the next word, then to
// the first fill cell; Ctrl+Left back to the character before a blank.
TEST(EditField, WordMoves) {
  struct {
    int start;
    const char* keys;
    int position;
    const char* shown;
  } cases[] = {
      {1, "\x1b[1;5C", 5, "ONE TWO__"},
      {5, "\x1b[1;5C", 8, "ONE TWO__"},
      {8, "\x1b[1;5C", 8, "ONE TWO__"},  // on a fill cell Ctrl+Right stays
      {8, "\x1b[1;5D", 3, "ONE TWO__"},
      {3, "\x1b[1;5D", 1, "ONE TWO__"},
      {1, "\x1b[1;5D", 1, "ONE TWO__"},  // nothing lies before the field
      {9, "\x1b[1;5D", 8, "ONE TWO__"},  // lands on the fill cell right of the text
      {10, "\x1b[1;5D", 9, "ONE TWO__"},
  };
  // Each start runs one word move and then Enter over the same nine-cell text.
  for (const auto& c : cases) {
    FieldRun run = RunField({.initial = "ONE TWO", .width = 9, .start = c.start}, std::string(c.keys) + "\r");
    EXPECT_EQ(run.position, c.position) << c.start << " " << c.keys + 1;
    EXPECT_EQ(run.shown, c.shown) << c.start;
  }
  // Between two fill cells the word move blanks the cell it reaches.
  FieldRun run = RunField({.initial = "A", .width = 8, .start = 5}, "\x1b[1;5D\r");
  EXPECT_EQ(run.shown, "A__ ____");
  EXPECT_EQ(run.position, 5);
}

// The finishing key comes back as shift state, scan code and character. Enter and Esc carry their
// characters, while cursor, Alt and function keys carry 0. Shift counts 1, Ctrl 4 and Alt 8. Ctrl
// keys end the edit only when ctrlEnds is set.
TEST(EditField, FinishingKeyIsReported) {
  struct {
    const char* keys;
    FieldArgs args;
    int shift, scan, character;
  } cases[] = {
      {"\r", {}, 0, 28, 13},
      {"\x1b", {}, 0, 1, 27},
      {"\x1b[A", {}, 0, 72, 0},
      {"\x1b[1;2A", {}, 1, 72, 0},  // Shift counts 1
      {"\x1bx", {}, 8, 45, 0},      // Alt+X
      {"\x1bOP", {}, 0, 59, 0},     // F1
      {"\x03", {.ctrlEnds = 1}, 4, 46, 3},
      {"\x1b[1;5C", {.ctrlEnds = 1}, 4, 116, 0},
  };
  for (const auto& c : cases) {
    FieldRun run = RunField(c.args, c.keys);
    EXPECT_EQ(run.shift, c.shift) << c.keys + 1;
    EXPECT_EQ(run.scan, c.scan) << c.keys + 1;
    EXPECT_EQ(run.character, c.character) << c.keys + 1;
  }
}

// A bad set-up returns at once with an error code in cursorPosition, reads no key and draws no
// frame. A width of 0 or 256 gives 257, an initial text longer than the width gives 258, and a
// page of 4 or -1 gives 259. The width is checked before the page.
TEST(EditField, SetUpErrorsChangeNothingElse) {
  struct {
    std::string initial = "";
    std::size_t resultLength;
    int page;
    int code;
  } cases[] = {
      {"", 256, 0, 257},  // only the low byte of the length counts
      {"", 0, 0, 257},
      {"", 5, 4, 259},
      {"", 5, -1, 259},
      {"ABCDEF", 5, 0, 258},
      {"ABCDEF", 0, 7, 257},  // the width is checked first
  };
  for (const auto& c : cases) {
    ScriptedConsole script;
    TypeKeys(script, "abc\r");
    Console console = MakeScriptedConsole(script);
    TextScreen screen;
    FieldResult result{-1, -1, -1, "#####", 0};
    EditField(console, screen,
              {.initialText = c.initial, .fillCharacter = '_', .page = c.page, .width = static_cast<int>(c.resultLength)},
              result);
    EXPECT_EQ(result.cursorPosition, c.code);
    EXPECT_EQ(result.text, "#####");
    EXPECT_EQ(result.shiftState, -1);
    EXPECT_EQ(result.scanCode, -1);
    EXPECT_EQ(result.characterCode, -1);
    // All four keys of "abc\r" are still queued, so none was read.
    EXPECT_EQ(script.keys.size(), 4u);
    EXPECT_TRUE(script.frames.empty());
  }
}

TEST(EditField, FieldWrapsToTheNextRowAndTheCursorFollows) {
  // The ten cells run from column 75 to 80 and go on at row 4, column 1. After six characters, the
  // cursor waits on the seventh cell at row 4, column 1.
  FieldRun run = RunField({.width = 10, .row = 3, .column = 75}, "abcdef\r");
  EXPECT_EQ(At(run.screen, 3, 80).character, 'f');
  const TextScreen& waiting = run.script.frames.back();  // waiting for the Enter key
  EXPECT_EQ(waiting.cursorRow, 4);
  EXPECT_EQ(waiting.cursorColumn, 1);
  run = RunField({.width = 10, .row = 3, .column = 75}, "abcdefg\r");
  EXPECT_EQ(At(run.screen, 4, 1), (Cell{'g', 0x1E}));
  EXPECT_EQ(At(run.screen, 4, 2), (Cell{'_', 0x1E}));  // every redraw writes all W cells
}

TEST(EditField, ShowsTheCursorOfTheModeWhileWaitingAndHidesItAfter) {
  // Three keys give three frames. The first waits with the overwrite shape at column 38, Right
  // moves the next to 39, and Ins switches the shape for the wait before Enter. When the edit
  // ends, the cursor is hidden.
  FieldRun run = RunField({.initial = "AB", .row = 14, .column = 38}, "\x1b[C\x1b[2~\r");
  ASSERT_EQ(run.script.frames.size(), 3u);  // one screen update per key
  EXPECT_EQ(run.script.frames[0].cursorShape, kOverwriteShape);
  EXPECT_EQ(run.script.frames[0].cursorColumn, 38);
  EXPECT_EQ(run.script.frames[1].cursorColumn, 39);
  EXPECT_EQ(run.script.frames[2].cursorShape, kInsertShape);
  EXPECT_EQ(run.screen.cursorShape, kHiddenCursor);
  EXPECT_EQ(At(run.screen, 14, 38), (Cell{'A', 0x70}));  // no change, no redraw
}

TEST(EditField, InsertModeStartsAsTheKeyboardToggle) {
  // With the toggle already set, the first character is inserted and the first frame shows the
  // insert shape.
  FieldRun run = RunField({.initial = "abc", .insert = true}, "X\r");
  EXPECT_EQ(run.result, "Xabc");
  EXPECT_EQ(run.script.frames[0].cursorShape, kInsertShape);
}

TEST(EditField, PageOtherThanZeroEditsButShowsNothing) {
  // Page 2 edits the text but draws nothing, so the cell keeps the fill that RunField drew.
  FieldRun run = RunField({.page = 2}, "ab\r");
  EXPECT_EQ(run.result, "ab");
  EXPECT_EQ(At(run.screen, 14, 38).character, '_');
}

// ReadKeyCode gives a character's byte; a UTF-8 character comes back as its code page 437 byte,
// and a key with no character gives a negative code, -75 for Left. PollKeyCode gives 0 while
// nothing is typed ahead. With a key typed ahead it returns that key, and the next read goes on
// after it. Once the script runs out, Esc is returned, and the six calls leave six frames.
TEST(Keyboard, ReadKeyCodeAndPoll) {
  ScriptedConsole script;
  TypeKeys(script, "\x1b[D\xe2\x94\x80" "a");
  script.keys.push_back({0, 0, 0});  // an entry that is 0 in both bytes
  Console console = MakeScriptedConsole(script);
  TextScreen screen;
  EXPECT_EQ(PollKeyCode(console, screen), 0);  // nothing typed ahead
  EXPECT_EQ(ReadKeyCode(console, screen), -75);
  EXPECT_EQ(ReadKeyCode(console, screen), 0xC4);
  script.typedAhead = 1;
  EXPECT_EQ(PollKeyCode(console, screen), 'a');
  EXPECT_EQ(ReadKeyCode(console, screen), 0);
  EXPECT_EQ(ReadKeyCode(console, screen), 27);  // the script has run out: Esc
  EXPECT_EQ(script.frames.size(), 6u);
}

// While waiting, the cursor sits at the given row and column with the given shape, and afterwards
// it is left with shape 0x1600. Typed-ahead keys come back in the order typed, each with its scan
// code, and a capital carries the left Shift bit.
TEST(Keyboard, WaitKeyKeepsTypedAheadKeysInOrderAndHidesTheCursor) {
  ScriptedConsole script;
  TypeKeys(script, "xyZ");
  script.typedAhead = 2;
  Console console = MakeScriptedConsole(script);
  TextScreen screen;
  KeyEvent key = WaitKey(console, screen, 0x0607, 10, 20);
  EXPECT_EQ(key, (KeyEvent{'x', 45, 0}));
  EXPECT_EQ(WaitKey(console, screen, 0x0607, 10, 20), (KeyEvent{'y', 21, 0}));
  EXPECT_EQ(WaitKey(console, screen, 0x0607, 10, 20), (KeyEvent{'Z', 44, kLeftShiftBit}));
  ASSERT_EQ(script.frames.size(), 3u);
  EXPECT_EQ(script.frames[0].cursorRow, 10);
  EXPECT_EQ(script.frames[0].cursorColumn, 20);
  EXPECT_EQ(script.frames[0].cursorShape, 0x0607);
  EXPECT_EQ(screen.cursorShape, 0x1600);
}

// Each Ins flips the process-wide toggle, and each key read afterwards, Ins included, carries
// kInsertToggleBit while the toggle is on.
TEST(Keyboard, InsTogglesTheProcessWideFlag) {
  SetInsertToggle(false);
  ScriptedConsole script;
  TypeKeys(script, "a\x1b[2~a\x1b[2~");
  Console console = MakeScriptedConsole(script);
  EXPECT_EQ(ReadKey(console).shiftState & kInsertToggleBit, 0);
  EXPECT_EQ(ReadKey(console).shiftState & kInsertToggleBit, kInsertToggleBit);
  EXPECT_TRUE(InsertToggle());
  EXPECT_EQ(ReadKey(console).shiftState & kInsertToggleBit, kInsertToggleBit);
  ReadKey(console);
  EXPECT_FALSE(InsertToggle());
}

// Beep and FieldTone each ring the bell once.
TEST(Keyboard, BeepAndFieldToneRingTheBell) {
  ScriptedConsole script;
  Console console = MakeScriptedConsole(script);
  Beep(console);
  FieldTone(console);
  EXPECT_EQ(script.bells, 2);
}

}  // namespace
