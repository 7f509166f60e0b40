/*
 * Maps protocol key codes to PC make codes and tracks which modifier keys are held, so the hot key
 * can be told by scan code and shift mask. KittyScanCode looks a code up in kScanCodes, then in
 * the F1 to F10 and printable ranges. PcShiftMask turns the held set into the PC mask.
 * TrackKeyEvent corrects the held set from an event's mods field, tests a press against the hot
 * key, and only then records the event's own modifier key.
 */
#include "resident/kitty_hot_key.h"

#include <array>

#include "screen/key_decoder.h"

namespace {

struct ScanCode {
  std::uint32_t code;
  std::uint8_t scanCode;
};
// Several codes share one scan code: both Ctrl keys, both Alt keys, keypad digits with the cursor
// block they double as.
constexpr std::array kScanCodes{
    ScanCode{kKittyEscape, 1},        ScanCode{kKittyBackspace, 14},      ScanCode{kKittyTab, 15},
    ScanCode{kKittyEnter, 28},        ScanCode{kKittyLeftControl, 29},    ScanCode{kKittyRightControl, 29},
    ScanCode{kKittyLeftShift, 42},    ScanCode{kKittyRightShift, 54},     ScanCode{kKittyLeftAlt, 56},
    ScanCode{kKittyRightAlt, 56},     ScanCode{kKittyCapsLock, 58},       ScanCode{kKittyNumLock, 69},
    ScanCode{kKittyScrollLock, 70},   ScanCode{kKittyHome, 71},           ScanCode{kKittyUp, 72},
    ScanCode{kKittyPageUp, 73},       ScanCode{kKittyLeft, 75},           ScanCode{kKittyKpBegin, 76},
    ScanCode{kKittyRight, 77},        ScanCode{kKittyEnd, 79},            ScanCode{kKittyDown, 80},
    ScanCode{kKittyPageDown, 81},     ScanCode{kKittyInsert, 82},         ScanCode{kKittyDelete, 83},
    ScanCode{kKittyF1 + 10, 87},      ScanCode{kKittyF1 + 11, 88},        ScanCode{kKittyKp0 + 7, 71},
    ScanCode{kKittyKp0 + 8, 72},      ScanCode{kKittyKp0 + 9, 73},        ScanCode{kKittyKpSubtract, 74},
    ScanCode{kKittyKp0 + 4, 75},      ScanCode{kKittyKp0 + 5, 76},        ScanCode{kKittyKp0 + 6, 77},
    ScanCode{kKittyKpAdd, 78},        ScanCode{kKittyKp0 + 1, 79},        ScanCode{kKittyKp0 + 2, 80},
    ScanCode{kKittyKp0 + 3, 81},      ScanCode{kKittyKp0, 82},            ScanCode{kKittyKpDecimal, 83},
    ScanCode{kKittyKpMultiply, 55},   ScanCode{kKittyKpDivide, 53},       ScanCode{kKittyKpEnter, 28},
    ScanCode{kKittyKpLeft, 75},       ScanCode{kKittyKpLeft + 1, 77},     ScanCode{kKittyKpLeft + 2, 72},
    ScanCode{kKittyKpLeft + 3, 80},   ScanCode{kKittyKpLeft + 4, 73},     ScanCode{kKittyKpLeft + 5, 81},
    ScanCode{kKittyKpLeft + 6, 71},   ScanCode{kKittyKpLeft + 7, 79},     ScanCode{kKittyKpLeft + 8, 82},
    ScanCode{kKittyKpLeft + 9, 83},
};

// Meaningful only for codes IsHeldKey accepts.
constexpr std::uint16_t Bit(std::uint32_t code) { return static_cast<std::uint16_t>(1u << (code - kKittyLeftShift)); }

// The two keys of each kind, by its bit in the mods field.
struct ModifierKind {
  int bit;
  std::uint32_t left, right;
};
constexpr ModifierKind kKinds[] = {
    {kKittyShift, kKittyLeftShift, kKittyRightShift}, {kKittyAlt, kKittyLeftAlt, kKittyRightAlt},
    {kKittyCtrl, kKittyLeftControl, kKittyRightControl}, {kKittySuper, kKittyLeftSuper, kKittyRightSuper},
    {kKittyHyper, kKittyLeftHyper, kKittyRightHyper}, {kKittyMeta, kKittyLeftMeta, kKittyRightMeta},
};

bool IsHeldKey(std::uint32_t code) { return code >= kKittyLeftShift && code <= kKittyRightMeta; }

}  // namespace

int KittyScanCode(std::uint32_t code) {
  for (const ScanCode& entry : kScanCodes)
    if (entry.code == code) return entry.scanCode;
  // F1 to F10 run on from 59: F3 gives 61; F11 and F12 are in the table.
  if (code >= kKittyF1 && code < kKittyF1 + 10) return static_cast<int>(59 + code - kKittyF1);
  // Capitals are skipped, so a letter is found only by its lower-case code.
  if (code > ' ' && code < 0x7F && !(code >= 'A' && code <= 'Z')) return CharacterKey(static_cast<std::uint8_t>(code)).scanCode;
  if (code == ' ') return 57;
  return 0;
}

int PcShiftMask(const HeldModifiers& held, std::uint32_t except) {
  std::uint16_t keys = held.keys;
  // The event's own key is left out. For hot key 0x042A (scan code 42, mask 4), a press of left
  // Shift while Ctrl is down matches.
  if (IsHeldKey(except)) keys = static_cast<std::uint16_t>(keys & ~Bit(except));
  constexpr std::uint16_t kOthers = Bit(kKittyLeftSuper) | Bit(kKittyRightSuper) | Bit(kKittyLeftHyper) |
                                    Bit(kKittyRightHyper) | Bit(kKittyLeftMeta) | Bit(kKittyRightMeta);
  // -1 never equals a high byte, so Super, Hyper or Meta held blocks every hot key.
  if (keys & kOthers) return -1;
  int mask = 0;
  if (keys & Bit(kKittyRightShift)) mask |= 1;
  if (keys & Bit(kKittyLeftShift)) mask |= 2;
  if (keys & (Bit(kKittyLeftControl) | Bit(kKittyRightControl))) mask |= 4;
  if (keys & (Bit(kKittyLeftAlt) | Bit(kKittyRightAlt))) mask |= 8;
  return mask;
}

bool KittyCanReport(std::uint16_t hotKey) {
  int scanCode = hotKey & 0xFF;
  if ((hotKey >> 8) & ~0x0F || scanCode == 0) return false;
  // Reportable when some code below 0x80, or in the functional range, has this scan code.
  for (std::uint32_t code = 1; code < 0x80; ++code)
    if (KittyScanCode(code) == scanCode) return true;
  for (std::uint32_t code = kKittyInsert; code <= kKittyIsoLevel5Shift; ++code)
    if (KittyScanCode(code) == scanCode) return true;
  return false;
}

bool TrackKeyEvent(HeldModifiers& held, const KittyKey& key, std::uint16_t hotKey) {
  for (const ModifierKind& kind : kKinds) {
    // The event's own kind is skipped, because terminals set its bit differently; its press or
    // release below decides it.
    if (key.code == kind.left || key.code == kind.right) continue;  // its own bit: either way
    std::uint16_t both = static_cast<std::uint16_t>(Bit(kind.left) | Bit(kind.right));
    // A kind missing from mods clears both sides, catching releases that were missed.
    if (!(key.modifiers & kind.bit)) held.keys = static_cast<std::uint16_t>(held.keys & ~both);
    else if (!(held.keys & both)) held.keys |= Bit(kind.left);  // pressed unseen: the side is a guess
  }
  bool press = key.event == KittyEvent::kPress;
  // Tested before the event's own key is recorded; only presses count, so repeats and releases
  // never fire.
  bool hot = press && KittyScanCode(key.code) == (hotKey & 0xFF) && PcShiftMask(held, key.code) == (hotKey >> 8);
  if (IsHeldKey(key.code)) {
    // A repeat keeps the key held.
    if (key.event == KittyEvent::kRelease) held.keys = static_cast<std::uint16_t>(held.keys & ~Bit(key.code));
    else held.keys |= Bit(key.code);
  }
  return hot;
}
