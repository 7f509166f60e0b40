/*
 * Keyboard services over the Console callbacks: every key passes through ReadKey, which keeps the
 * process-wide Insert flag and stamps it into each key's shift state, while the other readers show
 * the screen first and then call ReadKey.
 */
#include "screen/keyboard.h"

namespace {

bool insertToggle = false;

}  // namespace

bool InsertToggle() { return insertToggle; }
void SetInsertToggle(bool on) { insertToggle = on; }

KeyEvent ReadKey(Console& console) {
  KeyEvent key = console.readKey(console.context);
  // Only an Ins with character 0 flips the flag, and the flip comes before stamping, so that Ins
  // already reports the new state.
  if (key.character == 0 && key.scanCode == kInsKey.scanCode) insertToggle = !insertToggle;
  // Bit 7 from the console is discarded and replaced by the process flag.
  key.shiftState = static_cast<std::uint8_t>((key.shiftState & ~kInsertToggleBit) | (insertToggle ? kInsertToggleBit : 0));
  return key;
}

KeyCode ReadKeyCode(Console& console, const TextScreen& screen) {
  console.present(console.context, screen);
  return KeyCodeOf(ReadKey(console));
}

KeyCode PollKeyCode(Console& console, const TextScreen& screen) {
  console.present(console.context, screen);
  if (!console.keyWaiting(console.context)) return 0;
  return KeyCodeOf(ReadKey(console));
}

KeyEvent WaitKey(Console& console, TextScreen& screen, std::uint16_t cursorShape, int row, int column) {
  SetCursor(screen, {.row = row, .column = column});
  screen.cursorShape = cursorShape;
  console.present(console.context, screen);
  KeyEvent key = ReadKey(console);
  // The hidden shape reaches the terminal only at the next present.
  screen.cursorShape = kHiddenCursor;
  return key;
}

void Beep(Console& console) { console.bell(console.context); }
void FieldTone(Console& console) { console.bell(console.context); }
