// The text screen: an 80 x 25 grid of cells in memory. Every drawing
// operation writes cells here; a presenter shows the grid on a terminal.
// Rows and columns are 1-based everywhere; At() is the one place that
// turns them into an index.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// One cell: a code page 437 character byte and a PC attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct TextScreen {
  std::array<Cell, kRows * kColumns> cells{};
  int cursorRow = 1;     // 1..25; 0 places the cursor off the screen
  int cursorColumn = 1;  // 1..80
  std::uint16_t cursorShape = 0x0607;  // PC scan lines: high byte start, low byte stop
};

inline Cell& At(TextScreen& screen, int row, int column) {
  return screen.cells[(row - 1) * kColumns + (column - 1)];
}
inline const Cell& At(const TextScreen& screen, int row, int column) {
  return screen.cells[(row - 1) * kColumns + (column - 1)];
}
