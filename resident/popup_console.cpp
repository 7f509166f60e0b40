#include "resident/popup_console.h"

#include <cstdlib>
#include <string>

#include "screen/key_decoder.h"

namespace {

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

std::string ShiftPositions(std::string_view bytes, int top, int left) {
  if (top == 0 && left == 0) return std::string(bytes);
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t escape = bytes.find("\x1b[", i);
    if (escape == std::string_view::npos) break;
    std::size_t end = escape + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    out.append(bytes.substr(i, end - i));
    i = end;
    if (end >= bytes.size() || bytes[end] != 'H') continue;
    // CUP: "row;column", either may be left out for 1
    std::string_view parameters = bytes.substr(escape + 2, end - escape - 2);
    std::size_t semicolon = parameters.find(';');
    int row = std::atoi(std::string(parameters.substr(0, semicolon)).c_str());
    int column = semicolon == std::string_view::npos ? 1 : std::atoi(std::string(parameters.substr(semicolon + 1)).c_str());
    out.resize(out.size() - parameters.size());
    out += std::to_string((row ? row : 1) + top) + ";" + std::to_string((column ? column : 1) + left);
  }
  out.append(bytes.substr(i));
  return out;
}
