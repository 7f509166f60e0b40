// libvterm's own key encoder: the reference for the bytes a legacy
// terminal sends for a key, in the key modes the given bytes set first
// (cursor and keypad application modes, new-line mode).
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct KeyEncoder {
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt{vterm_new(25, 80), vterm_free};
  explicit KeyEncoder(std::string_view modes = {}) {
    vterm_set_utf8(vt.get(), 1);
    vterm_state_reset(vterm_obtain_state(vt.get()), 1);  // the encoder follows the terminal's modes
    vterm_input_write(vt.get(), modes.data(), modes.size());
    Take();
  }
  std::string Take() {
    char buffer[64];
    std::size_t n = vterm_output_read(vt.get(), buffer, sizeof buffer);
    return std::string(buffer, n);
  }
  std::string Key(VTermKey key, int mod) {
    vterm_keyboard_key(vt.get(), key, static_cast<VTermModifier>(mod));
    return Take();
  }
  std::string Character(std::uint32_t c, int mod) {
    vterm_keyboard_unichar(vt.get(), c, static_cast<VTermModifier>(mod));
    return Take();
  }
};

// Bytes for a failure message: printable ASCII as it is, the rest in hex.
inline std::string Bytes(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x21 && c < 0x7F ? "%c" : "\\x%02x", c);
    out += hex;
  }
  return out;
}
