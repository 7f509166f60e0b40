// The key decoder: fixed tables from terminal input to PC BIOS values.
//
// Input forms understood:
//   printable ASCII and control bytes       the main-keyboard key (table kAscii)
//   UTF-8                                   its code page 437 byte, scan code 0
//   ESC x                                   Alt+x
//   CSI [1;m] A-D H F E G P Q S Z, SS3 x    cursor, F1-F4, keypad (FinalKey, Ss3Key)
//   CSI n[;m] ~                             editing and function keys (table kNumberedKeys)
//   CSI n ^, CSI n @, CSI n $               the same with Ctrl, Ctrl+Shift, Shift (rxvt-unicode)
//   CSI c;m u                               a character with modifiers
//   whole sequences of one terminal         rxvt-unicode, st, the Linux console (table kWholeSequences)
// with m = 1 + Shift + 2 Alt + 4 Ctrl. Everything else that looks like a
// sequence (replies, mouse, paste brackets, OSC and DCS strings) is dropped
// whole.
//
// Where terminals disagree on a sequence, xterm's meaning wins: CSI 23~ and
// CSI 24~ are F11 and F12, though rxvt-unicode sends them for Shift+F1 and
// Shift+F2.
#include "screen/key_decoder.h"

#include <array>

#include "screen/code_page.h"
#include "screen/escape_tokenizer.h"
#include "screen/utf8.h"

namespace {

// ---- Printable ASCII and control bytes ----

struct AsciiKey {
  std::uint8_t scanCode = 0;
  bool shifted = false;
  bool known = false;
};

constexpr std::array<AsciiKey, 128> kAscii = [] {
  std::array<AsciiKey, 128> table{};
  auto row = [&table](std::string_view plain, std::string_view shifted, int firstScan) {
    for (std::size_t i = 0; i < plain.size(); ++i) {
      table[static_cast<std::uint8_t>(plain[i])] = {static_cast<std::uint8_t>(firstScan + i), false, true};
      table[static_cast<std::uint8_t>(shifted[i])] = {static_cast<std::uint8_t>(firstScan + i), true, true};
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 2);
  row("qwertyuiop[]", "QWERTYUIOP{}", 16);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 30);
  row("\\", "|", 43);
  row("zxcvbnm,./", "ZXCVBNM<>?", 44);
  table[' '] = {57, false, true};
  return table;
}();

constexpr KeyEvent Key(int character, int scanCode, int shift) {
  return KeyEvent{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode),
                  static_cast<std::uint8_t>(shift)};
}

// A byte below 0x80 typed on its own.
KeyEvent ByteKey(std::uint8_t byte) {
  switch (byte) {
    case 0x0D: return kEnterKey;
    case 0x7F:
    case 0x08: return kBackspaceKey;
    case 0x09: return kTabKey;
    case 0x1B: return kEscKey;
    case 0x00: return Key(0, 3, kCtrlBit);  // Ctrl+@, Ctrl+2, Ctrl+Space: the BIOS reports 0x0300
    case 0x1C: return Key(0x1C, 43, kCtrlBit);
    case 0x1D: return Key(0x1D, 27, kCtrlBit);
    case 0x1E: return Key(0x1E, 7, kCtrlBit);
    case 0x1F: return Key(0x1F, 12, kCtrlBit);
    default: break;
  }
  if (byte < 0x20) return Key(byte, kAscii['a' + byte - 1].scanCode, kCtrlBit);
  AsciiKey key = kAscii[byte];
  return Key(byte, key.scanCode, key.shifted ? kLeftShiftBit : 0);
}

// Alt with a character: the BIOS gives no character, and its own scan codes
// for the digit row and for Tab.
KeyEvent AltKey(KeyEvent plain) {
  int scan = plain.scanCode;
  if (scan >= 2 && scan <= 13) scan += 118;  // Alt+1 .. Alt+= are 120 .. 131
  if (scan == 15) scan = 165;                // Alt+Tab
  return Key(0, scan, plain.shiftState | kAltBit);
}

// ---- Named keys behind CSI and SS3 ----

// BIOS scan codes of one key alone and with Shift, Ctrl or Alt.
struct NamedKey {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr NamedKey kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kCenter{76, 76, 143, 76}, kRight{77, 77, 116, 157}, kEnd{79, 79, 117, 159},
    kDown{80, 80, 145, 160}, kPgDn{81, 81, 118, 161}, kIns{82, 82, 146, 162}, kDel{83, 83, 147, 163},
    kBackTab{15, 15, 148, 165}, kNone{0, 0, 0, 0};

constexpr NamedKey Function(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i), static_cast<std::uint8_t>(94 + i),
          static_cast<std::uint8_t>(104 + i)};
}

// CSI finals with letters (xterm, VT220 and the Linux console agree on these).
NamedKey FinalKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'E': return kCenter;
    case 'G': return kCenter;  // the Linux console's keypad 5
    case 'P': return Function(1);
    case 'Q': return Function(2);
    case 'S': return Function(4);
    case 'Z': return kBackTab;
    default: return kNone;  // 'R' is a cursor report, never F3
  }
}

// The keys of CSI n ~ (and of rxvt-unicode's CSI n ^ $ @), with the shift
// the number itself carries. 25 to 34 are F13 to F20, which a PC keyboard
// does not have: rxvt-unicode and the Linux kernel's built-in keymap send
// them for Shift+F3 to Shift+F10, so that is what they are here.
struct NumberedKey {
  int number;
  NamedKey key;
  int shift;
};

constexpr NumberedKey kNumberedKeys[] = {
    {1, kHome, 0},  {2, kIns, 0},   {3, kDel, 0},    {4, kEnd, 0},   {5, kPgUp, 0}, {6, kPgDn, 0},
    {7, kHome, 0},  {8, kEnd, 0},   {11, Function(1), 0}, {12, Function(2), 0}, {13, Function(3), 0},
    {14, Function(4), 0}, {15, Function(5), 0}, {17, Function(6), 0}, {18, Function(7), 0},
    {19, Function(8), 0}, {20, Function(9), 0}, {21, Function(10), 0}, {23, Function(11), 0},
    {24, Function(12), 0}, {25, Function(3), kLeftShiftBit}, {26, Function(4), kLeftShiftBit},
    {28, Function(5), kLeftShiftBit}, {29, Function(6), kLeftShiftBit}, {31, Function(7), kLeftShiftBit},
    {32, Function(8), kLeftShiftBit}, {33, Function(9), kLeftShiftBit}, {34, Function(10), kLeftShiftBit},
};

const NumberedKey* FindNumberedKey(int number) {
  for (const NumberedKey& key : kNumberedKeys)
    if (key.number == number) return &key;
  return nullptr;  // 200 and 201 too: paste brackets
}

// Sequences that are one key as they stand, outside the patterns above.
struct WholeSequence {
  std::string_view bytes;
  NamedKey key;
  int shift;
};

constexpr WholeSequence kWholeSequences[] = {
    // The Linux console's F1-F5.
    {"\x1b[[A", Function(1), 0}, {"\x1b[[B", Function(2), 0}, {"\x1b[[C", Function(3), 0},
    {"\x1b[[D", Function(4), 0}, {"\x1b[[E", Function(5), 0},
    // rxvt-unicode's cursor keys with Shift and with Ctrl.
    {"\x1b[a", kUp, kLeftShiftBit}, {"\x1b[b", kDown, kLeftShiftBit},
    {"\x1b[c", kRight, kLeftShiftBit}, {"\x1b[d", kLeft, kLeftShiftBit},
    {"\x1bOa", kUp, kCtrlBit}, {"\x1bOb", kDown, kCtrlBit}, {"\x1bOc", kRight, kCtrlBit}, {"\x1bOd", kLeft, kCtrlBit},
    // st's editing keys while the keypad is numeric, as it always is for
    // us. Its Ctrl+Del, CSI M, is left to the mouse reports it looks like.
    {"\x1b[4h", kIns, 0}, {"\x1b[4l", kIns, kLeftShiftBit}, {"\x1b[L", kIns, kCtrlBit},
    {"\x1b[P", kDel, 0}, {"\x1b[2K", kDel, kLeftShiftBit}, {"\x1b[2J", kHome, kLeftShiftBit},
    {"\x1b[K", kEnd, kLeftShiftBit}, {"\x1b[J", kEnd, kCtrlBit},
};

const WholeSequence* FindWholeSequence(std::string_view bytes) {
  for (const WholeSequence& sequence : kWholeSequences)
    if (sequence.bytes == bytes) return &sequence;
  return nullptr;
}

// Modifier parameter m (1 + Shift + 2 Alt + 4 Ctrl) to BIOS shift bits.
int ShiftBits(int m) {
  int mods = m > 1 ? m - 1 : 0;
  return ((mods & 1) ? kLeftShiftBit : 0) | ((mods & 2) ? kAltBit : 0) | ((mods & 4) ? kCtrlBit : 0);
}

KeyEvent Named(NamedKey key, int shift) {
  int scan = (shift & kAltBit) ? key.alt : (shift & kCtrlBit) ? key.ctrl : (shift & kLeftShiftBit) ? key.shift : key.plain;
  if (key.plain == kBackTab.plain) shift |= kLeftShiftBit;  // CSI Z is Shift+Tab itself
  return Key(0, scan, shift);
}

DecodedKey WholeKey(const WholeSequence& sequence) {
  return {DecodeStatus::kKey, sequence.bytes.size(), Named(sequence.key, sequence.shift)};
}

// CSI n ~ (modifiers from m) and rxvt-unicode's CSI n ^, CSI n @, CSI n $.
DecodedKey NumberedKeyEvent(int number, int shift, std::size_t consumed) {
  const NumberedKey* key = FindNumberedKey(number);
  if (key == nullptr) return {DecodeStatus::kDropped, consumed, {}};
  return {DecodeStatus::kKey, consumed, Named(key->key, shift | key->shift)};
}

// SS3 x: application cursor keys, F1-F4 and the application keypad.
DecodedKey Ss3Key(std::string_view sequence) {
  if (const WholeSequence* whole = FindWholeSequence(sequence)) return WholeKey(*whole);
  char final = sequence[2];
  constexpr std::string_view kKeypad = "wxymtuvkqrspn";  // 7 8 9 - 4 5 6 + 1 2 3 0 .
  constexpr std::string_view kKeypadCharacters = "789-456+1230.";
  std::size_t pad = kKeypad.find(final);
  if (pad != std::string_view::npos) return {DecodeStatus::kKey, 3, Key(kKeypadCharacters[pad], 71 + pad, 0)};
  if (final == 'M') return {DecodeStatus::kKey, 3, kEnterKey};
  if (final == 'j') return {DecodeStatus::kKey, 3, Key('*', 55, 0)};
  if (final == 'o') return {DecodeStatus::kKey, 3, Key('/', 53, 0)};
  NamedKey key = final == 'R' ? Function(3) : FinalKey(final);
  if (key.plain == 0) return {DecodeStatus::kDropped, 3, {}};
  return {DecodeStatus::kKey, 3, Named(key, 0)};
}

// A character with modifiers, from CSI c;m u.
DecodedKey ModifiedCharacter(int character, int shift, std::size_t consumed) {
  if (character <= 0 || character >= 128) return {DecodeStatus::kDropped, consumed, {}};
  auto c = static_cast<std::uint8_t>(character);
  if ((shift & kLeftShiftBit) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  KeyEvent key = ByteKey(c);
  if (shift & kCtrlBit) {
    if (c == 13) key = Key(10, 28, 0);         // Ctrl+Enter
    else if (c == 127 || c == 8) key = Key(127, 14, 0);  // Ctrl+Backspace
    else if (c == 9) key = Key(0, 148, 0);     // Ctrl+Tab
    else if (c == '[') key = Key(0x1B, 26, 0);  // not the Esc key
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') key = Key(c & 0x1F, kAscii[c | 0x20].scanCode, 0);
    else if (c >= '@' && c <= '_') key = ByteKey(static_cast<std::uint8_t>(c & 0x1F));
    else if (c == '2') key = ByteKey(0);
    else if (c == '6') key = ByteKey(0x1E);
    else if (c == '-') key = ByteKey(0x1F);
    else return {DecodeStatus::kDropped, consumed, {}};  // no BIOS value for this Ctrl key
  }
  key.shiftState = static_cast<std::uint8_t>((key.shiftState & ~kLeftShiftBit) | shift);
  if (shift & kAltBit) key = AltKey(key);
  return {DecodeStatus::kKey, consumed, key};
}

// ---- Sequences ----

bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Up to two numeric parameters; sub-parameters after ':' are ignored.
struct Parameters {
  int first = 0, second = 0, count = 0;
  bool isPrivate = false;
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  if (!text.empty() && (text[0] == '<' || text[0] == '=' || text[0] == '>' || text[0] == '?')) p.isPrivate = true;
  int index = 0, value = 0;
  bool sub = false, any = false;
  auto store = [&] {
    if (index == 0) p.first = value;
    if (index == 1) p.second = value;
    ++index;
  };
  for (char ch : text) {
    if (ch == ';') {
      store();
      value = 0, sub = false;
    } else if (ch == ':') {
      sub = true;
    } else if (ch >= '0' && ch <= '9' && !sub) {
      value = value * 10 + (ch - '0');
      if (value > 100000) value = 100000;
    }
    any = true;
  }
  if (any) store();
  p.count = index;
  return p;
}

// A whole CSI unit as the tokenizer cut it; `ended` false when the bytes
// ran out inside it and the wait for the rest is over.
DecodedKey DecodeCsi(std::string_view unit, bool ended) {
  std::size_t size = unit.size();
  if (!ended) {
    if (size == 2) return {DecodeStatus::kKey, 2, AltKey(ByteKey('['))};
    return {DecodeStatus::kDropped, size, {}};
  }
  if (size < 3) return {DecodeStatus::kDropped, size, {}};  // broken off at once
  auto final = static_cast<std::uint8_t>(unit.back());
  std::size_t parametersEnd = 2;
  while (parametersEnd < size - 1 && IsParameter(static_cast<std::uint8_t>(unit[parametersEnd]))) ++parametersEnd;
  std::string_view parameters = unit.substr(2, parametersEnd - 2);
  // rxvt-unicode's Shift ends a numbered key with '$', which would be an
  // intermediate anywhere else: CSI 24 $ is Shift+F12.
  if (final == '$' && parametersEnd == size - 1 && !parameters.empty() &&
      parameters.find_first_not_of("0123456789") == std::string_view::npos)
    return NumberedKeyEvent(ParseParameters(parameters).first, kLeftShiftBit, size);
  if (const WholeSequence* whole = FindWholeSequence(unit)) return WholeKey(*whole);
  // Broken off before a final byte, with intermediates (no key has them),
  // an old mouse report, the Linux console's unknown CSI [ x.
  if (!IsFinal(final) || parametersEnd != size - 1 || unit.starts_with("\x1b[M") || unit.starts_with("\x1b[["))
    return {DecodeStatus::kDropped, size, {}};

  Parameters p = ParseParameters(parameters);
  if (p.isPrivate) return {DecodeStatus::kDropped, size, {}};
  if (final == '~') return NumberedKeyEvent(p.first, ShiftBits(p.second), size);
  if ((final == '^' || final == '@') && p.count == 1)
    return NumberedKeyEvent(p.first, ShiftBits(final == '^' ? 5 : 6), size);
  if (final == 'u') return ModifiedCharacter(p.first, ShiftBits(p.second), size);
  NamedKey key = FinalKey(static_cast<char>(final));
  if (key.plain == 0 || p.count > 2) return {DecodeStatus::kDropped, size, {}};
  return {DecodeStatus::kKey, size, Named(key, ShiftBits(p.count == 2 ? p.second : 1))};
}

// One UTF-8 character.
DecodedKey DecodeUtf8(std::string_view unit) {
  Utf8Character read = DecodeUtf8Character(unit);
  if (read.status != Utf8Status::kCharacter) return {DecodeStatus::kDropped, unit.size(), {}};
  int byte = UnicodeToCp437(read.character);
  if (byte < 0) return {DecodeStatus::kRefused, read.length, {}};
  return {DecodeStatus::kKey, read.length, Key(byte, 0, 0)};
}

DecodedKey DecodeEscape(std::string_view unit, bool ended) {
  if (unit.size() == 1) return {DecodeStatus::kKey, 1, kEscKey};  // alone, or the first of two Esc presses
  auto second = static_cast<std::uint8_t>(unit[1]);
  if (second == '[') return DecodeCsi(unit, ended);
  if (OpensSequence(static_cast<char>(second))) {
    if (unit.size() == 2) return {DecodeStatus::kKey, 2, AltKey(ByteKey(second))};  // nothing followed
    if (second == 'O') return Ss3Key(unit);
    return {DecodeStatus::kDropped, unit.size(), {}};  // a string: a reply, never a key
  }
  // Alt with a non-ASCII character: the BIOS has no value for it.
  if (second >= 0x80) return {DecodeStatus::kDropped, unit.size(), {}};
  return {DecodeStatus::kKey, 2, AltKey(ByteKey(second))};
}

}  // namespace

DecodedKey DecodeKey(std::string_view pending, int elapsedMs) {
  if (pending.empty()) return {DecodeStatus::kIncomplete, 0, {}};
  // The unit at the front, cut where every reader of keys cuts it.
  EscapeTokenizer tokenizer;
  std::size_t length = pending.size();
  bool ended = false;
  for (std::size_t i = 0; i < pending.size() && !ended; ++i) {
    TokenStep step = StepToken(tokenizer, static_cast<std::uint8_t>(pending[i]), TokenDialect::kKeys);
    if (step == TokenStep::kDone) length = i + 1, ended = true;
    if (step == TokenStep::kBreak) length = i, ended = true;
  }
  if (!ended && elapsedMs < kEscapeTimeoutMs) return {DecodeStatus::kIncomplete, 0, {}};
  std::string_view unit = pending.substr(0, length);
  auto first = static_cast<std::uint8_t>(unit[0]);
  if (first == 0x1B) return DecodeEscape(unit, ended);
  if (first < 0x80) return {DecodeStatus::kKey, 1, ByteKey(first)};
  return DecodeUtf8(unit);
}

std::vector<KeyEvent> DecodeKeys(std::string_view bytes) {
  std::vector<KeyEvent> keys;
  while (!bytes.empty()) {
    DecodedKey decoded = DecodeKey(bytes, 0);
    if (decoded.status == DecodeStatus::kIncomplete) decoded = DecodeKey(bytes, kEscapeTimeoutMs);
    if (decoded.status == DecodeStatus::kKey) keys.push_back(decoded.key);
    bytes.remove_prefix(decoded.consumed);
  }
  return keys;
}

KeyEvent CharacterKey(std::uint8_t character) { return character < 0x80 ? ByteKey(character) : Key(character, 0, 0); }
