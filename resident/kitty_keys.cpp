// The protocol's key events and the legacy bytes for them.
//
// Legacy bytes follow libvterm's encoder (the tests hold them to it), with
// xterm's bytes where the two part: Ctrl+I, J, M and [ are HT, LF, CR and
// ESC, Shift+Space is a space and keypad Enter is Enter. Ctrl with Shift
// and a letter is the letter's control byte, as in xterm. Super, Hyper and
// Meta reach no legacy program: such terminals never see them.
#include "resident/kitty_keys.h"

#include <array>

namespace {

constexpr int kMaxSubfields[3] = {3, 2, static_cast<int>(kKittyMaxText)};

// Functional keys that keep a legacy shape: CSI number ~ or CSI 1 letter.
// The first row of a key is the form the terminal sends for it.
struct LegacyForm {
  std::uint32_t code;
  int number;
  char final;
};
constexpr std::array kLegacyForms{
    LegacyForm{kKittyUp, 1, 'A'},       LegacyForm{kKittyDown, 1, 'B'},     LegacyForm{kKittyRight, 1, 'C'},
    LegacyForm{kKittyLeft, 1, 'D'},     LegacyForm{kKittyKpBegin, 1, 'E'},  LegacyForm{kKittyEnd, 1, 'F'},
    LegacyForm{kKittyHome, 1, 'H'},     LegacyForm{kKittyF1, 1, 'P'},       LegacyForm{kKittyF1 + 1, 1, 'Q'},
    LegacyForm{kKittyF1 + 3, 1, 'S'},   LegacyForm{kKittyInsert, 2, '~'},   LegacyForm{kKittyDelete, 3, '~'},
    LegacyForm{kKittyPageUp, 5, '~'},   LegacyForm{kKittyPageDown, 6, '~'}, LegacyForm{kKittyHome, 7, '~'},
    LegacyForm{kKittyEnd, 8, '~'},      LegacyForm{kKittyF1, 11, '~'},      LegacyForm{kKittyF1 + 1, 12, '~'},
    LegacyForm{kKittyF1 + 2, 13, '~'},  LegacyForm{kKittyF1 + 3, 14, '~'},  LegacyForm{kKittyF1 + 4, 15, '~'},
    LegacyForm{kKittyF1 + 5, 17, '~'},  LegacyForm{kKittyF1 + 6, 18, '~'},  LegacyForm{kKittyF1 + 7, 19, '~'},
    LegacyForm{kKittyF1 + 8, 20, '~'},  LegacyForm{kKittyF1 + 9, 21, '~'},  LegacyForm{kKittyF1 + 10, 23, '~'},
    LegacyForm{kKittyF1 + 11, 24, '~'}, LegacyForm{kKittyMenu, 29, '~'},
};

const LegacyForm* FormOf(std::uint32_t code) {
  for (const LegacyForm& form : kLegacyForms)
    if (form.code == code) return &form;
  return nullptr;
}

std::uint32_t CodeOfForm(int number, char final) {
  for (const LegacyForm& form : kLegacyForms)
    if (form.number == number && form.final == final) return form.code;
  return 0;
}

// Keypad keys: the character they type and their application-mode letter.
struct KeypadKey {
  std::uint32_t code;
  char character;
  char application;
};
constexpr std::array kKeypadKeys{
    KeypadKey{kKittyKp0, '0', 'p'},          KeypadKey{kKittyKp0 + 1, '1', 'q'},
    KeypadKey{kKittyKp0 + 2, '2', 'r'},      KeypadKey{kKittyKp0 + 3, '3', 's'},
    KeypadKey{kKittyKp0 + 4, '4', 't'},      KeypadKey{kKittyKp0 + 5, '5', 'u'},
    KeypadKey{kKittyKp0 + 6, '6', 'v'},      KeypadKey{kKittyKp0 + 7, '7', 'w'},
    KeypadKey{kKittyKp0 + 8, '8', 'x'},      KeypadKey{kKittyKp0 + 9, '9', 'y'},
    KeypadKey{kKittyKpDecimal, '.', 'n'},    KeypadKey{kKittyKpDivide, '/', 'o'},
    KeypadKey{kKittyKpMultiply, '*', 'j'},   KeypadKey{kKittyKpSubtract, '-', 'm'},
    KeypadKey{kKittyKpAdd, '+', 'k'},        KeypadKey{kKittyKpEnter, '\r', 'M'},
    KeypadKey{kKittyKpEqual, '=', 'X'},      KeypadKey{kKittyKpSeparator, ',', 'l'},
};

// The keypad's cursor block (NumLock off) is the cursor block.
constexpr std::uint32_t kKeypadCursorKeys[] = {kKittyLeft,   kKittyRight,    kKittyUp,   kKittyDown,
                                               kKittyPageUp, kKittyPageDown, kKittyHome, kKittyEnd,
                                               kKittyInsert, kKittyDelete};

// Shifted characters of the US layout, for a key reported without its text.
char UsShifted(std::uint32_t c) {
  constexpr std::string_view kPlain = "1234567890-=[]\\;',./`", kShifted = "!@#$%^&*()_+{}|:\"<>?~";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  std::size_t at = c < 0x80 ? kPlain.find(static_cast<char>(c)) : std::string_view::npos;
  return at == std::string_view::npos ? 0 : kShifted[at];
}

bool IsTextCodePoint(std::uint32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

// CSI [1;m] final, or SS3 final when plain and `ss3`.
void LetterKey(char final, int m, bool ss3, std::string& out) {
  if (m == 0) {
    out += ss3 ? "\x1bO" : "\x1b[";
  } else {
    out += "\x1b[1;";
    AppendNumber(m + 1, out);
  }
  out += final;
}

void NumberKey(int number, int m, std::string& out) {
  out += "\x1b[";
  AppendNumber(number, out);
  if (m != 0) {
    out += ';';
    AppendNumber(m + 1, out);
  }
  out += '~';
}

// A key legacy bytes cannot carry: CSI c;m u, or xterm's own form for a
// program that turned modifyOtherKeys on.
void ModifiedKey(std::uint32_t c, int m, const LegacyKeyModes& modes, std::string& out) {
  out += "\x1b[";
  if (modes.modifyOtherKeys > 0) {
    out += "27;";
    AppendNumber(m + 1, out);
    out += ';';
    AppendNumber(static_cast<int>(c), out);
    out += '~';
    return;
  }
  AppendNumber(static_cast<int>(c), out);
  out += ';';
  AppendNumber(m + 1, out);
  out += 'u';
}

// One byte that Shift or Ctrl turn into CSI u (Enter, Tab, Backspace, Esc, keypad text).
void LiteralKey(char literal, int m, const LegacyKeyModes& modes, std::string& out) {
  if (m & (kKittyShift | kKittyCtrl)) {
    ModifiedKey(static_cast<unsigned char>(literal), m, modes, out);
    return;
  }
  if (m & kKittyAlt) out += '\x1b';
  out += literal;
}

void CharacterKey(const KittyKey& key, int m, const LegacyKeyModes& modes, std::string& out) {
  if (!key.text.empty() && !(m & (kKittyAlt | kKittyCtrl))) {
    out += key.text;
    return;
  }
  std::uint32_t c = key.code;
  if ((m & kKittyShift) && !(m & kKittyCtrl)) {
    if (key.shifted != 0) c = key.shifted;
    else if (char shifted = UsShifted(c)) c = static_cast<unsigned char>(shifted);
  }
  if (c != ' ') m &= ~kKittyShift;  // Shift is in the character
  if (m == 0) {
    AppendUtf8(c, out);
    return;
  }
  bool needsCsiU;
  switch (c) {
    case 'i': case 'j': case 'm': case '[':  // HT, LF, CR and ESC, as xterm sends them
    case '\\': case ']': case '^': case '_':
      needsCsiU = false;
      break;
    case ' ':
      needsCsiU = (m & kKittyShift) != 0;
      break;
    default:
      needsCsiU = c < 'a' || c > 'z';
  }
  if (modes.modifyOtherKeys >= 2) needsCsiU = true;
  if (needsCsiU && ((m & ~kKittyAlt) || modes.modifyOtherKeys >= 2)) {
    ModifiedKey(c, m, modes, out);
    return;
  }
  if (m & kKittyAlt) out += '\x1b';
  if (m & kKittyCtrl) c &= 0x1F;
  AppendUtf8(c, out);
}

}  // namespace

void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsKittyModifierKey(std::uint32_t code) {
  return (code >= kKittyCapsLock && code <= kKittyNumLock) ||
         (code >= kKittyLeftShift && code <= kKittyIsoLevel5Shift);
}

bool ParseKittyKey(std::string_view unit, KittyKey& key) {
  if (unit.size() < 3 || unit[0] != '\x1b' || unit[1] != '[') return false;
  char final = unit.back();
  if (final != 'u' && final != '~' && std::string_view("ABCDEFHPQS").find(final) == std::string_view::npos)
    return false;
  std::uint32_t values[3][kKittyMaxText] = {};
  bool present[3][kKittyMaxText] = {};
  int subCount[3] = {0, 0, 0};
  int field = 0, sub = 0;
  for (char ch : unit.substr(2, unit.size() - 3)) {
    if (ch >= '0' && ch <= '9') {
      std::uint32_t& value = values[field][sub];
      value = value * 10 + static_cast<std::uint32_t>(ch - '0');
      if (value > 0x10FFFF) return false;
      present[field][sub] = true;
    } else if (ch == ':') {
      if (++sub >= kMaxSubfields[field]) return false;
    } else if (ch == ';') {
      subCount[field] = sub + 1;
      if (++field >= 3) return false;
      sub = 0;
    } else {
      return false;  // a private marker or an intermediate: a reply, not a key
    }
  }
  subCount[field] = sub + 1;

  key = KittyKey{};
  if (final == 'u') {
    key.code = values[0][0];
    if (key.code == 0) return false;
  } else if (final == '~') {
    key.code = CodeOfForm(static_cast<int>(values[0][0]), '~');
  } else {
    if (present[0][0] && values[0][0] != 1) return false;
    key.code = CodeOfForm(1, final);
  }
  if (key.code == 0 || (subCount[0] > 1 && final != 'u')) return false;
  key.shifted = values[0][1];
  key.base = values[0][2];

  if (present[1][0]) {
    if (values[1][0] == 0 || values[1][0] > 256) return false;
    key.modifiers = static_cast<int>(values[1][0]) - 1;
  }
  if (present[1][1]) {
    if (values[1][1] < 1 || values[1][1] > 3) return false;
    key.event = static_cast<KittyEvent>(values[1][1]);
  }
  if (field == 2) {
    if (final != 'u') return false;
    for (int i = 0; i < subCount[2]; ++i) {
      if (!present[2][i] || !IsTextCodePoint(values[2][i])) {
        key.text.clear();  // text that could not be typed: the key alone says what it was
        break;
      }
      AppendUtf8(values[2][i], key.text);
    }
  }
  return true;
}

void EncodeLegacyKey(const KittyKey& key, const LegacyKeyModes& modes, std::string& out) {
  if (key.event == KittyEvent::kRelease || IsKittyModifierKey(key.code)) return;
  int m = key.modifiers & (kKittyShift | kKittyAlt | kKittyCtrl);
  std::uint32_t code = key.code;
  if (code >= kKittyKpLeft && code < kKittyKpBegin) code = kKeypadCursorKeys[code - kKittyKpLeft];
  switch (code) {
    case kKittyEnter:
      if (modes.newLineMode) out += "\r\n";
      else LiteralKey('\r', m, modes, out);
      return;
    case kKittyTab:
      if (m == kKittyShift) out += "\x1b[Z";
      else if (m & kKittyShift) LetterKey('Z', m, false, out);
      else LiteralKey('\t', m, modes, out);
      return;
    case kKittyBackspace: LiteralKey('\x7f', m, modes, out); return;
    case kKittyEscape: LiteralKey('\x1b', m, modes, out); return;
    default: break;
  }
  if (const LegacyForm* form = FormOf(code)) {
    bool function = code >= kKittyF1 && code <= kKittyF1 + 3;
    if (form->final != '~') LetterKey(form->final, m, function || modes.applicationCursor, out);
    else if (code == kKittyF1 + 2) LetterKey('R', m, true, out);  // F3: SS3 R as the others
    else NumberKey(form->number, m, out);
    return;
  }
  for (const KeypadKey& pad : kKeypadKeys) {
    if (pad.code != code) continue;
    if (modes.applicationKeypad) LetterKey(pad.application, m, true, out);
    else if (code == kKittyKpEnter && modes.newLineMode) out += "\r\n";
    else LiteralKey(pad.character, m, modes, out);
    return;
  }
  if (code > kKittyF1 + 11 && code <= kKittyF35) {  // F13 and up: no legacy bytes, the protocol's own
    out += "\x1b[";
    AppendNumber(static_cast<int>(code), out);
    if (m != 0) {
      out += ';';
      AppendNumber(m + 1, out);
    }
    out += 'u';
    return;
  }
  if (code >= 57344 && code <= 63743) return;  // other private-use keys (media, Print, Pause): nothing
  CharacterKey(key, m, modes, out);
}

void EncodeKittyKey(const KittyKey& key, int flags, const LegacyKeyModes& modes, std::string& out) {
  if (flags == 0) {
    EncodeLegacyKey(key, modes, out);
    return;
  }
  bool all = flags & kKittyAllKeys;
  if (key.event == KittyEvent::kRelease && !(flags & kKittyEventTypes)) return;
  if (IsKittyModifierKey(key.code) && !all) return;
  int m = key.modifiers;
  int legacyMods = m & ~(kKittyCapsLockBit | kKittyNumLockBit);
  bool textKey = key.code < 57344 && key.code != kKittyEnter && key.code != kKittyTab &&
                 key.code != kKittyEscape && key.code != kKittyBackspace;
  if (!all) {
    // Without "all keys", text and the unmodified Enter, Tab and Backspace
    // stay legacy bytes; releases of those are never sent.
    bool plainEditing = (key.code == kKittyEnter || key.code == kKittyTab || key.code == kKittyBackspace) &&
                        legacyMods == 0;
    bool plainText = textKey && (legacyMods & ~kKittyShift) == 0;
    if (plainEditing || plainText) {
      if (key.event != KittyEvent::kRelease) EncodeLegacyKey(key, modes, out);
      return;
    }
  }
  const LegacyForm* form = FormOf(key.code);
  out += "\x1b[";
  if (form != nullptr && form->final == '~') AppendNumber(form->number, out);
  else if (form == nullptr) AppendNumber(static_cast<int>(key.code), out);
  else if (m != 0 || key.event != KittyEvent::kPress) out += '1';
  if ((flags & kKittyAlternateKeys) && form == nullptr && (key.shifted || key.base)) {
    out += ':';
    if (key.shifted) AppendNumber(static_cast<int>(key.shifted), out);
    if (key.base) {
      out += ':';
      AppendNumber(static_cast<int>(key.base), out);
    }
  }
  bool withEvent = (flags & kKittyEventTypes) && key.event != KittyEvent::kPress;
  bool withText = (flags & kKittyText) && form == nullptr && !key.text.empty();
  if (m != 0 || withEvent || withText) {
    out += ';';
    if (m != 0 || withEvent) AppendNumber(m + 1, out);
    if (withEvent) {
      out += ':';
      AppendNumber(static_cast<int>(key.event), out);
    }
  }
  if (withText) {
    out += ';';
    bool first = true;
    for (std::size_t i = 0; i < key.text.size();) {  // back to code points
      auto lead = static_cast<unsigned char>(key.text[i]);
      int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + k < key.text.size(); ++k)
        c = c << 6 | (static_cast<unsigned char>(key.text[i + k]) & 0x3F);
      if (!first) out += ':';
      AppendNumber(static_cast<int>(c), out);
      first = false;
      i += static_cast<std::size_t>(length);
    }
  }
  out += form != nullptr ? form->final : 'u';
}
