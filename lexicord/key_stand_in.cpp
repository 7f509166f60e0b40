/*
 * Draws the cell screen through the console's callbacks and waits for keys. ReadKeyCode and
 * WaitKey draw once and then read one key, and WaitKey shows the given cursor shape only while it
 * waits. EditField is a one-row field editor that draws its own cells on each pass; it takes the
 * page, cursor-shape and flag parameters and ignores them.
 */
#include "lexicord/key_stand_in.h"

KeyCode ReadKeyCode(Console& console, const TextScreen& screen) {
  console.present(console.context, screen);
  return KeyCodeOf(console.readKey(console.context));
}

KeyEvent WaitKey(Console& console, TextScreen& screen, std::uint16_t cursorShape, int, int row, int column) {
  screen.cursorRow = row;
  screen.cursorColumn = column;
  screen.cursorShape = cursorShape;
  console.present(console.context, screen);
  KeyEvent key = console.readKey(console.context);
  screen.cursorShape = kHiddenCursor;
  return key;
}

void FieldTone(Console& console) { console.bell(console.context); }

void EditField(Console& console, TextScreen& screen, std::string_view initialText, int fieldAttribute, int, int,
               int fillCharacter, int row, int column, int, int, int, int, int& shiftState, int& scanCode,
               int& characterCode, std::string& resultText, int& cursorPosition) {
  // The field's width is resultText's size on entry, so the caller must size it first; with a
  // width of zero every typed character only rings the bell.
  std::size_t width = resultText.size();
  std::string cells(initialText);
  cells.resize(width, static_cast<char>(fillCharacter));
  std::size_t p = 0;
  for (;;) {
    screen.cursorRow = row;
    screen.cursorColumn = column + static_cast<int>(p);
    console.present(console.context, screen);
    KeyEvent key = console.readKey(console.context);
    // Enter, Esc and every extended key except scan code 82 end the edit, and their codes are
    // handed back; other control bytes, apart from Backspace, only cause a redraw.
    if (key.character == 13 || key.character == 27 || (key.character == 0 && key.scanCode != 82)) {
      shiftState = key.shiftState;
      scanCode = key.scanCode;
      characterCode = key.character;
      break;
    }
    if (key.character == 8) {
      if (p > 0) cells.erase(--p, 1), cells.push_back(static_cast<char>(fillCharacter));
    } else if (key.character >= 32) {
      if (p == width) { FieldTone(console); continue; }
      cells[p++] = static_cast<char>(key.character);
    }
    PrintAt(screen, cells, 0, row, column, fieldAttribute);
  }
  std::size_t last = cells.find_last_not_of(std::string(" \0", 2) + static_cast<char>(fillCharacter));
  std::size_t end = last == std::string::npos ? 0 : last + 1;
  // With width 5, fill '_' and "AB" typed, end is 2 and the result is "AB", a NUL and two fill
  // bytes, still the full width; cursorPosition counts from 1.
  if (end < width) cells[end] = '\0';
  resultText = cells;
  cursorPosition = static_cast<int>(p) + 1;
}
