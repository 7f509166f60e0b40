// EditField: the one-line text-field editor of LEXICORD's prompts.
//
// The field is W cells at (row, column), W = the low byte of
// resultText.size() (1..255); cells that run past column 80 continue on
// the next row. The editor does not draw the field before the first key:
// the caller has shown it. Cursor position P runs from 1 to W + 1.
//
// Keys: characters are typed at P (insert or overwrite; insert mode starts
// as the keyboard's Insert toggle, Ins switches it); Backspace, Del, Home,
// End, Left, Right, Ctrl+Left and Ctrl+Right (word moves), Ctrl+End (clear
// to the end) edit. Enter, Esc, and every other key without a character
// finish; with navigationEndsEdit not 0 every key without a character
// except Ins and Del finishes; with ctrlEndsEdit not 0 every key pressed
// with Ctrl finishes, else Ctrl+C is refused with the tone. Control
// characters other than Backspace, Enter and Esc are ignored unless
// acceptControlCharacters is not 0. Refused keys ring the tone.
//
// On finishing, a NUL goes behind the last cell that is neither NUL, blank
// nor the fill character (into cell 1 when there is none) and the W cells
// are copied into resultText: the text is resultText up to its first NUL,
// or all W characters when it holds none. shiftState (the ShiftSum: 1 per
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

void EditField(Console& console, TextScreen& screen,
               std::string_view initialText,  // 1
               int fieldAttribute,            // 2: low byte
               int overwriteCursorShape,      // 3: high byte start line, low byte stop line
               int insertCursorShape,         // 4
               int fillCharacter,             // 5: low byte
               int row, int column, int page, // 6, 7, 8
               int navigationEndsEdit,        // 9
               int ctrlEndsEdit,              // 10
               int acceptControlCharacters,   // 11
               int& shiftState,               // 12 out
               int& scanCode,                 // 13 out
               int& characterCode,            // 14 out
               std::string& resultText,       // 15 in/out
               int& cursorPosition);          // 16 in/out
