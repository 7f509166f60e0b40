// The PC BIOS scan codes the programs, the field editor, the key decoder and
// the hot key name, and the KeyCodes of the keys among them that have no
// character (a KeyCode is minus the scan code then; see console.h).
#pragma once

#include <cstdint>

#include "screen/console.h"

inline constexpr std::uint8_t kScanEsc = 1;
inline constexpr std::uint8_t kScanBackspace = 14;
inline constexpr std::uint8_t kScanTab = 15;
inline constexpr std::uint8_t kScanEnter = 28;
inline constexpr std::uint8_t kScanC = 46;  // the C key: Ctrl+C
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;

// KeyCodes: characters as themselves, the other keys as minus their scan code.
inline constexpr KeyCode kCodeBackspace = 8;
inline constexpr KeyCode kCodeEnter = 13;
inline constexpr KeyCode kCodeEsc = 27;
inline constexpr KeyCode kCodeHome = -kScanHome;
inline constexpr KeyCode kCodeUp = -kScanUp;
inline constexpr KeyCode kCodePgUp = -kScanPgUp;
inline constexpr KeyCode kCodeLeft = -kScanLeft;
inline constexpr KeyCode kCodeRight = -kScanRight;
inline constexpr KeyCode kCodeEnd = -kScanEnd;
inline constexpr KeyCode kCodeDown = -kScanDown;
inline constexpr KeyCode kCodePgDn = -kScanPgDn;
inline constexpr KeyCode kCodeIns = -kScanIns;
inline constexpr KeyCode kCodeDel = -kScanDel;
