// The tests' terminal: libvterm fed with bytes, read back as rows of text,
// PC attributes, the cursor and snapshots of every cell. Rows and columns
// are 1-based.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "resident/output_tracker.h"

struct VTerm;
struct VTermScreen;

struct TerminalCursor {
  int row = 1, column = 1;
  bool visible = true;
  int shape = 1;  // 1 block, 2 underline, 3 bar (libvterm's VTERM_PROP_CURSORSHAPE)
  bool blink = true;
};

struct VirtualTerminal {
  VirtualTerminal(int rows = 25, int columns = 80);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 0, columns = 0;
  TerminalCursor cursor;
  bool alternateScreen = false;
  int bells = 0;
  std::string replies;  // what the terminal sent back, not yet taken
  OutputFilter filter;  // what libvterm 0.1.4 survives, as the relay's shadow gets it
};

void Feed(VirtualTerminal& terminal, std::string_view bytes);
// Bytes the terminal answered (replies to queries), taken out.
std::string TakeReplies(VirtualTerminal& terminal);
// Gives the terminal a new size, as a window resized by its user.
void ResizeScreen(VirtualTerminal& terminal, int rows, int columns);
// One row as UTF-8 text, `columns` cells, empty cells as blanks, combining
// characters with their base.
std::string ScreenRow(const VirtualTerminal& terminal, int row);
std::vector<std::string> ScreenRows(const VirtualTerminal& terminal);  // rows 1..terminal.rows
// The row without its trailing blanks.
std::string RowText(const VirtualTerminal& terminal, int row);
// Every row without trailing blanks, each ended by '\n'.
std::string ScreenText(const VirtualTerminal& terminal);
// The PC attribute a cell shows (colours of the 16-colour palette, blink as
// bit 7), or -1 when it uses a colour a PC attribute cannot name (the
// terminal's default colours, 256-colour or RGB colours).
int ScreenAttribute(const VirtualTerminal& terminal, int row, int column);
// The whole screen as text, rows numbered, for failure messages.
std::string ScreenDump(const VirtualTerminal& terminal);

// A cell exactly as libvterm holds it, for comparing whole screens.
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

TermSnapshot Snapshot(const VirtualTerminal& terminal);
// The first cell where two snapshots differ, described, or empty.
std::string FirstDifference(const TermSnapshot& a, const TermSnapshot& b);
