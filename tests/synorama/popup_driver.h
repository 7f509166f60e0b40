// The test driver for the pop-up: it plays the resident layer's part over
// an in-memory grid. A test writes the interrupted program's screen and
// cursor, scripts the keys, and starts PopupEntry as the hot key would;
// every screen shown while a key was awaited is kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/key_decoder.h"
#include "screen/scripted_console.h"
#include "screen/text_screen.h"
#include "support/thesaurus_fixture.h"
#include "synorama/popup.h"
#include "synorama/startup.h"

// Keys as a terminal sends them: Keys("cat\r"), Keys("\x1b[A") for Up.
std::vector<KeyEvent> Keys(std::string_view terminalBytes);

// The colours most tests draw with: every pair distinct, so a picture of
// attributes shows which pair drew what.
ConfigRecord TestColors();
inline constexpr std::uint8_t kTitleAttribute = 0x4E, kWindowAttribute = 0x1F, kKeyHelpAttribute = 0x30,
                              kStatusAttribute = 0x1E;

struct PopupDriver {
  TempDir dir;
  Synorama program;
  TextScreen screen;
  ScriptedConsole console;  // its frames: the grid as shown before each key was read
  std::string startUpOutput;

  // Builds the database from thesaurus text, writes the configuration and
  // runs the start-up with `tail` as the command line (the data directory
  // is the fixture's), as an installation would.
  explicit PopupDriver(std::string_view thesaurus, std::string_view tail = "",
                       const ConfigRecord& config = TestColors());

  // The interrupted program's screen: a distinct pattern in every cell, the
  // given lines from row 1 on, the cursor at (row, column) with `shape`.
  void ShowScreen(const std::vector<std::string>& lines, int row, int column, std::uint16_t shape = kUnderlineCursor);

  // One activation with these keys; returns when the pop-up has ended.
  void PopUp(const std::vector<KeyEvent>& keys);
  void PopUp(std::string_view terminalBytes) { PopUp(Keys(terminalBytes)); }

  // The last screen shown during the pop-up (before its last key).
  const TextScreen& LastFrame() const;
};

// A row of a screen, columns left..right, as UTF-8 text.
std::string RowPart(const TextScreen& screen, int row, int left, int right);
// Attributes of a row part as two hex digits each, blank-separated.
std::string AttributePart(const TextScreen& screen, int row, int left, int right);

// The results window as a test reads it.
struct ListView {
  std::string head;                   // row 8 from column 14, trailing underscores and blanks dropped
  std::vector<std::string> lines;     // rows 11-18 from column 15, trimmed; empty lines dropped at the end
  int markerRow = 0;                  // the row of » in column 13, 0 when none
  std::string counter;                // row 21, columns 17-26
};
ListView ReadList(const TextScreen& screen);

// "head: prefix01, prefix02, ..." with `count` synonyms.
std::string Entry(std::string_view head, int count, std::string_view prefix);
