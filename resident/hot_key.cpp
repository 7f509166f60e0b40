#include "resident/hot_key.h"

#include "resident/input_scanner.h"
#include "screen/scan_codes.h"

namespace {

constexpr int kRightShift = 1, kLeftShift = 2, kCtrl = 4, kAlt = 8;

// Keys of the main block that type a character: scan code, the character
// alone and with Shift (US layout).
struct CharacterKey {
  std::uint8_t scanCode;
  char plain;
  char shifted;
};
constexpr std::array kCharacterKeys{
    CharacterKey{2, '1', '!'},   CharacterKey{3, '2', '@'},   CharacterKey{4, '3', '#'},
    CharacterKey{5, '4', '$'},   CharacterKey{6, '5', '%'},   CharacterKey{7, '6', '^'},
    CharacterKey{8, '7', '&'},   CharacterKey{9, '8', '*'},   CharacterKey{10, '9', '('},
    CharacterKey{11, '0', ')'},  CharacterKey{12, '-', '_'},  CharacterKey{13, '=', '+'},
    CharacterKey{16, 'q', 'Q'},  CharacterKey{17, 'w', 'W'},  CharacterKey{18, 'e', 'E'},
    CharacterKey{19, 'r', 'R'},  CharacterKey{20, 't', 'T'},  CharacterKey{21, 'y', 'Y'},
    CharacterKey{22, 'u', 'U'},  CharacterKey{23, 'i', 'I'},  CharacterKey{24, 'o', 'O'},
    CharacterKey{25, 'p', 'P'},  CharacterKey{26, '[', '{'},  CharacterKey{27, ']', '}'},
    CharacterKey{30, 'a', 'A'},  CharacterKey{31, 's', 'S'},  CharacterKey{32, 'd', 'D'},
    CharacterKey{33, 'f', 'F'},  CharacterKey{34, 'g', 'G'},  CharacterKey{35, 'h', 'H'},
    CharacterKey{36, 'j', 'J'},  CharacterKey{37, 'k', 'K'},  CharacterKey{38, 'l', 'L'},
    CharacterKey{39, ';', ':'},  CharacterKey{40, '\'', '"'}, CharacterKey{41, '`', '~'},
    CharacterKey{43, '\\', '|'}, CharacterKey{44, 'z', 'Z'},  CharacterKey{45, 'x', 'X'},
    CharacterKey{46, 'c', 'C'},  CharacterKey{47, 'v', 'V'},  CharacterKey{48, 'b', 'B'},
    CharacterKey{49, 'n', 'N'},  CharacterKey{50, 'm', 'M'},  CharacterKey{51, ',', '<'},
    CharacterKey{52, '.', '>'},  CharacterKey{53, '/', '?'},  CharacterKey{57, ' ', ' '},
};

// Keys that send a CSI or SS3 sequence: the number of "CSI n ~" (1 for the
// letter forms), the final letter ('~' for the number forms), the key's name
// in messages, and rxvt-unicode's own numbers for it: the one behind its
// ~ ^ $ @ forms and, for F3-F10, the F13-F20 it sends with Shift instead.
struct SequenceKey {
  std::uint8_t scanCode;
  int number;
  char final;
  std::string_view name;
  int rxvt = 0;
  int rxvtShifted = 0;
};
constexpr std::array kSequenceKeys{
    SequenceKey{59, 1, 'P', "F1", 11},          SequenceKey{60, 1, 'Q', "F2", 12},
    SequenceKey{61, 1, 'R', "F3", 13, 25},      SequenceKey{62, 1, 'S', "F4", 14, 26},
    SequenceKey{63, 15, '~', "F5", 15, 28},     SequenceKey{64, 17, '~', "F6", 17, 29},
    SequenceKey{65, 18, '~', "F7", 18, 31},     SequenceKey{66, 19, '~', "F8", 19, 32},
    SequenceKey{67, 20, '~', "F9", 20, 33},     SequenceKey{68, 21, '~', "F10", 21, 34},
    SequenceKey{87, 23, '~', "F11", 23},        SequenceKey{88, 24, '~', "F12", 24},
    SequenceKey{71, 1, 'H', "Home", 7},         SequenceKey{72, 1, 'A', "Up"},
    SequenceKey{73, 5, '~', "PgUp", 5},         SequenceKey{75, 1, 'D', "Left"},
    SequenceKey{77, 1, 'C', "Right"},           SequenceKey{79, 1, 'F', "End", 8},
    SequenceKey{80, 1, 'B', "Down"},            SequenceKey{81, 6, '~', "PgDn", 6},
    SequenceKey{82, 2, '~', "Ins", 2},          SequenceKey{83, 3, '~', "Del", 3},
};

// Whole sequences of single terminals, by scan code and modifier m.
struct OtherForm {
  std::uint8_t scanCode;
  int modifier;
  std::string_view bytes;
};
constexpr std::array kOtherForms{
    // The Linux console's F1-F5; Home and End as VT220 keys (tmux, screen, st, the console).
    OtherForm{59, 1, "\x1b[[A"}, OtherForm{60, 1, "\x1b[[B"}, OtherForm{61, 1, "\x1b[[C"},
    OtherForm{62, 1, "\x1b[[D"}, OtherForm{63, 1, "\x1b[[E"}, OtherForm{71, 1, "\x1b[1~"},
    OtherForm{79, 1, "\x1b[4~"},
    // rxvt-unicode's cursor keys with Shift and with Ctrl.
    OtherForm{72, 2, "\x1b[a"}, OtherForm{80, 2, "\x1b[b"}, OtherForm{77, 2, "\x1b[c"},
    OtherForm{75, 2, "\x1b[d"}, OtherForm{72, 5, "\x1bOa"}, OtherForm{80, 5, "\x1bOb"},
    OtherForm{77, 5, "\x1bOc"}, OtherForm{75, 5, "\x1bOd"},
    // st's editing keys while the keypad is numeric (its Ctrl+Del is a mouse report's start).
    OtherForm{82, 1, "\x1b[4h"}, OtherForm{82, 2, "\x1b[4l"}, OtherForm{82, 5, "\x1b[L"},
    OtherForm{83, 1, "\x1b[P"}, OtherForm{83, 2, "\x1b[2K"}, OtherForm{71, 2, "\x1b[2J"},
    OtherForm{79, 2, "\x1b[K"}, OtherForm{79, 5, "\x1b[J"},
};

// The other keys a hot key can be made of.
struct NamedKey {
  std::uint8_t scanCode;
  std::string_view name;
};
constexpr std::array kOtherKeys{
    NamedKey{14, "Backspace"}, NamedKey{15, "Tab"}, NamedKey{28, "Enter"}, NamedKey{57, "Space"},
    // Shift keys pressed as the key itself, where key events report them.
    NamedKey{29, "Control"}, NamedKey{42, "Left Shift"}, NamedKey{54, "Right Shift"}, NamedKey{56, "Alt"},
};

// The key's own name: a letter in capitals, a digit or a sign as itself.
std::string KeyName(int scanCode) {
  for (const NamedKey& key : kOtherKeys)
    if (key.scanCode == scanCode) return std::string(key.name);
  for (const SequenceKey& key : kSequenceKeys)
    if (key.scanCode == scanCode) return std::string(key.name);
  for (const CharacterKey& key : kCharacterKeys)
    if (key.scanCode == scanCode) return std::string(1, key.plain >= 'a' && key.plain <= 'z' ? key.shifted : key.plain);
  return {};
}

void Add(HotKeyForms& forms, std::string form) {
  if (forms.count < static_cast<int>(forms.forms.size())) forms.forms[forms.count++] = std::move(form);
}

// Ctrl with a letter gives a control byte of its own; Ctrl+H, I, J, M and [
// give the bytes of Backspace, Tab, Enter and Esc, so they cannot be told.
bool ControlByteIsUnique(char letter) {
  return letter >= 'a' && letter <= 'z' && letter != 'h' && letter != 'i' && letter != 'j' &&
         letter != 'm';
}

void AddCharacterForms(HotKeyForms& forms, const CharacterKey& key, int shift, int mask) {
  bool alt = mask & kAlt;
  bool ctrl = mask & kCtrl;
  std::string prefix = alt ? "\x1b" : "";
  if (!ctrl) {
    char typed = shift ? key.shifted : key.plain;
    // Alt+[ and the like read as the start of a sequence, never as a key.
    if (!alt || !OpensSequence(typed)) Add(forms, prefix + typed);
    return;
  }
  if (shift) return;  // Ctrl+Shift+letter sends what Ctrl+letter sends
  if (key.plain == ' ') {
    Add(forms, prefix + std::string(1, '\0'));
    return;
  }
  if (!ControlByteIsUnique(key.plain)) return;
  Add(forms, prefix + static_cast<char>(key.plain & 0x1F));
  // The same key when the program has asked for unambiguous key reports.
  std::string code = std::to_string(static_cast<int>(key.plain));
  std::string modifier = std::to_string(1 + (alt ? 2 : 0) + 4);
  Add(forms, "\x1b[27;" + modifier + ";" + code + "~");
  Add(forms, "\x1b[" + code + ";" + modifier + "u");
}

// rxvt-unicode marks Shift, Ctrl and Ctrl+Shift with a final $, ^ or @ on
// its numbered keys, but gives F1-F10 with Shift the numbers of F11-F20.
// Its Shift+F1 and Shift+F2 (23 and 24) are F11 and F12 to every other
// terminal, so a hot key on them is left to those.
void AddRxvtForms(HotKeyForms& forms, const SequenceKey& key, int modifier) {
  if (key.rxvt == 0) return;
  bool renumbered = key.scanCode >= 59 && key.scanCode <= 68;
  std::string number = "\x1b[" + std::to_string(key.rxvt);
  std::string shifted = "\x1b[" + std::to_string(key.rxvtShifted);
  switch (modifier) {
    case 1:
      if (key.final != '~') Add(forms, number + "~");  // the numbered ones are xterm's own
      break;
    case 2:
      if (!renumbered) Add(forms, number + "$");
      else if (key.rxvtShifted) Add(forms, shifted + "~");
      break;
    case 5:
      Add(forms, number + "^");
      break;
    case 6:
      if (!renumbered) Add(forms, number + "@");
      else if (key.rxvtShifted) Add(forms, shifted + "^");
      break;
    default:
      break;
  }
}

void AddSequenceForms(HotKeyForms& forms, const SequenceKey& key, int modifier) {
  // xterm and those that follow it: VTE, kitty, st, tmux, screen.
  if (modifier != 1) {
    Add(forms, "\x1b[" + std::to_string(key.number) + ";" + std::to_string(modifier) + key.final);
  } else if (key.final == '~') {
    Add(forms, "\x1b[" + std::to_string(key.number) + "~");
  } else {
    if (key.scanCode < 59 || key.scanCode > 62) Add(forms, std::string("\x1b[") + key.final);
    Add(forms, std::string("\x1bO") + key.final);
  }
  AddRxvtForms(forms, key, modifier);
  for (const OtherForm& form : kOtherForms)
    if (form.scanCode == key.scanCode && form.modifier == modifier) Add(forms, std::string(form.bytes));
}

}  // namespace

HotKeyForms HotKeyBytes(std::uint16_t hotKey) {
  HotKeyForms forms;
  int scanCode = hotKey & 0xFF;
  int mask = hotKey >> 8;
  if (mask & ~0x0F) return forms;
  int shiftKeys = mask & (kRightShift | kLeftShift);
  if (shiftKeys == (kRightShift | kLeftShift)) return forms;  // terminals report one Shift
  int shift = shiftKeys ? 1 : 0;
  for (const CharacterKey& key : kCharacterKeys)
    if (key.scanCode == scanCode) AddCharacterForms(forms, key, shift, mask);
  for (const SequenceKey& key : kSequenceKeys)
    if (key.scanCode == scanCode) AddSequenceForms(forms, key, 1 + shift + (mask & kAlt ? 2 : 0) + (mask & kCtrl ? 4 : 0));
  switch (scanCode) {
    case kScanBackspace:
      if (mask == 0) Add(forms, "\x7f");
      if (mask == kAlt) Add(forms, "\x1b\x7f");
      if (mask == kCtrl) Add(forms, "\x08");
      break;
    case kScanTab:
      if (mask == 0) Add(forms, "\t");
      if (shift && (mask & ~(kRightShift | kLeftShift)) == 0) Add(forms, "\x1b[Z");
      break;
    case kScanEnter:
      if (mask == 0) Add(forms, "\r");
      if (mask == kAlt) Add(forms, "\x1b\r");
      break;
    default:
      break;
  }
  return forms;
}

std::string HotKeyName(std::uint16_t hotKey) {
  int mask = hotKey >> 8;
  std::string name;
  if (mask & kCtrl) name += "Control - ";
  if (mask & kAlt) name += "Alt - ";
  if (mask & kLeftShift) name += "Left Shift - ";
  if (mask & kRightShift) name += "Right Shift - ";
  return name + KeyName(hotKey & 0xFF);
}

ArmedHotKey ArmHotKey(std::uint16_t hotKey, std::string_view hotKeyText) {
  if (HotKeyBytes(hotKey).count == 0) return ArmedHotKey{};
  // A configuration that names no key still gets a message that does.
  bool named = hotKeyText.find_first_not_of(' ') != std::string_view::npos;
  return ArmedHotKey{hotKey, named ? std::string(hotKeyText) : HotKeyName(hotKey)};
}

bool IsHotKey(const HotKeyForms& forms, std::string_view unit) {
  for (int i = 0; i < forms.count; ++i)
    if (forms.forms[i] == unit) return true;
  return false;
}

bool IsHotKeyPrefix(const HotKeyForms& forms, std::string_view unit) {
  for (int i = 0; i < forms.count; ++i)
    if (forms.forms[i].size() > unit.size() && std::string_view(forms.forms[i]).substr(0, unit.size()) == unit)
      return true;
  return false;
}
