// EditField: the one-line text-field editor of LEXICORD's prompts.
//
// The field is W cells at (row, column), W = the low byte of the width
// asked (1..255); cells that run past column 80 continue on
// the next row. The editor does not draw the field before the first key:
// the caller has shown it. Cursor position P runs from 1 to W + 1.
//
// Keys: characters are typed at P (insert or overwrite; insert mode starts
// as the keyboard's Insert toggle, Ins switches it); Backspace, Del, Home,
// End, Left, Right, Ctrl+Left and Ctrl+Right (word moves), Ctrl+End (clear
// to the end) edit. Enter, Esc, and every other key without a character
// finish; with navigationEndsEdit every key without a character except
// Ins and Del finishes; with ctrlEndsEdit every key pressed with Ctrl
// finishes, else Ctrl+C is refused with the tone. Control characters other
// than Backspace, Enter and Esc are ignored unless acceptControlCharacters.
// Refused keys ring the tone.
//
// On finishing, a NUL goes behind the last cell that is neither NUL, blank
// nor the fill character (into cell 1 when there is none) and the W cells
// are the result's text: the text is up to its first NUL, or all W
// characters when it holds none. shiftState (the ShiftSum: 1 per
// Shift key, 4 Ctrl, 8 Alt), scanCode and characterCode describe the key
// that finished; cursorPosition is P at the end.
//
// cursorPosition in: the starting P, or 0 to start at the first character
// of initialText that is neither blank nor fill (1 when none). A set-up
// error stores its code into cursorPosition and changes nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/text_screen.h"

inline constexpr int kFieldWidthError = 257;     // W is 0
inline constexpr int kFieldTextTooLong = 258;    // initialText is longer than W
inline constexpr int kFieldPageError = 259;      // page outside 0..3

// What the caller asks of EditField: its parameters 1 to 11, the field's
// width W and the starting cursor position.
struct FieldRequest {
  std::string_view initialText = {};
  int fieldAttribute = 0x07;          // low byte
  int overwriteCursorShape = 0x0607;  // high byte start line, low byte stop line
  int insertCursorShape = 0x010D;
  int fillCharacter = ' ';            // low byte
  int row = 1, column = 1;
  int page = 0;                       // 0..3; only page 0 is on the screen
  bool navigationEndsEdit = false;
  bool ctrlEndsEdit = false;
  bool acceptControlCharacters = false;
  int width = 0;                      // W: its low byte counts (1..255)
  int cursorPosition = 0;             // the starting P, or 0
};

// What EditField gives back: the key that finished, the W cells and P. A
// set-up error leaves it as it was but for cursorPosition, its code.
struct FieldResult {
  int shiftState = 0, scanCode = 0, characterCode = 0;
  std::string text;  // the W cells, a NUL behind the last cell of text
  int cursorPosition = 0;
};

void EditField(Console& console, TextScreen& screen, const FieldRequest& request, FieldResult& result);

// The text of a finished field: its cells up to the first NUL.
std::string EditedText(const FieldResult& result);
