// What real terminals send for keys, one row per terminal and key, with
// where the bytes were taken from. The key decoder test checks each row's
// PC BIOS value, the hot key test that the key armed as the hot key is
// recognised in the row's bytes (or, where another terminal means the same
// bytes otherwise, that it is not).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/key_decoder.h"

namespace terminal_keys {

// One captured key press. The key decoder test checks `bytes` against `decoded`, and the hot key
// test checks `bytes` against `hotKey` and `armable`.
struct TerminalKey {
  // Groups the rows. Each terminal's rows sit together in the table.
  std::string_view terminal;
  // One of the k… source strings below. A terminal's rows may cite two different sources, for
  // example a terminal description for plain keys and a key table or manual for modified ones.
  std::string_view source;
  // A label written as its source names the key, so the same press reads "Ctrl+F12" in one group
  // and "C-F12" in another.
  std::string_view key;
  // The same bytes may appear under several terminals. Because a decoder sees only bytes, such
  // rows must agree on `decoded`: "\x1b[24~" is Bios(134) for plain F12 on three terminals and
  // also for the Linux console's Ctrl+F12.
  std::string_view bytes;
  // Built with Bios(), so the first member is always 0 and only the scan code and shift byte vary.
  KeyEvent decoded;      // what the PC BIOS reports for what the bytes say
  // The key the user pressed, even where the bytes say something else. The Linux console's
  // Ctrl+F12 row holds Hot(kF12, kCtrl) while `decoded` is plain F12.
  std::uint16_t hotKey;  // the key pressed, as a HotKey: make code, shift mask in the high byte
  // False in three cases: the key is none a hot key is built from (keypad 5); the bytes mean
  // another key on other terminals (Shift+F1 sending F11's numbers); or the bytes cannot be told
  // apart from the unmodified key.
  bool armable;          // that hot key is recognised in these bytes
};

// Short names that keep each row on one line. They are the KeyEvent shift bits from key_decoder.h,
// kept apart from kShift/kCtrl/kAlt, which build the HotKey mask; the two encodings are not
// interchangeable.
constexpr std::uint8_t S = kLeftShiftBit, C = kCtrlBit, A = kAltBit;
// Gives the scan code the BIOS reports for the whole combination, which differs from the key's
// make code once a modifier is held: Ctrl+F12 is Bios(138, C) but Hot(kF12 = 88, kCtrl). Shift
// defaults to 0 for unmodified keys.
constexpr KeyEvent Bios(int scanCode, int shift = 0) {
  // The casts are needed because brace-initialising a byte member from an int is a narrowing
  // error. Every scan code in the table is at most 152, so none wraps.
  return KeyEvent{0, static_cast<std::uint8_t>(scanCode), static_cast<std::uint8_t>(shift)};
}
// Make codes, and the HotKey shift mask (left Shift 2, Ctrl 4, Alt 8).
enum Make : std::uint16_t {
  // Only the keys the table uses. The values are base make codes, which stay the same whatever
  // modifier is held.
  kF1 = 59, kF3 = 61, kF5 = 63, kF6 = 64, kF11 = 87, kF12 = 88, kTab = 15, kHome = 71, kUp = 72, kPgUp = 73,
  kLeft = 75, kPad5 = 76, kRight = 77, kEnd = 79, kIns = 82, kDel = 83,
};
// `<<` binds tighter than `|`, so the mask lands in the high byte. Example: Hot(kF12, kCtrl) = 88
// | 4 << 8 = 1112 (0x0458), and Hot(kF3, kCtrl | kShift) = 61 | 6 << 8 = 1597.
constexpr std::uint16_t Hot(Make key, int mask = 0) { return static_cast<std::uint16_t>(key | mask << 8); }
// HotKey mask bits, which combine with `|`: Ctrl+Shift is 6.
constexpr int kShift = 2, kCtrl = 4, kAlt = 8;

// The first two sources are captures of real key presses. The rest cite terminal description
// entries or key tables, whose entry names appear in parentheses in the rows' `key` labels.
constexpr std::string_view kXterm = "captured: XTerm(379) under Xvfb, keys pressed by xdotool";
constexpr std::string_view kTmux = "captured: tmux 3.3a send-keys into a pane (xterm-keys on, its default)";
constexpr std::string_view kVte = "vte-256color terminfo (ncurses-term)";
constexpr std::string_view kKitty = "xterm-kitty terminfo (kitty-terminfo 0.26.5)";
constexpr std::string_view kStInfo = "st-256color terminfo (ncurses-term)";
constexpr std::string_view kStKeys = "st's key table in config.def.h, keypad numeric (appkey -1)";
constexpr std::string_view kRxvtInfo = "rxvt-unicode terminfo (ncurses-term)";
constexpr std::string_view kRxvtDoc = "urxvt(7), Key Codes table";
constexpr std::string_view kLinuxInfo = "linux terminfo (ncurses)";
constexpr std::string_view kLinuxMap = "the kernel's built-in keymap, drivers/tty/vt/defkeymap.map";
constexpr std::string_view kScreen = "screen terminfo (ncurses)";

// Rows grouped by terminal. A combination whose bytes mean something unrelated to every other
// terminal gets no row at all, as noted in the comment after the st group.
constexpr TerminalKey kTerminalKeys[] = {
    {"xterm", kXterm, "Ctrl+F12", "\x1b[24;5~", Bios(138, C), Hot(kF12, kCtrl), true},
    {"xterm", kXterm, "Shift+F12", "\x1b[24;2~", Bios(136, S), Hot(kF12, kShift), true},
    {"xterm", kXterm, "Alt+F12", "\x1b[24;3~", Bios(140, A), Hot(kF12, kAlt), true},
    {"xterm", kXterm, "F1", "\x1bOP", Bios(59), Hot(kF1), true},
    {"xterm", kXterm, "Shift+F1", "\x1b[1;2P", Bios(84, S), Hot(kF1, kShift), true},
    {"xterm", kXterm, "Ctrl+F1", "\x1b[1;5P", Bios(94, C), Hot(kF1, kCtrl), true},
    {"xterm", kXterm, "Home", "\x1b[H", Bios(71), Hot(kHome), true},
    {"xterm", kXterm, "End", "\x1b[F", Bios(79), Hot(kEnd), true},
    {"xterm", kXterm, "Shift+Home", "\x1b[1;2H", Bios(71, S), Hot(kHome, kShift), true},
    {"xterm", kXterm, "Ctrl+End", "\x1b[1;5F", Bios(117, C), Hot(kEnd, kCtrl), true},
    {"xterm", kXterm, "Ctrl+Del", "\x1b[3;5~", Bios(147, C), Hot(kDel, kCtrl), true},
    {"xterm", kXterm, "Shift+Up", "\x1b[1;2A", Bios(72, S), Hot(kUp, kShift), true},
    {"xterm", kXterm, "Ctrl+Left", "\x1b[1;5D", Bios(115, C), Hot(kLeft, kCtrl), true},
    {"xterm", kXterm, "Shift+Tab", "\x1b[Z", Bios(15, S), Hot(kTab, kShift), true},

    {"tmux", kTmux, "C-F12", "\x1b[24;5~", Bios(138, C), Hot(kF12, kCtrl), true},
    {"tmux", kTmux, "S-F12", "\x1b[24;2~", Bios(136, S), Hot(kF12, kShift), true},
    {"tmux", kTmux, "M-F12", "\x1b[24;3~", Bios(140, A), Hot(kF12, kAlt), true},
    {"tmux", kTmux, "F1", "\x1bOP", Bios(59), Hot(kF1), true},
    {"tmux", kTmux, "S-F1", "\x1b[1;2P", Bios(84, S), Hot(kF1, kShift), true},
    {"tmux", kTmux, "Home", "\x1b[1~", Bios(71), Hot(kHome), true},
    {"tmux", kTmux, "End", "\x1b[4~", Bios(79), Hot(kEnd), true},
    {"tmux", kTmux, "C-PPage", "\x1b[5;5~", Bios(132, C), Hot(kPgUp, kCtrl), true},
    {"tmux", kTmux, "M-Up", "\x1b[1;3A", Bios(152, A), Hot(kUp, kAlt), true},
    {"tmux", kTmux, "BTab", "\x1b[Z", Bios(15, S), Hot(kTab, kShift), true},

    {"VTE", kVte, "Ctrl+F12 (kf36)", "\x1b[24;5~", Bios(138, C), Hot(kF12, kCtrl), true},
    {"VTE", kVte, "Shift+F12 (kf24)", "\x1b[24;2~", Bios(136, S), Hot(kF12, kShift), true},
    {"VTE", kVte, "F1 (kf1)", "\x1bOP", Bios(59), Hot(kF1), true},
    {"VTE", kVte, "Home (khome)", "\x1bOH", Bios(71), Hot(kHome), true},
    {"VTE", kVte, "End (kend)", "\x1bOF", Bios(79), Hot(kEnd), true},
    {"VTE", kVte, "Shift+Home (kHOM)", "\x1b[1;2H", Bios(71, S), Hot(kHome, kShift), true},
    {"VTE", kVte, "Shift+Del (kDC)", "\x1b[3;2~", Bios(83, S), Hot(kDel, kShift), true},
    // The keypad's 5 is no key a hot key is made of.
    {"VTE", kVte, "keypad 5 (kb2)", "\x1b[E", Bios(76), Hot(kPad5), false},

    {"kitty", kKitty, "Ctrl+F12 (kf36)", "\x1b[24;5~", Bios(138, C), Hot(kF12, kCtrl), true},
    {"kitty", kKitty, "F1 (kf1)", "\x1bOP", Bios(59), Hot(kF1), true},
    {"kitty", kKitty, "Shift+F1 (kf13)", "\x1b[1;2P", Bios(84, S), Hot(kF1, kShift), true},
    {"kitty", kKitty, "Home (khome)", "\x1bOH", Bios(71), Hot(kHome), true},
    {"kitty", kKitty, "End (kend)", "\x1bOF", Bios(79), Hot(kEnd), true},
    {"kitty", kKitty, "Shift+Left (kLFT)", "\x1b[1;2D", Bios(75, S), Hot(kLeft, kShift), true},
    {"kitty", kKitty, "Shift+Del (kDC)", "\x1b[3;2~", Bios(83, S), Hot(kDel, kShift), true},

    {"st", kStInfo, "Ctrl+F12 (kf36)", "\x1b[24;5~", Bios(138, C), Hot(kF12, kCtrl), true},
    {"st", kStInfo, "F1 (kf1)", "\x1bOP", Bios(59), Hot(kF1), true},
    {"st", kStInfo, "Home (khome)", "\x1b[1~", Bios(71), Hot(kHome), true},
    {"st", kStInfo, "End (kend)", "\x1b[4~", Bios(79), Hot(kEnd), true},
    {"st", kStKeys, "Del", "\x1b[P", Bios(83), Hot(kDel), true},
    {"st", kStKeys, "Ins", "\x1b[4h", Bios(82), Hot(kIns), true},
    {"st", kStKeys, "Ctrl+Ins", "\x1b[L", Bios(146, C), Hot(kIns, kCtrl), true},
    {"st", kStKeys, "Shift+Del", "\x1b[2K", Bios(83, S), Hot(kDel, kShift), true},
    {"st", kStKeys, "Shift+Home", "\x1b[2J", Bios(71, S), Hot(kHome, kShift), true},
    {"st", kStKeys, "Shift+End", "\x1b[K", Bios(79, S), Hot(kEnd, kShift), true},
    {"st", kStKeys, "Ctrl+End", "\x1b[J", Bios(117, C), Hot(kEnd, kCtrl), true},
    {"st", kStKeys, "Ctrl+Up", "\x1b[1;5A", Bios(141, C), Hot(kUp, kCtrl), true},
    // st's Ctrl+Del, CSI M, is the start of a mouse report to everyone else: no row.

    {"rxvt-unicode", kRxvtDoc, "Ctrl+F12", "\x1b[24^", Bios(138, C), Hot(kF12, kCtrl), true},
    {"rxvt-unicode", kRxvtDoc, "Shift+F12", "\x1b[24$", Bios(136, S), Hot(kF12, kShift), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Shift+F12", "\x1b[24@", Bios(138, C | S), Hot(kF12, kCtrl | kShift), true},
    {"rxvt-unicode", kRxvtInfo, "F1 (kf1)", "\x1b[11~", Bios(59), Hot(kF1), true},
    {"rxvt-unicode", kRxvtInfo, "F12 (kf12)", "\x1b[24~", Bios(134), Hot(kF12), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+F1", "\x1b[11^", Bios(94, C), Hot(kF1, kCtrl), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+F3 (kf13)", "\x1b[25~", Bios(86, S), Hot(kF3, kShift), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Shift+F3", "\x1b[25^", Bios(96, C | S), Hot(kF3, kCtrl | kShift), true},
    // Shift+F1 and Ctrl+Shift+F1 send F11's numbers: xterm's meaning wins.
    {"rxvt-unicode", kRxvtDoc, "Shift+F1", "\x1b[23~", Bios(133), Hot(kF1, kShift), false},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Shift+F1", "\x1b[23^", Bios(137, C), Hot(kF1, kCtrl | kShift), false},
    {"rxvt-unicode", kRxvtInfo, "Home (khome)", "\x1b[7~", Bios(71), Hot(kHome), true},
    {"rxvt-unicode", kRxvtInfo, "End (kend)", "\x1b[8~", Bios(79), Hot(kEnd), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+Home (kHOM)", "\x1b[7$", Bios(71, S), Hot(kHome, kShift), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+End (kEND)", "\x1b[8$", Bios(79, S), Hot(kEnd, kShift), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+Del (kDC)", "\x1b[3$", Bios(83, S), Hot(kDel, kShift), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Del", "\x1b[3^", Bios(147, C), Hot(kDel, kCtrl), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Home", "\x1b[7^", Bios(119, C), Hot(kHome, kCtrl), true},
    {"rxvt-unicode", kRxvtDoc, "Shift+Up", "\x1b[a", Bios(72, S), Hot(kUp, kShift), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+Left (kLFT)", "\x1b[d", Bios(75, S), Hot(kLeft, kShift), true},
    {"rxvt-unicode", kRxvtInfo, "Shift+Right (kRIT)", "\x1b[c", Bios(77, S), Hot(kRight, kShift), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Up", "\x1bOa", Bios(141, C), Hot(kUp, kCtrl), true},
    {"rxvt-unicode", kRxvtDoc, "Ctrl+Left", "\x1bOd", Bios(115, C), Hot(kLeft, kCtrl), true},

    {"Linux console", kLinuxInfo, "F1 (kf1)", "\x1b[[A", Bios(59), Hot(kF1), true},
    {"Linux console", kLinuxInfo, "F5 (kf5)", "\x1b[[E", Bios(63), Hot(kF5), true},
    {"Linux console", kLinuxInfo, "F6 (kf6)", "\x1b[17~", Bios(64), Hot(kF6), true},
    {"Linux console", kLinuxInfo, "F12 (kf12)", "\x1b[24~", Bios(134), Hot(kF12), true},
    {"Linux console", kLinuxMap, "Shift+F3 (F13)", "\x1b[25~", Bios(86, S), Hot(kF3, kShift), true},
    // Ctrl+F12 is F12 itself there: no pop-up on that console.
    {"Linux console", kLinuxMap, "Ctrl+F12", "\x1b[24~", Bios(134), Hot(kF12, kCtrl), false},
    {"Linux console", kLinuxInfo, "Home (khome)", "\x1b[1~", Bios(71), Hot(kHome), true},
    {"Linux console", kLinuxInfo, "End (kend)", "\x1b[4~", Bios(79), Hot(kEnd), true},
    {"Linux console", kLinuxInfo, "keypad 5 (kb2)", "\x1b[G", Bios(76), Hot(kPad5), false},

    {"screen", kScreen, "F1 (kf1)", "\x1bOP", Bios(59), Hot(kF1), true},
    {"screen", kScreen, "F12 (kf12)", "\x1b[24~", Bios(134), Hot(kF12), true},
    {"screen", kScreen, "Home (khome)", "\x1b[1~", Bios(71), Hot(kHome), true},
    {"screen", kScreen, "End (kend)", "\x1b[4~", Bios(79), Hot(kEnd), true},
    {"screen", kScreen, "Up (kcuu1)", "\x1bOA", Bios(72), Hot(kUp), true},
    {"screen", kScreen, "Shift+Tab (kcbt)", "\x1b[Z", Bios(15, S), Hot(kTab, kShift), true},
};

}  // namespace terminal_keys
