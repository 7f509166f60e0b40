// The hot key as a terminal delivers it. A HotKey is the PC's scan code
// (low byte) and the exact shift keys held (high byte: 1 right Shift,
// 2 left Shift, 4 Ctrl, 8 Alt). A terminal sends bytes, not scan codes, so
// each HotKey is turned into the byte sequences terminals send for it; one
// they cannot report is replaced by Ctrl+F12.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kFallbackHotKey = 0x0458;  // Ctrl (4) + F12 (scan code 0x58)
inline constexpr std::string_view kFallbackHotKeyText = "Control - F12";

// The byte sequences that mean the hot key; count 0 when no terminal can
// report it (a shift key alone, Ctrl with left Shift told from right Shift,
// Ctrl+I told from Tab).
struct HotKeyForms {
  std::array<std::string, 8> forms;
  int count = 0;
};
HotKeyForms HotKeyBytes(std::uint16_t hotKey);

// The name of a key terminals can send, as messages give it: "Control - F12",
// "Alt - X", "Right Shift - Up".
std::string HotKeyName(std::uint16_t hotKey);

// The key that will really be armed and the name every message must use:
// the configured text, or when that is blank the key's name.
struct ArmedHotKey {
  std::uint16_t hotKey = kFallbackHotKey;
  std::string text{kFallbackHotKeyText};
};
ArmedHotKey ArmHotKey(std::uint16_t hotKey, std::string_view hotKeyText);

bool IsHotKey(const HotKeyForms& forms, std::string_view unit);
// True when `unit` may still grow into the hot key.
bool IsHotKeyPrefix(const HotKeyForms& forms, std::string_view unit);

