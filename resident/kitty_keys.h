// Key events of the progressive keyboard protocol some terminals speak
// (CSI key[:shifted[:base]] ; mods[:event] ; text u, and the legacy-shaped
// CSI 1;mods[:event] A..F,H,P,Q,S and CSI n;mods[:event] ~), read from one
// input unit and written again as the bytes a program inside the relay
// expects: a legacy terminal's, in the program's current modes, or the
// protocol's own, cut down to the flags the program asked for.
//
// Pure functions over records: no file descriptor, no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Key codes of the keys that type no text (the protocol's private-use range).
enum KittyCode : std::uint32_t {
  kKittyEnter = 13,
  kKittyTab = 9,
  kKittyEscape = 27,
  kKittyBackspace = 127,
  kKittyInsert = 57348,
  kKittyDelete = 57349,
  kKittyLeft = 57350,
  kKittyRight = 57351,
  kKittyUp = 57352,
  kKittyDown = 57353,
  kKittyPageUp = 57354,
  kKittyPageDown = 57355,
  kKittyHome = 57356,
  kKittyEnd = 57357,
  kKittyCapsLock = 57358,
  kKittyScrollLock = 57359,
  kKittyNumLock = 57360,
  kKittyMenu = 57363,
  kKittyF1 = 57364,  // F1..F35 follow in order
  kKittyF35 = 57398,
  kKittyKp0 = 57399,  // KP_0..KP_9 follow in order
  kKittyKpDecimal = 57409,
  kKittyKpDivide = 57410,
  kKittyKpMultiply = 57411,
  kKittyKpSubtract = 57412,
  kKittyKpAdd = 57413,
  kKittyKpEnter = 57414,
  kKittyKpEqual = 57415,
  kKittyKpSeparator = 57416,
  kKittyKpLeft = 57417,  // then RIGHT, UP, DOWN, PAGE_UP, PAGE_DOWN, HOME, END, INSERT, DELETE
  kKittyKpBegin = 57427,
  kKittyLeftShift = 57441,
  kKittyLeftControl = 57442,
  kKittyLeftAlt = 57443,
  kKittyLeftSuper = 57444,
  kKittyLeftHyper = 57445,
  kKittyLeftMeta = 57446,
  kKittyRightShift = 57447,
  kKittyRightControl = 57448,
  kKittyRightAlt = 57449,
  kKittyRightSuper = 57450,
  kKittyRightHyper = 57451,
  kKittyRightMeta = 57452,
  kKittyIsoLevel3Shift = 57453,
  kKittyIsoLevel5Shift = 57454,
};

// Modifier bits: the mods field less one.
inline constexpr int kKittyShift = 1, kKittyAlt = 2, kKittyCtrl = 4, kKittySuper = 8, kKittyHyper = 16,
                     kKittyMeta = 32, kKittyCapsLockBit = 64, kKittyNumLockBit = 128;

// Progressive enhancement flags.
inline constexpr int kKittyDisambiguate = 1, kKittyEventTypes = 2, kKittyAlternateKeys = 4,
                     kKittyAllKeys = 8, kKittyText = 16;
// What the relay asks of the terminal: every key as an escape code, with
// press, repeat and release and the text it types.
inline constexpr int kKittyRelayFlags = kKittyDisambiguate | kKittyEventTypes | kKittyAllKeys | kKittyText;

enum class KittyEvent : std::uint8_t { kPress = 1, kRepeat = 2, kRelease = 3 };

inline constexpr std::size_t kKittyMaxText = 16;  // code points of associated text kept

struct KittyKey {
  std::uint32_t code = 0;     // Unicode of the unshifted key, or a KittyCode
  std::uint32_t shifted = 0;  // alternate keys, 0 when not sent
  std::uint32_t base = 0;
  int modifiers = 0;          // bits as above
  KittyEvent event = KittyEvent::kPress;
  std::string text;           // the associated text as UTF-8, empty when none
};

// Reads one whole unit; false when it is no key event of the protocol
// (a reply, a paste bracket, a cursor report, anything else).
bool ParseKittyKey(std::string_view unit, KittyKey& key);

bool IsKittyModifierKey(std::uint32_t code);  // Shift, Ctrl, ... and the lock keys

// The program's modes that change what a legacy terminal sends.
struct LegacyKeyModes {
  bool applicationCursor = false;  // DECCKM
  bool applicationKeypad = false;  // DECKPAM
  bool newLineMode = false;        // LNM: Enter sends CR LF
  int modifyOtherKeys = 0;         // xterm's CSI > 4 ; n m
};

// Appends the bytes a legacy terminal sends for `key`; nothing for a
// release, a modifier alone or a key such terminals do not have.
void EncodeLegacyKey(const KittyKey& key, const LegacyKeyModes& modes, std::string& out);

// Appends `key` as the terminal would send it to a program that asked for
// `flags` itself (0: as EncodeLegacyKey).
void EncodeKittyKey(const KittyKey& key, int flags, const LegacyKeyModes& modes, std::string& out);

// UTF-8 of one code point.
void AppendUtf8(std::uint32_t codePoint, std::string& out);
