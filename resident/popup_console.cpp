#include "resident/popup_console.h"

#include <array>

#include "resident/hot_key.h"
#include "screen/code_page.h"

namespace {

constexpr std::uint8_t kShiftBit = 0x02, kCtrlBit = 0x04, kAltBit = 0x08;

struct SequenceKey {
  std::string_view bytes;
  std::uint8_t scanCode;
  std::uint8_t shiftState;
};
constexpr std::array kSequences{
    SequenceKey{"\x1b[A", 72, 0},   SequenceKey{"\x1bOA", 72, 0},   SequenceKey{"\x1b[B", 80, 0},
    SequenceKey{"\x1bOB", 80, 0},   SequenceKey{"\x1b[C", 77, 0},   SequenceKey{"\x1bOC", 77, 0},
    SequenceKey{"\x1b[D", 75, 0},   SequenceKey{"\x1bOD", 75, 0},   SequenceKey{"\x1b[H", 71, 0},
    SequenceKey{"\x1bOH", 71, 0},   SequenceKey{"\x1b[1~", 71, 0},  SequenceKey{"\x1b[7~", 71, 0},
    SequenceKey{"\x1b[F", 79, 0},   SequenceKey{"\x1bOF", 79, 0},   SequenceKey{"\x1b[4~", 79, 0},
    SequenceKey{"\x1b[8~", 79, 0},  SequenceKey{"\x1b[2~", 82, 0},  SequenceKey{"\x1b[3~", 83, 0},
    SequenceKey{"\x1b[5~", 73, 0},  SequenceKey{"\x1b[6~", 81, 0},  SequenceKey{"\x1bOP", 59, 0},
    SequenceKey{"\x1bOQ", 60, 0},   SequenceKey{"\x1bOR", 61, 0},   SequenceKey{"\x1bOS", 62, 0},
    SequenceKey{"\x1b[15~", 63, 0}, SequenceKey{"\x1b[17~", 64, 0}, SequenceKey{"\x1b[18~", 65, 0},
    SequenceKey{"\x1b[19~", 66, 0}, SequenceKey{"\x1b[20~", 67, 0}, SequenceKey{"\x1b[21~", 68, 0},
    SequenceKey{"\x1b[23~", 133, 0}, SequenceKey{"\x1b[24~", 134, 0}, SequenceKey{"\x1b[Z", 15, kShiftBit},
    SequenceKey{"\x1b[1;5D", 115, kCtrlBit}, SequenceKey{"\x1b[1;5C", 116, kCtrlBit},
    SequenceKey{"\x1b[1;5F", 117, kCtrlBit},
};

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
  key = KeyEvent{};
  if (unit.empty()) return false;
  unsigned char first = static_cast<unsigned char>(unit[0]);
  if (unit.size() == 1) {
    bool shifted = false;
    if (first == '\r') key = KeyEvent{13, 28, 0};
    else if (first == 0x7F || first == 0x08) key = KeyEvent{8, 14, 0};
    else if (first == '\t') key = KeyEvent{9, 15, 0};
    else if (first == 0x1B) key = KeyEvent{27, 1, 0};
    else if (first >= 1 && first <= 26 && CharacterScanCode(static_cast<char>('a' + first - 1), key.scanCode, shifted))
      key.character = first, key.shiftState = kCtrlBit;
    else if (first >= 0x20 && first < 0x7F && CharacterScanCode(static_cast<char>(first), key.scanCode, shifted))
      key.character = first, key.shiftState = shifted ? kShiftBit : 0;
    else
      return false;
    return true;
  }
  if (first >= 0xC0) {  // a UTF-8 character: its code page 437 byte, if it has one
    std::string bytes = Utf8ToCp437(unit, '\0');
    if (bytes.size() != 1 || bytes[0] == '\0') return false;
    key.character = static_cast<std::uint8_t>(bytes[0]);
    return true;
  }
  for (const SequenceKey& sequence : kSequences)
    if (sequence.bytes == unit) {
      key = KeyEvent{0, sequence.scanCode, sequence.shiftState};
      return true;
    }
  if (unit.size() == 2 && first == 0x1B) {  // Alt with a key
    bool shifted = false;
    if (!CharacterScanCode(unit[1], key.scanCode, shifted)) return false;
    key.shiftState = kAltBit;
    return true;
  }
  return false;
}

std::uint16_t CursorShapeOf(bool visible, int cursorStyle) {
  if (!visible) return 0x2000;
  return cursorStyle == 1 || cursorStyle == 2 ? 0x010D : 0x0607;
}

bool CursorShapeVisible(std::uint16_t shape) {
  int start = shape >> 8;
  int stop = shape & 0xFF;
  return !(start & 0x20) && start <= stop && start < 16;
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
  bool visible = screen.cursorRow >= 1 && screen.cursorColumn >= 1 && CursorShapeVisible(screen.cursorShape) &&
                 placement.top + screen.cursorRow <= placement.rows &&
                 placement.left + screen.cursorColumn <= placement.columns;
  bool changed = !cursorKnown || screen.cursorRow != shown.cursorRow ||
                 screen.cursorColumn != shown.cursorColumn || screen.cursorShape != shown.cursorShape;
  if (visible) {
    AppendPosition(out, placement.top + screen.cursorRow, placement.left + screen.cursorColumn);
    if (changed) {
      int start = screen.cursorShape >> 8;
      int stop = screen.cursorShape & 0xFF;
      out += start * 2 > stop ? "\x1b[4 q" : "\x1b[2 q";
      out += "\x1b[?25h";
    }
  } else if (changed) {
    out += "\x1b[?25l";
  }
  out += "\x1b[?2026l";
}
