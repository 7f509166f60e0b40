// The cursor: a position and a PC scan-line shape kept in the grid. The
// shape carries the visibility in bit 5 of its start line, as the PC does.
#include "screen/text_screen.h"

namespace {

constexpr int kHideBit = 0x20;  // bit 5 of the start line

int StartLine(std::uint16_t shape) { return shape >> 8; }
int StopLine(std::uint16_t shape) { return shape & 0xFF; }
std::uint16_t Shape(int start, int stop) { return static_cast<std::uint16_t>(((start & 0xFF) << 8) | (stop & 0xFF)); }

}  // namespace

void SetCursor(TextScreen& screen, const CursorSettings& settings) {
  if (settings.row) screen.cursorRow = *settings.row;
  if (settings.column) screen.cursorColumn = *settings.column;
  int start = StartLine(screen.cursorShape);
  int stop = StopLine(screen.cursorShape);
  if (settings.startLine) start = (*settings.startLine & ~kHideBit) | (start & kHideBit);
  if (settings.stopLine) stop = *settings.stopLine;
  if (settings.visible) start = *settings.visible == 1 ? start & ~kHideBit : start | kHideBit;
  screen.cursorShape = Shape(start, stop);
}

int CursorRow(const TextScreen& screen) { return screen.cursorRow; }
int CursorColumn(const TextScreen& screen) { return screen.cursorColumn; }

void CursorOn(TextScreen& screen) { screen.cursorShape = static_cast<std::uint16_t>(screen.cursorShape & ~(kHideBit << 8)); }
void CursorOff(TextScreen& screen) { screen.cursorShape = static_cast<std::uint16_t>(screen.cursorShape | (kHideBit << 8)); }

void SetCursorShape(TextScreen& screen, int startLine, int stopLine) { screen.cursorShape = Shape(startLine, stopLine); }

CursorLook LookOfShape(std::uint16_t shape) {
  int start = StartLine(shape);
  int stop = StopLine(shape);
  if ((start & kHideBit) != 0) return CursorLook::kHidden;
  start &= 0x1F;
  // An 8-line cell for CGA shapes (stop line 0-7), 16 lines otherwise.
  int cellLines = stop <= 7 ? 8 : 16;
  if (start > stop || start >= cellLines || stop >= 32) return CursorLook::kHidden;
  return start >= cellLines / 2 ? CursorLook::kUnderline : CursorLook::kBlock;
}

CursorLook LookOfCursor(const TextScreen& screen) {
  if (screen.cursorRow < 1 || screen.cursorRow > kRows || screen.cursorColumn < 1 || screen.cursorColumn > kColumns)
    return CursorLook::kHidden;
  return LookOfShape(screen.cursorShape);
}
