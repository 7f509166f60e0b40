// The pop-up's console on the real terminal: keys decoded from the units
// the input scanner cuts; the grid is shown over the program's screen by
// the screen layer's presenter, at the grid's place on the terminal.
#pragma once

#include <string>
#include <string_view>

#include "screen/console.h"

// The PC BIOS key for one input unit; false for a unit that is no key.
bool DecodeKeyUnit(std::string_view unit, KeyEvent& key);

// The PC cursor shape for a terminal's cursor (DECSCUSR style): a block
// for the block styles, else an underline; hidden with bit 5 of the start
// line set, so that CursorOn brings it back.
std::uint16_t CursorShapeOf(bool visible, int cursorStyle);
