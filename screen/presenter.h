// The presenter: turns the grid into the bytes a terminal needs to show
// it. Pure: it reads what it last sent from its own record and returns the
// bytes; the caller writes them (in one write). Only cells that changed are
// sent, each run placed with an explicit cursor position, PC attributes as
// SGR with both colours explicit, code page 437 as UTF-8 glyphs, the cursor's
// place, look and visibility last, all inside a synchronized-update bracket.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/text_screen.h"

// A rectangle of the grid, 1-based and inclusive; empty when top is 0.
struct GridArea {
  int top = 0, left = 0, bottom = 0, right = 0;
};

struct Presenter {
  TextScreen shown;         // the cells the terminal is known to show
  bool shownKnown = false;  // false: the next frame sends every cell
  // Cells the terminal shows in a way the grid cannot say (its default
  // colours, RGB, italic, a glyph outside code page 437): such a cell is
  // sent only when it changes or lies in `redrawn`, the area the caller
  // draws over whole, so it is never rewritten in converted colours.
  std::array<bool, kRows * kColumns> inexact{};
  GridArea redrawn;
  int rows = kRows;         // the terminal's size: cells and cursor beyond it are not sent
  int columns = kColumns;
  int top = 0, left = 0;    // rows and columns of the terminal above and left of the grid
  // Terminal state as last sent; -1 or 0 where unknown.
  int pen = -1;  // attribute of the last SGR
  int cursorRow = 0, cursorColumn = 0;
  int cursorVisible = -1;  // 1 shown, 0 hidden
  int cursorLook = -1;     // CursorLook last sent with DECSCUSR
};

// The bytes that make the terminal show `next`, given what `presenter`
// knows it shows; records `next` as shown. Empty when nothing changed.
std::string PresentFrame(Presenter& presenter, const TextScreen& next);

// The terminal shows `known` (for instance the resident relay's copy of
// its screen): the next frame sends only the cells that differ from it,
// and every inexact cell of `redrawn`. The pen and the cursor state are
// taken as unknown.
void StartFromFrame(Presenter& presenter, const TextScreen& known,
                    const std::array<bool, kRows * kColumns>& inexact = {}, GridArea redrawn = {});

// Something else wrote to the terminal (or it was resized, or came back
// from a stop): the next frame repaints every cell.
void ForgetTerminal(Presenter& presenter);

// The SGR for a PC attribute: both colours, blink for bit 7. 0x1F gives
// "\x1b[0;97;44m".
std::string AttributeSgr(std::uint8_t attribute);

// What ends a presentation: default pen and cursor shape, cursor shown.
inline constexpr char kPresenterReset[] = "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h";
