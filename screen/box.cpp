// Framed boxes. The frame characters are fixed tables of code page 437
// line-drawing bytes; any other style draws with one character.
#include <array>
#include <utility>

#include "screen/text_screen.h"

namespace {

struct FrameCharacters {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<FrameCharacters, 4> kFrames{{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // 1: single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // 2: double line
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // 3: double horizontal, single vertical
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // 4: single horizontal, double vertical
}};

FrameCharacters FrameOf(int style) {
  if (style >= 1 && style <= 4) return kFrames[style - 1];
  auto c = static_cast<std::uint8_t>(style & 0xFF);
  return {c, c, c, c, c, c};
}

void Put(TextScreen& screen, int row, int column, std::uint8_t character, int attribute) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  At(screen, row, column) = Cell{character, static_cast<std::uint8_t>(attribute)};
}

// One frame row: a corner at `left`, the horizontals between and, when the
// box is wider than one column, the other corner at `right`.
void FrameRow(TextScreen& screen, int row, int left, int right, std::uint8_t first, std::uint8_t middle,
              std::uint8_t last, int attribute) {
  Put(screen, row, left, first, attribute);
  if (right <= left) return;
  for (int column = left + 1; column < right; ++column) Put(screen, row, column, middle, attribute);
  Put(screen, row, right, last, attribute);
}

}  // namespace

void DrawBox(TextScreen& screen, int fillAttribute, int style, int frameAttribute, int page, int top, int left,
             int bottom, int right) {
  if (page != 0) return;
  if (top >= bottom) std::swap(top, bottom);
  if (left >= right) std::swap(left, right);
  FrameCharacters frame = FrameOf(style);
  auto fill = static_cast<std::uint8_t>(fillAttribute);

  FrameRow(screen, top, left, right, frame.topLeft, frame.horizontal, frame.topRight, frameAttribute);
  if (bottom == top) return;
  for (int row = top + 1; row < bottom; ++row) {
    Put(screen, row, left, frame.vertical, frameAttribute);
    if (right <= left) continue;
    if (fill != 0)
      for (int column = left + 1; column < right; ++column) Put(screen, row, column, ' ', fill);
    Put(screen, row, right, frame.vertical, frameAttribute);
  }
  FrameRow(screen, bottom, left, right, frame.bottomLeft, frame.horizontal, frame.bottomRight, frameAttribute);
}

void ClearRectangle(TextScreen& screen, int attribute, int top, int left, int bottom, int right) {
  constexpr int kBlankStyle = 0;
  DrawBox(screen, attribute, kBlankStyle, attribute, 0, top, left, bottom, right);
}
