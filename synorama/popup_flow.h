// What the parts of one pop-up share: the values set at its start, and the
// hand-over between the word entry prompt and the results window. Each one
// returns the step to run next instead of jumping, so the pop-up always
// ends in one place and returns to its host.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"
#include "screen/text_screen.h"
#include "synorama/program.h"

// The PopupWindow's frame.
inline constexpr int kWindowTop = 5, kWindowBottom = 21, kWindowLeft = 10, kWindowRight = 70;

struct Popup {
  Synorama& program;
  TextScreen& screen;
  Console& console;
  bool colorMode = true;
  std::uint8_t windowAttribute = 0x07;
  std::uint16_t savedCursorShape = 0;
  int savedRow = 0, savedColumn = 0;
  std::string searchWord;  // upper case, code page 437
  // The word the pop-up was opened on, as the screen showed it (empty when
  // none), and how many of its characters stood under and right of the
  // cursor: what R replaces, wherever the user went since.
  std::string openedOn;
  int openedOnRight = 0;
  int counterCells = 0;  // how many cells the list's last counter covered
};

enum class PopupStep { kPrompt, kLookup, kEnd };

// The word entry prompt; kLookup with popup.searchWord set, or kEnd.
PopupStep WordEntryPrompt(Popup& popup);
// The lookup of popup.searchWord and the results window's keys.
PopupStep LookupFlow(Popup& popup);

// The frame with its interior blanked, in the window attribute.
void DrawPopupWindow(Popup& popup);
void DrawWindowTitle(Popup& popup);
// SetColor with a configured pair, in colour mode only.
void UseColors(Popup& popup, const ColorPair& pair);

// Waits for a key: shows the grid, then reads until a KeyCode other than 0.
KeyCode NextKeyCode(Popup& popup);
