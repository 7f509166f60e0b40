#include "resident/popup_console.h"

#include <string>

#include "screen/key_decoder.h"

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
