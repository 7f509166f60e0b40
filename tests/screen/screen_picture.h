// Screens as text pictures: a rectangle of the grid as UTF-8 lines, so
// that a test can show the expected frame as it looks.
#pragma once

#include <string>

#include "screen/code_page.h"
#include "screen/text_screen.h"

inline std::string Picture(const TextScreen& screen, int top, int left, int bottom, int right) {
  std::string picture;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) AppendUtf8(picture, Cp437ToUnicode(At(screen, row, column).character));
    if (row < bottom) picture += '\n';
  }
  return picture;
}

// A screen whose every cell holds `character` in `attribute`.
inline TextScreen FilledScreen(char character, std::uint8_t attribute = 0x07) {
  TextScreen screen;
  screen.cells.fill(Cell{static_cast<std::uint8_t>(character), attribute});
  return screen;
}
