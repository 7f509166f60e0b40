#include "resident/popup_console.h"

#include <array>

#include "screen/key_decoder.h"
#include "screen/code_page.h"

namespace {

// PC colour order to ANSI colour order.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

void AppendAttribute(std::string& out, std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber(out, (foreground & 8 ? 90 : 30) + kPcToAnsi[foreground & 7]);
  out += ';';
  AppendNumber(out, 40 + kPcToAnsi[background]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

}  // namespace

bool DecodeKeyUnit(std::string_view unit, KeyEvent& key) {
  // A unit is whole: nothing more is awaited for it.
  DecodedKey decoded = DecodeKey(unit, kEscapeTimeoutMs);
  key = decoded.key;
  return decoded.status == DecodeStatus::kKey;
}

std::uint16_t CursorShapeOf(bool visible, int cursorStyle) {
  std::uint16_t shape = cursorStyle == 1 || cursorStyle == 2 ? 0x010D : kUnderlineCursor;
  return visible ? shape : static_cast<std::uint16_t>(shape | 0x2000);
}

void AppendPresent(std::string& out, const TextScreen& shown, bool cursorKnown, const TextScreen& screen,
                   const GridPlacement& placement) {
  out += "\x1b[?2026h";
  int lastAttribute = -1;
  for (int row = 1; row <= kRows && placement.top + row <= placement.rows; ++row) {
    int column = 1;
    while (column <= kColumns && placement.left + column <= placement.columns) {
      if (At(shown, row, column) == At(screen, row, column)) {
        ++column;
        continue;
      }
      AppendPosition(out, placement.top + row, placement.left + column);
      while (column <= kColumns && placement.left + column <= placement.columns &&
             !(At(shown, row, column) == At(screen, row, column))) {
        const Cell& cell = At(screen, row, column);
        if (cell.attribute != lastAttribute) AppendAttribute(out, cell.attribute);
        lastAttribute = cell.attribute;
        AppendUtf8(out, cell.character == 0 ? U' ' : Cp437ToUnicode(cell.character));
        ++column;
      }
    }
  }
  CursorLook look = LookOfCursor(screen);
  bool visible = look != CursorLook::kHidden && placement.top + screen.cursorRow <= placement.rows &&
                 placement.left + screen.cursorColumn <= placement.columns;
  bool changed = !cursorKnown || screen.cursorRow != shown.cursorRow ||
                 screen.cursorColumn != shown.cursorColumn || screen.cursorShape != shown.cursorShape;
  if (visible) {
    AppendPosition(out, placement.top + screen.cursorRow, placement.left + screen.cursorColumn);
    if (changed) {
      out += look == CursorLook::kUnderline ? "\x1b[4 q" : "\x1b[2 q";
      out += "\x1b[?25h";
    }
  } else if (changed) {
    out += "\x1b[?25l";
  }
  out += "\x1b[?2026l";
}
