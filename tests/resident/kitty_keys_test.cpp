// Keys reported in the progressive protocol must reach a legacy program as
// the bytes a legacy terminal sends. The reference is libvterm's own
// encoder, in the same modes, so the expectations do not come from our
// tables; the protocol's side is written out here as its documentation
// gives it.
#include "resident/kitty_keys.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/key_encoder.h"

namespace {

// The bytes that put a terminal in `modes`.
std::string ModeSequences(const LegacyKeyModes& modes) {
  // The order does not matter, since each sequence sets one independent mode.
  std::string set;
  if (modes.applicationCursor) set += "\x1b[?1h";
  if (modes.applicationKeypad) set += "\x1b=";
  if (modes.newLineMode) set += "\x1b[20h";
  return set;
}

// The protocol's report of a key press with modifier bits `m`.
std::string Report(std::string_view key, int m, char final, std::string_view text = {}) {
  // m holds modifier bits, and the protocol sends m + 1: Report("97", 4, 'u') gives "\x1b[97;5u",
  // Report("", 0, 'A') gives "\x1b[A", and Report("", 4, 'A') gives "\x1b[1;5A".
  std::string out = "\x1b[";
  bool letter = final != 'u' && final != '~';
  // Letter-final keys have no number of their own, so they carry 1 only when a modifier field has
  // to follow.
  if (!letter || m != 0) out += letter ? "1" : std::string(key);
  // Text with no modifiers still needs the empty modifier field: Report("97", 0, 'u', "97") gives
  // "\x1b[97;;97u".
  if (m != 0 || !text.empty()) out += ";" + (m != 0 ? std::to_string(m + 1) : std::string());
  if (!text.empty()) out += ";" + std::string(text);
  return out + final;
}

// Pairs libvterm's name for a key with the report the protocol sends for it, so the same key can
// be encoded both ways.
struct FunctionalKey {
  const char* name;
  VTermKey vterm;
  // Empty for the letter-final keys (arrows, Home, End, F1, F2, F4), which Report turns into 1
  // when a modifier needs it.
  const char* number;  // the protocol's key number, for 'u' and '~'
  char final;
};

// Builds function key n from libvterm's function key base, so F(12) is F12.
VTermKey F(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

const FunctionalKey kFunctionalKeys[] = {
    {"Enter", VTERM_KEY_ENTER, "13", 'u'},       {"Tab", VTERM_KEY_TAB, "9", 'u'},
    {"Backspace", VTERM_KEY_BACKSPACE, "127", 'u'}, {"Esc", VTERM_KEY_ESCAPE, "27", 'u'},
    {"Up", VTERM_KEY_UP, "", 'A'},               {"Down", VTERM_KEY_DOWN, "", 'B'},
    {"Right", VTERM_KEY_RIGHT, "", 'C'},         {"Left", VTERM_KEY_LEFT, "", 'D'},
    {"Home", VTERM_KEY_HOME, "", 'H'},           {"End", VTERM_KEY_END, "", 'F'},
    {"Ins", VTERM_KEY_INS, "2", '~'},            {"Del", VTERM_KEY_DEL, "3", '~'},
    {"PgUp", VTERM_KEY_PAGEUP, "5", '~'},        {"PgDn", VTERM_KEY_PAGEDOWN, "6", '~'},
    {"F1", F(1), "", 'P'},                        {"F2", F(2), "", 'Q'},
    {"F3", F(3), "13", '~'},                      {"F4", F(4), "", 'S'},
    {"F5", F(5), "15", '~'},                      {"F6", F(6), "17", '~'},
    {"F7", F(7), "18", '~'},                      {"F8", F(8), "19", '~'},
    {"F9", F(9), "20", '~'},                      {"F10", F(10), "21", '~'},
    {"F11", F(11), "23", '~'},                    {"F12", F(12), "24", '~'},
    {"KP0", VTERM_KEY_KP_0, "57399", 'u'},       {"KP5", VTERM_KEY_KP_5, "57404", 'u'},
    {"KP7", VTERM_KEY_KP_7, "57406", 'u'},       {"KP9", VTERM_KEY_KP_9, "57408", 'u'},
    {"KP*", VTERM_KEY_KP_MULT, "57411", 'u'},    {"KP+", VTERM_KEY_KP_PLUS, "57413", 'u'},
    {"KP,", VTERM_KEY_KP_COMMA, "57416", 'u'},   {"KP-", VTERM_KEY_KP_MINUS, "57412", 'u'},
    {"KP.", VTERM_KEY_KP_PERIOD, "57409", 'u'},  {"KP/", VTERM_KEY_KP_DIVIDE, "57410", 'u'},
    {"KPEnter", VTERM_KEY_KP_ENTER, "57414", 'u'}, {"KP=", VTERM_KEY_KP_EQUAL, "57415", 'u'},
};

// The keys of a US keyboard that type a character, alone and with Shift.
constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyz0123456789`-=[]\\;',./ ";
// kShifted[k] is what Shift makes of kPlain[k], so the two must stay the same length and in the
// same order.
constexpr std::string_view kShifted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ)!@#$%^&*(~_+{}|:\"<>? ";

// libvterm's modifier bits (Shift 1, Alt 2, Ctrl 4) match the protocol's, so one m serves both
// KeyEncoder and Report.
constexpr int S = VTERM_MOD_SHIFT, A = VTERM_MOD_ALT, C = VTERM_MOD_CTRL;

// The three low bits switch application cursor, application keypad and new line mode on or off, so
// all 8 combinations are tested; the fourth field, which the byte cases set to 1 or 2 for
// modifyOtherKeys, stays 0.
std::vector<LegacyKeyModes> AllModes() {
  std::vector<LegacyKeyModes> modes;
  for (int bits = 0; bits < 8; ++bits)
    modes.push_back(LegacyKeyModes{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, 0});
  return modes;
}

std::string Relayed(std::string_view report, const LegacyKeyModes& modes) {
  KittyKey key;
  // A parse failure gives text that no expected byte string can equal, so it cannot pass as a
  // release that sends nothing.
  if (!ParseKittyKey(report, key)) return "(not a key)";
  std::string out;
  EncodeLegacyKey(key, modes, out);
  return out;
}

std::string ModeName(const LegacyKeyModes& modes) {
  return std::string(modes.applicationCursor ? " DECCKM" : "") + (modes.applicationKeypad ? " DECKPAM" : "") +
         (modes.newLineMode ? " LNM" : "");
}

// Every functional key with every modifier combination in every mode set must give the bytes
// libvterm's encoder gives for that key.
TEST(KittyKeys, FunctionalKeysAsLibvtermSendsThem) {
  for (const LegacyKeyModes& modes : AllModes()) {
    // The encoder is put in the same modes by the same bytes a program would send, so it answers
    // as a legacy terminal in those modes.
    KeyEncoder encoder(ModeSequences(modes));
    for (const FunctionalKey& key : kFunctionalKeys) {
      for (int m = 0; m < 8; ++m) {
        // Keypad Enter is Enter, as xterm has it (libvterm sends LF).
        VTermKey reference = key.vterm == VTERM_KEY_KP_ENTER && !modes.applicationKeypad ? VTERM_KEY_ENTER : key.vterm;
        // Gives the bytes libvterm itself sends for this key and these modifiers.
        std::string expected = encoder.Key(reference, m);
        std::string report = Report(key.number, m, key.final);
        EXPECT_EQ(Bytes(Relayed(report, modes)), Bytes(expected))
            << key.name << " mods " << m << ModeName(modes) << " from " << Bytes(report);
      }
    }
  }
}

TEST(KittyKeys, CharacterKeysAsLibvtermSendsThem) {
  for (const LegacyKeyModes& modes : AllModes()) {
    KeyEncoder encoder(ModeSequences(modes));
    for (std::size_t k = 0; k < kPlain.size(); ++k) {
      auto plain = static_cast<unsigned char>(kPlain[k]);
      auto shifted = static_cast<unsigned char>(kShifted[k]);
      for (int m = 0; m < 8; ++m) {
        // The terminal gives the text it types; a toolkit gives the shifted
        // character, but Ctrl with Shift and a letter is Ctrl with the letter.
        bool typesText = (m & (A | C)) == 0;
        // Shift alone takes the shifted character, for example 'A' for m = S, while Shift with
        // Ctrl keeps 'a'.
        unsigned char typed = (m & S) && !(m & C) ? shifted : plain;
        // The text field carries the code point in decimal: Shift+a is reported as
        // "\x1b[97;2;65u".
        std::string text = typesText ? std::to_string(typed) : std::string();
        std::string report = Report(std::to_string(plain), m, 'u', text);
        std::string expected = encoder.Character(typed, m);
        // Where xterm and libvterm part, xterm's bytes: Ctrl with I, J, M
        // or [ is HT, LF, CR or ESC, and Shift+Space a space (libvterm
        // sends CSI u for both).
        if ((m & C) && std::string_view("ijm[").find(static_cast<char>(plain)) != std::string_view::npos)
          expected = std::string(m & A ? "\x1b" : "") + static_cast<char>(plain & 0x1F);
        if (plain == ' ' && m == S) expected = " ";
        EXPECT_EQ(Bytes(Relayed(report, modes)), Bytes(expected))
            << "'" << plain << "' mods " << m << ModeName(modes) << " from " << Bytes(report);
      }
    }
  }
}

// One report with the modes it meets and the exact bytes the relay must give for it.
struct ByteCase {
  const char* name;
  const char* report;
  LegacyKeyModes modes;
  const char* expected;
};

// An empty {} means every legacy mode is off and modifyOtherKeys is 0.
const ByteCase kByteCases[] = {
    {"release", "\x1b[97;1:3u", {}, ""},
    {"repeat is a press", "\x1b[97;1:2;97u", {}, "a"},
    {"Ctrl pressed", "\x1b[57442;5u", {}, ""},
    {"left Shift released", "\x1b[57441;6:3u", {}, ""},
    {"Caps Lock", "\x1b[57358u", {}, ""},
    {"arrow released", "\x1b[1;1:3A", {}, ""},
    {"text of another layout", "\x1b[113;;233u", {}, "\xc3\xa9"},
    {"composed text, two code points", "\x1b[101;;101:769u", {}, "e\xcc\x81"},
    {"text that is a control byte is not typed", "\x1b[97;;27u", {}, "a"},
    {"Alt with a non-ASCII key", "\x1b[233;3u", {}, "\x1b\xc3\xa9"},
    {"Caps Lock and Num Lock bits are no modifiers", "\x1b[97;193;65u", {}, "A"},
    {"Super reaches no legacy program", "\x1b[97;9u", {}, "a"},
    {"keypad Up with Num Lock off", "\x1b[57419u", {}, "\x1b[A"},
    {"keypad Up, application cursor", "\x1b[57419u", {true, false, false, 0}, "\x1bOA"},
    {"keypad Home with Ctrl", "\x1b[57423;5u", {}, "\x1b[1;5H"},
    {"keypad Delete", "\x1b[57426u", {}, "\x1b[3~"},
    {"keypad Begin", "\x1b[E", {}, "\x1b[E"},
    {"Home as 7~", "\x1b[7~", {}, "\x1b[H"},
    {"F13", "\x1b[57376u", {}, "\x1b[57376u"},
    {"Ctrl+F13", "\x1b[57376;5u", {}, "\x1b[57376;5u"},
    {"media key", "\x1b[57428u", {}, ""},
    // xterm's modifyOtherKeys: 1 for keys legacy bytes cannot carry, 2 for every modified one.
    {"Ctrl+1, modifyOtherKeys 1", "\x1b[49;5u", {false, false, false, 1}, "\x1b[27;5;49~"},
    {"Ctrl+Enter, modifyOtherKeys 1", "\x1b[13;5u", {false, false, false, 1}, "\x1b[27;5;13~"},
    {"Ctrl+a, modifyOtherKeys 1", "\x1b[97;5u", {false, false, false, 1}, "\x01"},
    {"Ctrl+a, modifyOtherKeys 2", "\x1b[97;5u", {false, false, false, 2}, "\x1b[27;5;97~"},
    {"Alt+a, modifyOtherKeys 2", "\x1b[97;3u", {false, false, false, 2}, "\x1b[27;3;97~"},
    {"Shift+a, modifyOtherKeys 2", "\x1b[97;2;65u", {false, false, false, 2}, "A"},
    {"Ctrl+Up, modifyOtherKeys 2", "\x1b[1;5A", {false, false, false, 2}, "\x1b[1;5A"},
};

TEST(KittyKeys, EventsModifiersTextAndXtermModes) {
  // Unlike the loops above, these expectations are written out by hand rather than taken from
  // libvterm.
  for (const ByteCase& c : kByteCases)
    EXPECT_EQ(Bytes(Relayed(c.report, c.modes)), Bytes(c.expected)) << c.name;
}

TEST(KittyKeys, ReadsEveryFieldAndNothingElse) {
  KittyKey key;
  // Fields in order: code 97, shifted 65 and base 113; modifiers 6 mean bits 5, which are Shift
  // and Ctrl; event 2 is a repeat; text 65:66 is "AB".
  ASSERT_TRUE(ParseKittyKey("\x1b[97:65:113;6:2;65:66u", key));
  EXPECT_EQ(key.code, 97u);
  EXPECT_EQ(key.shifted, 65u);
  EXPECT_EQ(key.base, 113u);
  EXPECT_EQ(key.modifiers, kKittyShift | kKittyCtrl);
  EXPECT_EQ(key.event, KittyEvent::kRepeat);
  EXPECT_EQ(key.text, "AB");
  // An empty shifted field reads as 0, while the base key after it is still read.
  ASSERT_TRUE(ParseKittyKey("\x1b[97::113u", key));
  EXPECT_EQ(key.shifted, 0u);
  EXPECT_EQ(key.base, 113u);
  // Code 1 with final D is the left arrow, and event type 3 marks a release.
  ASSERT_TRUE(ParseKittyKey("\x1b[1;5:3D", key));
  EXPECT_EQ(key.code, kKittyLeft);
  EXPECT_EQ(key.event, KittyEvent::kRelease);

  // Each must be refused, for example a missing code, a modifier field of 0 or 257, event type 4,
  // a code past 0x10FFFF, four colon fields, a text field on an arrow, or a space before the
  // final.
  const char* notKeys[] = {
      "\x1b[?27u",         // the flags reply
      "\x1b[12;40R",       // a cursor report, never F3
      "\x1b[200~",         // paste brackets
      "\x1b[201~",
      "\x1b[?62;22c",      // device attributes
      "\x1b[u",            "\x1b[0u",          "\x1b[97;0u",       "\x1b[97;1:4u",
      "\x1b[97;257u",      "\x1b[2;5A",        "\x1b[1;2;3;4u",    "\x1b[1114112u",
      "\x1b[99999999999u", "\x1b[1:2:3:4u",    "\x1b[5;1:1:1~",    "\x1b[1;1;65A",
      "\x1b[97 u",         "\x1bO5u",          "a",                "\x1b[",
  };
  for (const char* unit : notKeys) EXPECT_FALSE(ParseKittyKey(unit, key)) << Bytes(unit);
}

// A program that asked for the protocol itself gets it, cut down to its flags.
struct FlagCase {
  // Flags are the protocol's progressive enhancement bits that the program itself asked for.
  const char* name;
  const char* report;
  int flags;
  const char* expected;
};

// The report is always the relay's full form; each case cuts it down to what its flags allow.
const FlagCase kFlagCases[] = {
    {"all the relay's flags: unchanged", "\x1b[97;;97u", kKittyRelayFlags, "\x1b[97;;97u"},
    {"release with event types", "\x1b[97;1:3u", kKittyRelayFlags, "\x1b[97;1:3u"},
    {"release without event types", "\x1b[97;1:3u", kKittyDisambiguate, ""},
    {"text key, disambiguate only", "\x1b[97;2;65u", kKittyDisambiguate, "A"},
    {"Esc, disambiguate only", "\x1b[27u", kKittyDisambiguate, "\x1b[27u"},
    {"Ctrl+a, disambiguate only", "\x1b[97;5u", kKittyDisambiguate, "\x1b[97;5u"},
    {"Enter, disambiguate only", "\x1b[13u", kKittyDisambiguate, "\r"},
    {"Shift+Enter, disambiguate only", "\x1b[13;2u", kKittyDisambiguate, "\x1b[13;2u"},
    {"modifier press without all keys", "\x1b[57441;2u", kKittyDisambiguate | kKittyEventTypes, ""},
    {"modifier press with all keys", "\x1b[57441;2u", kKittyAllKeys, "\x1b[57441;2u"},
    {"text dropped without the text flag", "\x1b[97;;97u", kKittyAllKeys, "\x1b[97u"},
    {"arrow with event types", "\x1b[1;1:2A", kKittyDisambiguate | kKittyEventTypes, "\x1b[1;1:2A"},
    {"arrow", "\x1b[A", kKittyDisambiguate, "\x1b[A"},
    {"F3 keeps its number", "\x1b[13;5~", kKittyDisambiguate, "\x1b[13;5~"},
    {"no flags: legacy bytes", "\x1b[97;5u", 0, "\x01"},
    {"alternate keys asked for", "\x1b[97:65;2;65u", kKittyAllKeys | kKittyAlternateKeys | kKittyText,
     "\x1b[97:65;2;65u"},
    {"alternate keys not asked for", "\x1b[97:65;2;65u", kKittyAllKeys | kKittyText, "\x1b[97;2;65u"},
    {"a base-layout key alone", "\x1b[1092::97;5u", kKittyDisambiguate | kKittyAlternateKeys, "\x1b[1092::97;5u"},
};

TEST(KittyKeys, ProgramsFlags) {
  for (const FlagCase& c : kFlagCases) {
    KittyKey key;
    ASSERT_TRUE(ParseKittyKey(c.report, key)) << c.name;
    std::string out;
    // The legacy modes are left at their defaults, so the case with flags 0 falls back to plain
    // legacy bytes.
    EncodeKittyKey(key, c.flags, LegacyKeyModes{}, out);
    EXPECT_EQ(Bytes(out), Bytes(c.expected)) << c.name;
  }
}

}  // namespace
