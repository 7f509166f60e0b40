// Reading keys and the tones, on top of the Console seam. Every service
// that waits for a key first shows the grid (console.present), so each key
// costs one screen update of the cells that changed. Waiting never spins:
// the console blocks until a key arrives, and a dead terminal reads as Esc.
#pragma once

#include "screen/console.h"
#include "screen/key_decoder.h"
#include "screen/text_screen.h"

// The keyboard's Insert toggle: one flag for the whole process, off at
// start, flipped by every Ins key read. Bit 7 of every key's shift state
// reports it.
bool InsertToggle();
void SetInsertToggle(bool on);

// One key from the console (blocking), with the Insert toggle applied.
KeyEvent ReadKey(Console& console);

// Shows the screen and waits for one key; returns its KeyCode (the
// character code, or minus the scan code). Callers that loop "until a
// KeyCode other than 0" get their key at the first call.
KeyCode ReadKeyCode(Console& console, const TextScreen& screen);

// Shows the screen and returns 0 at once when no key is waiting, else the
// waiting key's KeyCode.
KeyCode PollKeyCode(Console& console, const TextScreen& screen);

// Puts the cursor at (row, column) with `cursorShape` (high byte start
// line, low byte stop line), shows the screen, waits for one key and hides
// the cursor (shape 0x1600). Keys already waiting are kept, first come
// first read: on a terminal they are keys the user typed (a held key's
// repeats, a paste), and nothing is slow enough for throwing them away to
// protect anything. The shift state reported is the BIOS shift-flags byte.
// Row 0, column 0 lies off the screen: no cursor is seen while waiting.
KeyEvent WaitKey(Console& console, TextScreen& screen, std::uint16_t cursorShape, int row, int column);

// The bell (SYNORAMA's Beep) and EditField's tone: both ring the terminal bell.
void Beep(Console& console);
void FieldTone(Console& console);
