// The decoder is checked against the bytes libvterm's keyboard encoder
// sends for each key, so the expectations do not come from our own table.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>

#include "harness/key_encoder.h"
#include "terminal_keys.h"

namespace {

// Short names for libvterm's modifier flags, which the encoder takes, so that each table row fits
// on one line.
constexpr int S = VTERM_MOD_SHIFT, A = VTERM_MOD_ALT, C = VTERM_MOD_CTRL;
// Shift-state bits that the decoder reports in KeyEvent; Shift is always expected as the
// left-Shift bit.
constexpr int kShift = kLeftShiftBit, kCtrl = kCtrlBit, kAlt = kAltBit;

// One key press: what libvterm's encoder is asked to send, and what DecodeKey must make of those
// bytes.
struct KeyCase {
  const char* name;
  VTermKey key;  // VTERM_KEY_NONE: `character` is typed instead
  uint32_t character;
  int mod;
  DecodeStatus status;
  // These three fields are compared only when status is kKey, so dropped and refused rows leave
  // them zero; a scan code of 0 marks a character with no key of its own, such as one translated
  // to code page 437.
  int expectCharacter, expectScan, expectShift;
};

// Function key n as an offset from VTERM_KEY_FUNCTION_0, so F(1) is the first function key and
// F(12) the twelfth.
VTermKey F(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }
constexpr auto kKey = DecodeStatus::kKey;
constexpr auto kDropped = DecodeStatus::kDropped;
constexpr auto kRefused = DecodeStatus::kRefused;

// Expectations differ by modifier even for one key: plain '1' expects scan code 2 but Alt+1
// expects 120, and Tab expects 15 while Ctrl+Tab expects 148. Ctrl+H expects no Ctrl bit because
// its byte is the one Backspace sends.
const KeyCase kCases[] = {
    // Printable ASCII: the main-keyboard scan code, Shift for capitals and shifted symbols.
    {"a", VTERM_KEY_NONE, 'a', 0, kKey, 'a', 30, 0},
    {"A", VTERM_KEY_NONE, 'A', S, kKey, 'A', 30, kShift},
    {"1", VTERM_KEY_NONE, '1', 0, kKey, '1', 2, 0},
    {"0", VTERM_KEY_NONE, '0', 0, kKey, '0', 11, 0},
    {".", VTERM_KEY_NONE, '.', 0, kKey, '.', 52, 0},
    {"*", VTERM_KEY_NONE, '*', S, kKey, '*', 9, kShift},
    {"+", VTERM_KEY_NONE, '+', S, kKey, '+', 13, kShift},
    {"space", VTERM_KEY_NONE, ' ', 0, kKey, ' ', 57, 0},
    {"~", VTERM_KEY_NONE, '~', S, kKey, '~', 41, kShift},
    {"?", VTERM_KEY_NONE, '?', S, kKey, '?', 53, kShift},
    {"|", VTERM_KEY_NONE, '|', S, kKey, '|', 43, kShift},
    // Keys with their own codes.
    {"Enter", VTERM_KEY_ENTER, 0, 0, kKey, 13, 28, 0},
    {"Backspace", VTERM_KEY_BACKSPACE, 0, 0, kKey, 8, 14, 0},
    {"Tab", VTERM_KEY_TAB, 0, 0, kKey, 9, 15, 0},
    {"Shift+Tab", VTERM_KEY_TAB, 0, S, kKey, 0, 15, kShift},
    {"Ctrl+Tab", VTERM_KEY_TAB, 0, C, kKey, 0, 148, kCtrl},
    {"Ctrl+Enter", VTERM_KEY_ENTER, 0, C, kKey, 10, 28, kCtrl},
    {"Ctrl+Backspace", VTERM_KEY_BACKSPACE, 0, C, kKey, 127, 14, kCtrl},
    // Control characters: the letter's scan code and Ctrl.
    {"Ctrl+A", VTERM_KEY_NONE, 'a', C, kKey, 1, 30, kCtrl},
    {"Ctrl+C", VTERM_KEY_NONE, 'c', C, kKey, 3, 46, kCtrl},
    {"Ctrl+Z", VTERM_KEY_NONE, 'z', C, kKey, 26, 44, kCtrl},
    {"Ctrl+I (not Tab)", VTERM_KEY_NONE, 'i', C, kKey, 9, 23, kCtrl},
    {"Ctrl+M (not Enter)", VTERM_KEY_NONE, 'm', C, kKey, 13, 50, kCtrl},
    {"Ctrl+H arrives as the Backspace byte", VTERM_KEY_NONE, 'h', C, kKey, 8, 14, 0},
    {"Ctrl+Space", VTERM_KEY_NONE, ' ', C, kKey, 0, 3, kCtrl},
    {"Ctrl+@", VTERM_KEY_NONE, '@', C, kKey, 0, 3, kCtrl},
    {"Ctrl+[", VTERM_KEY_NONE, '[', C, kKey, 27, 26, kCtrl},
    {"Ctrl+1 has no BIOS value", VTERM_KEY_NONE, '1', C, kDropped, 0, 0, 0},
    // Alt: no character, the key's scan code.
    {"Alt+a", VTERM_KEY_NONE, 'a', A, kKey, 0, 30, kAlt},
    {"Alt+1", VTERM_KEY_NONE, '1', A, kKey, 0, 120, kAlt},
    {"Alt+Enter", VTERM_KEY_ENTER, 0, A, kKey, 0, 28, kAlt},
    {"Alt+Backspace", VTERM_KEY_BACKSPACE, 0, A, kKey, 0, 14, kAlt},
    {"Alt+Tab", VTERM_KEY_TAB, 0, A, kKey, 0, 165, kAlt},
    {"Ctrl+Alt+a", VTERM_KEY_NONE, 'a', C | A, kKey, 0, 30, kCtrl | kAlt},
    // Cursor and editing keys.
    {"Up", VTERM_KEY_UP, 0, 0, kKey, 0, 72, 0},
    {"Down", VTERM_KEY_DOWN, 0, 0, kKey, 0, 80, 0},
    {"Left", VTERM_KEY_LEFT, 0, 0, kKey, 0, 75, 0},
    {"Right", VTERM_KEY_RIGHT, 0, 0, kKey, 0, 77, 0},
    {"Home", VTERM_KEY_HOME, 0, 0, kKey, 0, 71, 0},
    {"End", VTERM_KEY_END, 0, 0, kKey, 0, 79, 0},
    {"PgUp", VTERM_KEY_PAGEUP, 0, 0, kKey, 0, 73, 0},
    {"PgDn", VTERM_KEY_PAGEDOWN, 0, 0, kKey, 0, 81, 0},
    {"Ins", VTERM_KEY_INS, 0, 0, kKey, 0, 82, 0},
    {"Del", VTERM_KEY_DEL, 0, 0, kKey, 0, 83, 0},
    {"Shift+Up", VTERM_KEY_UP, 0, S, kKey, 0, 72, kShift},
    {"Ctrl+Left", VTERM_KEY_LEFT, 0, C, kKey, 0, 115, kCtrl},
    {"Ctrl+Right", VTERM_KEY_RIGHT, 0, C, kKey, 0, 116, kCtrl},
    {"Ctrl+End", VTERM_KEY_END, 0, C, kKey, 0, 117, kCtrl},
    {"Ctrl+Home", VTERM_KEY_HOME, 0, C, kKey, 0, 119, kCtrl},
    {"Ctrl+PgUp", VTERM_KEY_PAGEUP, 0, C, kKey, 0, 132, kCtrl},
    {"Ctrl+PgDn", VTERM_KEY_PAGEDOWN, 0, C, kKey, 0, 118, kCtrl},
    {"Alt+Up", VTERM_KEY_UP, 0, A, kKey, 0, 152, kAlt},
    {"Alt+Del", VTERM_KEY_DEL, 0, A, kKey, 0, 163, kAlt},
    // Function keys.
    {"F1", F(1), 0, 0, kKey, 0, 59, 0},
    {"F2", F(2), 0, 0, kKey, 0, 60, 0},
    {"F3", F(3), 0, 0, kKey, 0, 61, 0},
    {"F4", F(4), 0, 0, kKey, 0, 62, 0},
    {"F5", F(5), 0, 0, kKey, 0, 63, 0},
    {"F6", F(6), 0, 0, kKey, 0, 64, 0},
    {"F9", F(9), 0, 0, kKey, 0, 67, 0},
    {"F10", F(10), 0, 0, kKey, 0, 68, 0},
    {"F11", F(11), 0, 0, kKey, 0, 133, 0},
    {"F12", F(12), 0, 0, kKey, 0, 134, 0},
    {"Shift+F1", F(1), 0, S, kKey, 0, 84, kShift},
    {"Ctrl+F5", F(5), 0, C, kKey, 0, 98, kCtrl},
    {"Alt+F10", F(10), 0, A, kKey, 0, 113, kAlt},
    {"Ctrl+F12", F(12), 0, C, kKey, 0, 138, kCtrl},
    // CSI 1;5R is also a cursor report; reports are never keys.
    {"Ctrl+F3 looks like a cursor report", F(3), 0, C, kDropped, 0, 0, 0},
    // Keypad in normal mode: the digit.
    {"keypad 7", VTERM_KEY_KP_7, 0, 0, kKey, '7', 8, 0},
    // UTF-8 to code page 437.
    {"e acute", VTERM_KEY_NONE, 0xE9, 0, kKey, 0x82, 0, 0},
    {"box drawing", VTERM_KEY_NONE, 0x2500, 0, kKey, 0xC4, 0, 0},
    {"sigma", VTERM_KEY_NONE, 0x03C3, 0, kKey, 0xE5, 0, 0},
    {"euro has no code page 437 byte", VTERM_KEY_NONE, 0x20AC, 0, kRefused, 0, 0, 0},
    {"CJK", VTERM_KEY_NONE, 0x4E2D, 0, kRefused, 0, 0, 0},
};

// Each row's bytes come from libvterm, not from the decoder's own tables, so both sides of the
// comparison are independent.
TEST(KeyDecoder, AgreesWithTheTerminalEncoder) {
  KeyEncoder encoder;
  for (const KeyCase& c : kCases) {
    std::string bytes = c.key == VTERM_KEY_NONE ? encoder.Character(c.character, c.mod) : encoder.Key(c.key, c.mod);
    // Guards the encoding itself, because an empty string would decode as kIncomplete and the row
    // would fail for the wrong reason.
    ASSERT_FALSE(bytes.empty()) << c.name;
    DecodedKey decoded = DecodeKey(bytes, 0);
    // A row whose bytes could still begin a longer sequence stays pending at zero elapsed time.
    // Decoding again at kEscapeTimeoutMs, the first time at which pending input is settled, gives
    // its final meaning.
    if (decoded.status == DecodeStatus::kIncomplete) decoded = DecodeKey(bytes, kEscapeTimeoutMs);
    EXPECT_EQ(decoded.status, c.status) << c.name << " " << Bytes(bytes);
    // Every outcome, including dropped and refused ones, must use up all of the key's bytes so
    // that the next key starts on a clean boundary.
    EXPECT_EQ(decoded.consumed, bytes.size()) << c.name << " " << Bytes(bytes);
    if (c.status != DecodeStatus::kKey) continue;
    // The message prints the three bytes as numbers because the character may be a control byte or
    // unprintable.
    EXPECT_EQ(decoded.key, (KeyEvent{static_cast<uint8_t>(c.expectCharacter), static_cast<uint8_t>(c.expectScan),
                                     static_cast<uint8_t>(c.expectShift)}))
        << c.name << " " << Bytes(bytes) << " got " << int(decoded.key.character) << "," << int(decoded.key.scanCode)
        << "," << int(decoded.key.shiftState);
  }
}

// Variants other terminals send, and input that is no key.
struct ByteCase {
  // Decoded as a C string, so a row cannot include a NUL byte.
  const char* bytes;
  DecodeStatus status;
  // How many bytes the decoder must take. It is checked for every status, since dropped input must
  // be skipped by exactly its own length.
  std::size_t consumed;
  KeyEvent key;
};

// Several rows take fewer bytes than they are given. "\x1b\x1b" takes 1, so the second Esc starts
// the next key. "abc" takes 1, one key per call. The cut-off "\x1b[1;5\x03" takes 5 and leaves the
// control byte. Each malformed UTF-8 lead byte takes 1.
const ByteCase kByteCases[] = {
    {"\x1bOA", kKey, 3, kUpKey},
    {"\x1bOH", kKey, 3, kHomeKey},
    {"\x1bOF", kKey, 3, kEndKey},
    {"\x1b[1~", kKey, 4, kHomeKey},
    {"\x1b[7~", kKey, 4, kHomeKey},
    {"\x1b[4~", kKey, 4, kEndKey},
    {"\x1b[8~", kKey, 4, kEndKey},
    {"\x1bOR", kKey, 3, FunctionKey(3)},
    {"\x1b[13~", kKey, 5, FunctionKey(3)},
    {"\x1b[[A", kKey, 4, FunctionKey(1)},  // the Linux console
    {"\x1b[[E", kKey, 4, FunctionKey(5)},
    {"\x1bOw", kKey, 3, {'7', 71, 0}},  // application keypad: the keypad's own scan codes
    {"\x1bOn", kKey, 3, {'.', 83, 0}},
    {"\x1bOM", kKey, 3, kEnterKey},
    {"\x08", kKey, 1, kBackspaceKey},
    {"\r", kKey, 1, kEnterKey},
    {"\x1b\x1b", kKey, 1, kEscKey},  // Esc pressed twice: the first is an Esc
    {"\x1b[1;5F", kKey, 6, kCtrlEndKey},
    {"\x1b[3;5~", kKey, 6, {0, 147, kCtrlBit}},
    // rxvt-unicode: Ctrl and Ctrl+Shift as the final byte of its numbered keys.
    {"\x1b[3^", kKey, 4, {0, 147, kCtrlBit}},
    {"\x1b[3@", kKey, 4, {0, 147, kCtrlBit | kLeftShiftBit}},
    {"\x1b[99^", kDropped, 5, {}},
    // rxvt-unicode's Shift ends at its '$', whatever follows; with two
    // parameters the '$' is an intermediate again, as in a mode report.
    {"\x1b[24$x", kKey, 5, {0, 136, kLeftShiftBit}},
    {"\x1b[99$", kDropped, 5, {}},
    {"\x1b[4;1$y", kDropped, 7, {}},
    {"\x1b[[Z", kDropped, 4, {}},
    {"\x1b[33^", kKey, 5, {0, 102, kCtrlBit | kLeftShiftBit}},  // rxvt's Ctrl+Shift+F9
    {"abc", kKey, 1, {'a', 30, 0}},  // one key at a time
    // Terminal replies, mouse reports, paste brackets, focus events, strings.
    {"\x1b[12;40R", kDropped, 8, {}},
    {"\x1b[?62;22c", kDropped, 9, {}},
    {"\x1b[>1;10;0c", kDropped, 10, {}},
    {"\x1b[<0;10;5M", kDropped, 10, {}},
    {"\x1b[200~", kDropped, 6, {}},
    {"\x1b[201~", kDropped, 6, {}},
    {"\x1b[I", kDropped, 3, {}},
    {"\x1b[99~", kDropped, 5, {}},
    {"\x1b[2 q", kDropped, 5, {}},
    {"\x1b]11;rgb:0000/0000/0000\x1b\\", kDropped, 25, {}},
    {"\x1b]10;rgb:ffff/ffff/ffff\a", kDropped, 24, {}},
    {"\x1bP1$r0m\x1b\\", kDropped, 9, {}},
    {"\x1b[1;5\x03", kDropped, 5, {}},  // broken off by a control byte: that byte stays
    {"\x1bOz", kDropped, 3, {}},
    // Bytes that are not UTF-8.
    {"\xe9x", kDropped, 1, {}},
    {"\x80", kDropped, 1, {}},
    {"\xc0\x80", kDropped, 1, {}},  // overlong: never Ctrl+@
    {"\xc1\x81", kDropped, 1, {}},  // overlong: never "A"
    {"\xe0\x81\x81", kDropped, 1, {}},
    {"\xed\xa0\x80", kDropped, 1, {}},  // a surrogate
};

TEST(KeyDecoder, OtherVariantsAndInputThatIsNoKey) {
  for (const ByteCase& c : kByteCases) {
    // Zero elapsed time: every row here must be decided at once, without relying on the time-out.
    DecodedKey decoded = DecodeKey(c.bytes, 0);
    EXPECT_EQ(decoded.status, c.status) << Bytes(c.bytes);
    EXPECT_EQ(decoded.consumed, c.consumed) << Bytes(c.bytes);
    if (c.status == DecodeStatus::kKey) {
      EXPECT_EQ(decoded.key, c.key) << Bytes(c.bytes);
    }
  }
}

// Each terminal's own bytes are the key the PC BIOS reports, decided at
// once: nothing waits for the time-out.
TEST(KeyDecoder, WhatEachTerminalSends) {
  for (const terminal_keys::TerminalKey& row : terminal_keys::kTerminalKeys) {
    // Elapsed time 0 checks that a real terminal's key is recognised without waiting, so typing
    // never stalls on the time-out.
    DecodedKey decoded = DecodeKey(row.bytes, 0);
    std::string name = std::string(row.terminal) + " " + std::string(row.key) + " " + Bytes(row.bytes);
    EXPECT_EQ(decoded.status, DecodeStatus::kKey) << name;
    EXPECT_EQ(decoded.consumed, row.bytes.size()) << name;
    EXPECT_EQ(decoded.key, row.decoded) << name << " got " << int(decoded.key.scanCode) << ","
                                        << int(decoded.key.shiftState);
  }
}

// Each prefix must stay kIncomplete up to one millisecond before kEscapeTimeoutMs and be settled
// at exactly that value. A bare introducer becomes Alt plus its character; "\x1bO" carries Shift
// because O is a capital. A cut-off parameter list, string or UTF-8 sequence is dropped whole.
TEST(KeyDecoder, WaitsForTheRestOfASequenceThenGivesUp) {
  struct {
    const char* bytes;
    DecodeStatus afterTimeout;
    std::size_t consumed;
    KeyEvent key;
  } cases[] = {
      {"\x1b", DecodeStatus::kKey, 1, kEscKey},                // a lone Esc
      {"\x1b[", DecodeStatus::kKey, 2, {0, 26, kAltBit}},      // Alt+[
      {"\x1bO", DecodeStatus::kKey, 2, {0, 24, kAltBit | kLeftShiftBit}},  // Alt+O
      {"\x1b]", DecodeStatus::kKey, 2, {0, 27, kAltBit}},      // Alt+]
      {"\x1b[1;", DecodeStatus::kDropped, 4, {}},
      {"\x1b[24", DecodeStatus::kDropped, 4, {}},
      {"\x1b[[", DecodeStatus::kDropped, 3, {}},
      {"\x1b]11;rgb", DecodeStatus::kDropped, 8, {}},
      {"\xc3", DecodeStatus::kDropped, 1, {}},
      {"\xe2\x94", DecodeStatus::kDropped, 2, {}},
      {"\x1b\xc3", DecodeStatus::kDropped, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeKey(c.bytes, 0).status, DecodeStatus::kIncomplete) << Bytes(c.bytes);
    // One millisecond short still waits, so the boundary is inclusive at kEscapeTimeoutMs.
    EXPECT_EQ(DecodeKey(c.bytes, kEscapeTimeoutMs - 1).status, DecodeStatus::kIncomplete) << Bytes(c.bytes);
    DecodedKey late = DecodeKey(c.bytes, kEscapeTimeoutMs);
    EXPECT_EQ(late.status, c.afterTimeout) << Bytes(c.bytes);
    EXPECT_EQ(late.consumed, c.consumed) << Bytes(c.bytes);
    if (c.afterTimeout == DecodeStatus::kKey) {
      EXPECT_EQ(late.key, c.key) << Bytes(c.bytes);
    }
  }
  // With no bytes at all there is nothing to settle, however long the wait.
  EXPECT_EQ(DecodeKey("", 1000).status, DecodeStatus::kIncomplete);
}

// Traced through the script: 'a', 'B' with Shift, CSI D as Left, the paste brackets dropped while
// the 'x' between them is kept, the euro refused and skipped, '\r' as Enter, and the final lone
// Esc settled as a key rather than left pending.
TEST(KeyDecoder, DecodeKeysReadsAWholeScript) {
  std::vector<KeyEvent> keys = DecodeKeys("aB\x1b[D\x1b[200~x\x1b[201~\xe2\x82\xac\r\x1b");
  std::vector<KeyEvent> expected = {{'a', 30, 0}, {'B', 48, kLeftShiftBit}, kLeftKey, {'x', 45, 0}, kEnterKey, kEscKey};
  EXPECT_EQ(keys, expected);
}

// KeyCodeOf returns a nonzero character as it is, even 233 above 127. Otherwise it returns the
// negated scan code, so Left (75) gives -75 and F12 (134) gives -134. An all-zero event gives 0.
TEST(KeyDecoder, KeyCodes) {
  EXPECT_EQ(KeyCodeOf(kLeftKey), -75);
  EXPECT_EQ(KeyCodeOf({233, 0, 0}), 233);
  EXPECT_EQ(KeyCodeOf({'a', 30, 0}), 'a');
  EXPECT_EQ(KeyCodeOf({0, 0, 0}), 0);
  EXPECT_EQ(KeyCodeOf(FunctionKey(12)), -134);
}

}  // namespace
