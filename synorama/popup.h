// The pop-up body: what runs at every activation of the hot key. It keeps
// what it must give back (the cursor and the SaveArea), opens the database,
// takes the word at the cursor, draws the window and hands over to the
// results window or the word entry prompt; it returns to its host when the
// user leaves, with the screen and the cursor as they were.
#pragma once

#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/text_screen.h"
#include "synorama/program.h"

// The host starts one pop-up at a time with the interrupted program's screen
// and cursor in `screen`, and reads keys and shows the grid through
// `console` (every wait for a key shows the grid first). On return the
// SaveArea and the cursor are given back in `screen`; the host shows it.
//
// `cursorLine`: the characters of the cursor's whole row, code page 437,
// when the terminal is wider than the grid (or the cursor lies outside
// it), with screen.cursorColumn counted in that row. Empty: the cursor's
// row is read from the grid.
void PopupEntry(Synorama& program, TextScreen& screen, Console& console, std::string_view cursorLine = {});

// The word at the cursor, upper case: the run of WordAlphabet characters
// ("A-Z", "-", "'") that holds the cursor's column or ends just left of it.
// Columns count from 1; the word ends at the line's end. Empty when none.
std::string WordAtCursor(std::string_view screenLine, int column);

// Where that word lies in the line: its first column and its length, 0
// when there is none.
struct WordPlace {
  int column = 0;
  int length = 0;
};
WordPlace WordPlaceAtCursor(std::string_view screenLine, int column);
