// Terminal input bytes to PC BIOS key values. One pure function, fed the
// bytes not yet decoded and the time since the first of them arrived, so
// the same decoder serves the terminal console, the resident relay and the
// tests. Nothing here reads a file descriptor or keeps state.
//
// Values are those the PC BIOS reports for the same key on a US keyboard:
// character code, scan code and the shift bits below. The separate cursor
// keys report character 0 (not 0xE0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/scan_codes.h"

// Shift-state bits of a KeyEvent, as in the BIOS shift-flags byte.
inline constexpr std::uint8_t kRightShiftBit = 0x01;
inline constexpr std::uint8_t kLeftShiftBit = 0x02;  // every decoded Shift reports the left one
inline constexpr std::uint8_t kCtrlBit = 0x04;
inline constexpr std::uint8_t kAltBit = 0x08;
inline constexpr std::uint8_t kInsertToggleBit = 0x80;

// A lone ESC becomes the Esc key once this long has passed with nothing
// following; an incomplete sequence is dropped after the same time.
inline constexpr int kEscapeTimeoutMs = 30;

enum class DecodeStatus {
  kKey,         // `key` holds a key; `consumed` bytes used
  kIncomplete,  // a key may still be arriving: wait at most kEscapeTimeoutMs - elapsedMs, then ask again
  kDropped,     // `consumed` bytes were no key (unknown sequence, terminal reply, paste bracket)
  kRefused,     // `consumed` bytes were a character with no code page 437 byte: ring the field tone
};

struct DecodedKey {
  DecodeStatus status = DecodeStatus::kIncomplete;
  std::size_t consumed = 0;
  KeyEvent key;
};

// Decodes the key at the front of `pending`. `elapsedMs` is the time since
// its first byte arrived; at kEscapeTimeoutMs or more nothing more is
// awaited. An empty `pending` is kIncomplete.
DecodedKey DecodeKey(std::string_view pending, int elapsedMs);

// Every key in a complete input, as if typed with pauses: a trailing
// incomplete sequence counts as timed out. Dropped and refused input is
// left out. For scripted keys in tests: DecodeKeys("ab\x1b[D\r").
std::vector<KeyEvent> DecodeKeys(std::string_view bytes);

// The KeyCode of a key: its character code, or minus its scan code when
// it has no character; 0 for an entry that is 0 in both bytes.
inline KeyCode KeyCodeOf(const KeyEvent& key) {
  return key.character != 0 ? static_cast<KeyCode>(key.character) : static_cast<KeyCode>(-key.scanCode);
}

// Keys the programs act on, as scripts write them.
inline constexpr KeyEvent kEnterKey{13, kScanEnter, 0};
inline constexpr KeyEvent kEscKey{27, kScanEsc, 0};
inline constexpr KeyEvent kBackspaceKey{8, kScanBackspace, 0};
inline constexpr KeyEvent kTabKey{9, kScanTab, 0};
inline constexpr KeyEvent kHomeKey{0, kScanHome, 0};
inline constexpr KeyEvent kUpKey{0, kScanUp, 0};
inline constexpr KeyEvent kPgUpKey{0, kScanPgUp, 0};
inline constexpr KeyEvent kLeftKey{0, kScanLeft, 0};
inline constexpr KeyEvent kRightKey{0, kScanRight, 0};
inline constexpr KeyEvent kEndKey{0, kScanEnd, 0};
inline constexpr KeyEvent kDownKey{0, kScanDown, 0};
inline constexpr KeyEvent kPgDnKey{0, kScanPgDn, 0};
inline constexpr KeyEvent kInsKey{0, kScanIns, 0};
inline constexpr KeyEvent kDelKey{0, kScanDel, 0};
inline constexpr KeyEvent kCtrlLeftKey{0, kScanCtrlLeft, kCtrlBit};
inline constexpr KeyEvent kCtrlRightKey{0, kScanCtrlRight, kCtrlBit};
inline constexpr KeyEvent kCtrlEndKey{0, kScanCtrlEnd, kCtrlBit};
inline constexpr KeyEvent kCtrlCKey{3, 46, kCtrlBit};
inline constexpr KeyEvent FunctionKey(int n) {  // F1..F12
  return KeyEvent{0, static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n), 0};
}
// A printable ASCII character as typed on the main keyboard (Shift set
// for capitals and shifted symbols); other bytes as DecodeKey reads them.
KeyEvent CharacterKey(std::uint8_t character);
