// Stand-in for the key services while they are being built elsewhere; same
// declarations. Deleted once screen/keyboard.h and screen/field_editor.h land.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/key_decoder.h"
#include "screen/text_screen.h"

KeyCode ReadKeyCode(Console& console, const TextScreen& screen);
KeyEvent WaitKey(Console& console, TextScreen& screen, std::uint16_t cursorShape, int page, int row, int column);
void FieldTone(Console& console);
void EditField(Console& console, TextScreen& screen, std::string_view initialText, int fieldAttribute,
               int overwriteCursorShape, int insertCursorShape, int fillCharacter, int row, int column, int page,
               int navigationEndsEdit, int ctrlEndsEdit, int acceptControlCharacters, int& shiftState,
               int& scanCode, int& characterCode, std::string& resultText, int& cursorPosition);
