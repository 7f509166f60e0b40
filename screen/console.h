// The programs' seam to the terminal: where keys come from, where the
// screen grid is shown, and the bell. A real terminal, the resident relay
// and the tests each fill in this table; everything above it is plain
// procedures on a TextScreen. (The resident layer has its own tables:
// ResidentServices for SYNORAMA's start-up, PopupHook for the relay.)
//
// Drawing code only writes cells into a TextScreen; the services that wait
// for a key (keyboard.h, field_editor.h) call present() just before they
// block, so every key costs one update of the cells that changed.
// Implementations: TerminalConsole (terminal.h) on a real terminal,
// MakeScriptedConsole (scripted_console.h) for tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/text_screen.h"

// KeyCode: 0 no key, 1..255 a character code (code page 437), -1..-255 minus
// the scan code of a key without a character.
using KeyCode = std::int16_t;

// What the PC BIOS reports for one key press.
struct KeyEvent {
  std::uint8_t character = 0;  // 0 for keys without a character
  std::uint8_t scanCode = 0;
  std::uint8_t shiftState = 0;  // bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 7 Insert toggle
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct Console {
  void* context = nullptr;
  // Blocks until a key arrives. End of input or a terminal error reads as Esc.
  KeyEvent (*readKey)(void* context) = nullptr;
  // True when a key is waiting (never blocks).
  bool (*keyWaiting)(void* context) = nullptr;
  // Shows the grid and its cursor: only what changed since the last call.
  void (*present)(void* context, const TextScreen& screen) = nullptr;
  // One tone of the terminal bell.
  void (*bell)(void* context) = nullptr;

  // Optional: only a pop-up over another program puts a synonym to work.
  // `word` is the word the pop-up was opened on as the screen showed it
  // (code page 437; empty when none), `right` how many of its characters
  // stand under and right of the cursor, `synonym` a list text as stored.
  // replaceWord: once the screen is given back, the program gets the
  // synonym typed in the word's place. copyWord: the synonym goes to the
  // clipboard at once. Either way its case follows the word's.
  void (*replaceWord)(void* context, std::string_view word, int right, std::string_view synonym) = nullptr;
  void (*copyWord)(void* context, std::string_view word, std::string_view synonym) = nullptr;
};
