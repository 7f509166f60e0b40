// End-to-end tests of the relay on the project's test harness: a program
// on a pseudo-terminal whose other end is libvterm. On top of it: waiting
// for a condition rather than for the program to settle (the relay's shell
// never settles while a test waits for a pop-up), the terminal's replies
// held back on request, and snapshots of every cell with its exact colours.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"
#include "support/temp_dir.h"

struct TermCell {
  std::u32string text;  // the cell's characters; empty for a blank
  int width = 1;
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  int fgType = 0, fgIndex = 0, fgRed = 0, fgGreen = 0, fgBlue = 0;
  int bgType = 0, bgIndex = 0, bgRed = 0, bgGreen = 0, bgBlue = 0;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

struct TermSnapshot {
  int rows = 0, columns = 0;
  std::vector<TermCell> cells;
  int cursorRow = 0, cursorColumn = 0;  // 1-based
  bool cursorVisible = true;
  int cursorShape = 0;
  const TermCell& at(int row, int column) const { return cells[(row - 1) * columns + (column - 1)]; }
};

struct PtyTerminal {
  PtyProgram program;
  int status = -1;           // exit status once ended, 128 + signal when killed
  bool holdReplies = false;  // keep the terminal's answers back until released
  std::string heldReplies;
  // A terminal with the progressive keyboard protocol: it answers the flags
  // query and keeps the flags, one set per screen, as a program sets them.
  bool keyEvents = false;
  int keyFlags[2] = {0, 0};
  bool alternateScreen = false;
  std::size_t keyScanned = 0;  // output walked for the protocol so far
};

// `env` entries ("NAME=value") are set in this process too, replacing its own.
bool StartInPty(PtyTerminal& term, int rows, int columns, const std::vector<std::string>& argv,
                const std::vector<std::string>& env = {});
bool Running(const PtyTerminal& term);
// Reads what the program wrote for up to `milliseconds`.
void Pump(PtyTerminal& term, int milliseconds);
// Pumps until `done` holds; false after `milliseconds` (a generous limit, not a timing).
bool WaitFor(PtyTerminal& term, const std::function<bool()>& done, int milliseconds = 15000);
bool WaitForText(PtyTerminal& term, std::string_view text, int milliseconds = 15000);
bool WaitForExit(PtyTerminal& term, int milliseconds = 15000);
void Send(PtyTerminal& term, std::string_view bytes);
void ReleaseReplies(PtyTerminal& term);

std::string RowText(PtyTerminal& term, int row);  // 1-based, UTF-8, trailing blanks dropped
std::string ScreenText(PtyTerminal& term);        // every row, each ended by '\n'
TermSnapshot Snapshot(PtyTerminal& term);
// The first cell where two snapshots differ, described, or empty.
std::string FirstDifference(const TermSnapshot& a, const TermSnapshot& b);

// synorama installed in `dir` (see InstallSynorama), hosting /bin/sh, which
// runs screen_script logging its input to `log`: true once the script is
// ready, its cursor just behind "happy" (columns 5-9 of row 22).
bool StartSynoramaOverScript(PtyTerminal& term, const TempDir& dir, const std::string& log);
