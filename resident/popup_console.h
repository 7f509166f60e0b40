// The pop-up's console on the real terminal: keys decoded from the units
// the input scanner cuts, and the grid shown over the program's screen at an
// offset, clipped to the terminal.
#pragma once

#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/text_screen.h"

// The PC BIOS key for one input unit; false for a unit that is no key.
bool DecodeKeyUnit(std::string_view unit, KeyEvent& key);

// Where the grid lies on the terminal and how much of it fits.
struct GridPlacement {
  int top = 0;   // terminal row of grid row 1, less one
  int left = 0;  // terminal column of grid column 1, less one
  int rows = 25;     // terminal size
  int columns = 80;
};

// Appends the bytes that change the terminal from `shown` to `screen`
// (changed cells only, each run placed explicitly, colours always explicit,
// then the cursor), inside a synchronized update. `cursorKnown` false sends
// the cursor whatever it was.
void AppendPresent(std::string& out, const TextScreen& shown, bool cursorKnown, const TextScreen& screen,
                   const GridPlacement& placement);

// The PC cursor shape for a terminal's cursor (DECSCUSR style): a block
// for the block styles, else an underline; hidden with bit 5 of the start
// line set, so that CursorOn brings it back.
std::uint16_t CursorShapeOf(bool visible, int cursorStyle);
