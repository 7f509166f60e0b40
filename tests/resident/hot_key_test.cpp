#include "resident/hot_key.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "resident/input_scanner.h"
#include "screen/key_decoder.h"
#include "terminal_keys.h"

namespace {

std::vector<std::string> Forms(std::uint16_t hotKey) {
  HotKeyForms forms = HotKeyBytes(hotKey);
  return std::vector<std::string>(forms.forms.begin(), forms.forms.begin() + forms.count);
}

TEST(HotKey, ByteFormsOfTheConfiguredKey) {
  using V = std::vector<std::string>;
  struct Case {
    std::uint16_t hotKey;
    V forms;
  } cases[] = {
      {0x042A, {}},                       // Ctrl + left Shift: a shift key alone
      {0x001D, {}},                       // Ctrl alone
      {0x0436, {}},                       // Ctrl + right Shift
      {0x0458, {"\x1b[24;5~", "\x1b[24^"}},  // Ctrl + F12, as xterm and rxvt-unicode send it
      {0x0420, {"\x04", "\x1b[27;5;100~", "\x1b[100;5u"}},  // Ctrl + D
      {0x0C20, {"\x1b\x04", "\x1b[27;7;100~", "\x1b[100;7u"}},  // Ctrl + Alt + D
      {0x0820, {"\x1b" "d"}},             // Alt + D
      {0x0A20, {"\x1b" "D"}},             // Alt + left Shift + D
      {0x081A, {}},                       // Alt + [: the start of a sequence
      {0x0A18, {}},                       // Alt + left Shift + O: the start of SS3
      {0x081B, {}},                       // Alt + ]: the start of a string
      {0x0818, {"\x1b" "o"}},             // Alt + O
      {0x0220, {"D"}},                    // left Shift + D
      {0x0320, {}},                       // both Shifts: terminals report one
      {0x0423, {}},                       // Ctrl + H is Backspace's byte
      {0x0617, {}},                       // Ctrl + Shift + I: the same byte as Ctrl + I
      {0x0439, {std::string(1, '\0')}},   // Ctrl + Space
      {0x003B, {"\x1bOP", "\x1b[11~", "\x1b[[A"}},  // F1: xterm, rxvt-unicode, the Linux console
      {0x043B, {"\x1b[1;5P", "\x1b[11^"}},  // Ctrl + F1
      {0x063B, {"\x1b[1;6P"}},           // Ctrl + Shift + F1: rxvt's is Ctrl + F11's
      {0x063D, {"\x1b[1;6R", "\x1b[25^"}},  // Ctrl + Shift + F3
      {0x0258, {"\x1b[24;2~", "\x1b[24$"}},  // Shift + F12
      {0x0253, {"\x1b[3;2~", "\x1b[3$", "\x1b[2K"}},  // Shift + Del: xterm, rxvt-unicode, st
      {0x0047, {"\x1b[H", "\x1bOH", "\x1b[7~", "\x1b[1~"}},  // Home
      {0x0048, {"\x1b[A", "\x1bOA"}},     // Up
      {0x0148, {"\x1b[1;2A", "\x1b[a"}},  // right Shift + Up
      {0x0448, {"\x1b[1;5A", "\x1bOa"}},  // Ctrl + Up
      {0x0C53, {"\x1b[3;7~"}},            // Ctrl + Alt + Del
      {0x0844, {"\x1b[21;3~"}},           // Alt + F10
      {0x020F, {"\x1b[Z"}},               // Shift + Tab
      {0x1020, {}},                       // no such shift bit
      {0x0037, {}},                       // keypad *
  };
  for (const Case& c : cases) EXPECT_EQ(Forms(c.hotKey), c.forms) << std::hex << c.hotKey;
}

TEST(HotKey, AKeyTerminalsCannotReportIsArmedAsControlF12) {
  ArmedHotKey fallback = ArmHotKey(1066, "Control - Left Shift");
  EXPECT_EQ(fallback.hotKey, 0x0458);
  EXPECT_EQ(fallback.text, "Control - F12");
  ArmedHotKey kept = ArmHotKey(0x0420, "Control - D");
  EXPECT_EQ(kept.hotKey, 0x0420);
  EXPECT_EQ(kept.text, "Control - D");
}

TEST(HotKey, ABlankTextIsReplacedByTheKeysName) {
  struct Case {
    std::uint16_t hotKey;
    std::string_view text;
    std::string_view armedText;
  } cases[] = {
      {0x0458, "", "Control - F12"},
      {0x0420, "   ", "Control - D"},
      {0x0843, "", "Alt - F9"},
      {0x0C53, "", "Control - Alt - Del"},
      {0x0148, "", "Right Shift - Up"},
      {0x021E, "", "Left Shift - A"},
      {0x0802, "", "Alt - 1"},
      {0x0835, "", "Alt - /"},
      {0x0439, "", "Control - Space"},
      {0x020F, "", "Left Shift - Tab"},
      {0x080E, "", "Alt - Backspace"},
      {0x081C, "", "Alt - Enter"},
      {0x0051, "", "PgDn"},
      {0x0420, "My key", "My key"},
      {1066, "", "Control - F12"},  // not a key terminals send: the fallback's own name
  };
  for (const Case& c : cases) EXPECT_EQ(ArmHotKey(c.hotKey, c.text).text, c.armedText) << std::hex << c.hotKey;
}

// The configuration file may hold any code: whatever is armed has a whole name.
TEST(HotKey, EveryCodeArmsAKeyWithAWholeName) {
  for (int code = 0; code <= 0xFFFF; ++code) {
    std::string text = ArmHotKey(static_cast<std::uint16_t>(code), "").text;
    ASSERT_FALSE(text.empty()) << std::hex << code;
    ASSERT_NE(text.back(), ' ') << std::hex << code << ": " << text;
  }
}

// The forms are checked against what a terminal emulator sends for the key.
std::string EmulatorBytes(void (*press)(VTerm*)) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  vterm_state_reset(vterm_obtain_state(vt), 1);  // the keyboard needs the state's modes
  press(vt);
  char buffer[64];
  std::size_t length = vterm_output_read(vt, buffer, sizeof buffer);
  vterm_free(vt);
  return std::string(buffer, length);
}

TEST(HotKey, MatchesWhatATerminalSends) {
  struct Case {
    std::uint16_t hotKey;
    void (*press)(VTerm*);
  } cases[] = {
      {0x0458, [](VTerm* vt) { vterm_keyboard_key(vt, VTermKey(VTERM_KEY_FUNCTION(12)), VTERM_MOD_CTRL); }},
      {0x0420, [](VTerm* vt) { vterm_keyboard_unichar(vt, 'd', VTERM_MOD_CTRL); }},
      {0x0820, [](VTerm* vt) { vterm_keyboard_unichar(vt, 'd', VTERM_MOD_ALT); }},
      {0x0048, [](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE); }},
      {0x0448, [](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_CTRL); }},
      {0x0C53, [](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_DEL, VTermModifier(VTERM_MOD_CTRL | VTERM_MOD_ALT)); }},
      {0x003C, [](VTerm* vt) { vterm_keyboard_key(vt, VTermKey(VTERM_KEY_FUNCTION(2)), VTERM_MOD_NONE); }},
  };
  for (const Case& c : cases) {
    std::string bytes = EmulatorBytes(c.press);
    EXPECT_TRUE(IsHotKey(HotKeyBytes(c.hotKey), bytes)) << std::hex << c.hotKey;
  }
}

// Each terminal's bytes for a key arm that key, as one unit of the scanner,
// except where another terminal means the same bytes otherwise.
TEST(HotKey, IsRecognisedInWhatEachTerminalSends) {
  for (const terminal_keys::TerminalKey& row : terminal_keys::kTerminalKeys) {
    std::string name = std::string(row.terminal) + " " + std::string(row.key);
    EXPECT_EQ(IsHotKey(HotKeyBytes(row.hotKey), row.bytes), row.armable) << name;
    std::vector<std::string> units;
    InputScanner scanner;
    ScanInput(
        scanner, row.bytes.data(), row.bytes.size(),
        [](void* context, std::string_view unit, std::string_view, bool complete) {
          static_cast<std::vector<std::string>*>(context)->push_back(complete ? std::string(unit) : "");
        },
        &units);
    EXPECT_EQ(units, std::vector<std::string>{std::string(row.bytes)}) << name;
  }
}

// The forms of the keys that send sequences come from other tables than the
// decoder's: every form of one hot key must be the same key to the decoder,
// with the hot key's shift keys (either Shift reads as the left one).
TEST(HotKey, EveryFormOfASequenceKeyDecodesAsThatKey) {
  const int scanCodes[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  for (int scanCode : scanCodes) {
    for (int mask = 0; mask < 16; ++mask) {
      std::uint16_t hotKey = static_cast<std::uint16_t>(scanCode | mask << 8);
      HotKeyForms forms = HotKeyBytes(hotKey);
      int shift = ((mask & 3) ? kLeftShiftBit : 0) | ((mask & 4) ? kCtrlBit : 0) | ((mask & 8) ? kAltBit : 0);
      std::vector<KeyEvent> keys;
      for (int i = 0; i < forms.count; ++i) {
        DecodedKey decoded = DecodeKey(forms.forms[i], 0);
        if (decoded.status == DecodeStatus::kKey) {
          keys.push_back(decoded.key);
          EXPECT_EQ(decoded.key.shiftState, shift) << std::hex << hotKey << " form " << i;
        } else {
          // Modified F3 takes the shape of a cursor report.
          EXPECT_EQ(forms.forms[i].back(), 'R') << std::hex << hotKey << " form " << i;
        }
      }
      for (const KeyEvent& key : keys) EXPECT_EQ(key, keys.front()) << std::hex << hotKey;
    }
  }
}

// A form that does not fit would be dropped without a word.
TEST(HotKey, TheFormsOfEveryKeyFit) {
  for (int code = 0; code <= 0xFFFF; ++code) {
    HotKeyForms forms = HotKeyBytes(static_cast<std::uint16_t>(code));
    ASSERT_LT(forms.count, static_cast<int>(forms.forms.size())) << std::hex << code;
  }
}

TEST(HotKey, PrefixesAreRecognised) {
  HotKeyForms forms = HotKeyBytes(0x0458);
  EXPECT_TRUE(IsHotKeyPrefix(forms, "\x1b"));
  EXPECT_TRUE(IsHotKeyPrefix(forms, "\x1b[24;"));
  EXPECT_FALSE(IsHotKeyPrefix(forms, "\x1b[24;5~"));
  EXPECT_FALSE(IsHotKeyPrefix(forms, "\x1b[23"));
}

// ---- The input scanner -------------------------------------------------------

struct Units {
  std::vector<std::string> complete;
  std::string partial;
};

void Collect(void* context, std::string_view unit, std::string_view fresh, bool complete) {
  auto& units = *static_cast<Units*>(context);
  if (complete) units.complete.emplace_back(unit);
  else units.partial.append(fresh);
}

TEST(InputScanner, CutsKeysAndRepliesIntoUnits) {
  const std::string input =
      "a\x1b[A\x1bx\xc3\xa9\x1b]11;rgb:0/0/0\x1b\\\x1b[M !!\x1b[<0;1;2M\x1bOP\x1b[24;5~\x1b\x1b[B"
      "\x1b[24$x\x1b[[A\x1b[4;1$y\xe0\x81z";
  const std::vector<std::string> expected = {
      "a", "\x1b[A", "\x1bx", "\xc3\xa9", "\x1b]11;rgb:0/0/0\x1b\\", "\x1b[M !!", "\x1b[<0;1;2M",
      "\x1bOP", "\x1b[24;5~", "\x1b", "\x1b[B", "\x1b[24$", "x", "\x1b[[A", "\x1b[4;1$y",
      "\xe0", "\x81", "z"};  // an overlong start is no character
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    InputScanner scanner;
    Units units;
    ScanInput(scanner, input.data(), cut, Collect, &units);
    ScanInput(scanner, input.data() + cut, input.size() - cut, Collect, &units);
    EXPECT_EQ(units.complete, expected) << "cut at " << cut;
    EXPECT_FALSE(HasOpenUnit(scanner));
  }
}

TEST(InputScanner, FollowsBracketedPasteAndFlushesAnOpenUnit) {
  InputScanner scanner;
  Units units;
  ScanInput(scanner, "\x1b[200~x", 7, Collect, &units);
  EXPECT_TRUE(scanner.inPaste);
  ScanInput(scanner, "\x1b[201~\x1b[2", 9, Collect, &units);
  EXPECT_FALSE(scanner.inPaste);
  EXPECT_TRUE(HasOpenUnit(scanner));
  FlushInput(scanner, Collect, &units);
  EXPECT_EQ(units.partial, "\x1b[2");
  EXPECT_FALSE(HasOpenUnit(scanner));
}

// A string too long to be a key goes on in pieces; whichever piece its
// end falls in, every byte goes on once and no empty unit is handed out.
TEST(InputScanner, AnOverlongStringGoesOnInPiecesWithNoEmptyUnit) {
  for (std::size_t length : {kMaxInputUnit - 3, kMaxInputUnit - 2, kMaxInputUnit - 1, 2 * kMaxInputUnit - 3}) {
    for (bool flush : {false, true}) {
      std::string input = "\x1b]" + std::string(length, 'x') + (flush ? "" : "\x07") + "a";
      if (flush) input.pop_back();
      InputScanner scanner;
      std::vector<std::string> pieces;
      ScanInput(
          scanner, input.data(), input.size(),
          [](void* context, std::string_view unit, std::string_view fresh, bool) {
            EXPECT_FALSE(unit.empty());
            static_cast<std::vector<std::string>*>(context)->emplace_back(fresh);
          },
          &pieces);
      FlushInput(
          scanner, [](void* context, std::string_view unit, std::string_view fresh, bool) {
            EXPECT_FALSE(unit.empty());
            static_cast<std::vector<std::string>*>(context)->emplace_back(fresh);
          },
          &pieces);
      std::string joined;
      for (const std::string& piece : pieces) joined += piece;
      EXPECT_EQ(joined, input) << length << (flush ? " flushed" : "");
      EXPECT_FALSE(HasOpenUnit(scanner));
    }
  }
}

TEST(InputScanner, TellsTerminalRepliesFromKeys) {
  struct Case {
    std::string_view unit;
    bool reply;
  } cases[] = {
      {"\x1b[12;40R", true},      {"\x1b[?64;1;2c", true},   {"\x1b[>41;354;0c", true},
      {"\x1b[?2026;2$y", true},   {"\x1b]11;rgb:0/0/0\x07", true}, {"\x1bP>|xterm\x1b\\", true},
      {"\x1b[<0;3;4M", true},     {"\x1b[I", true},          {"\x1b[0n", true},
      {"\x1b[A", false},          {"\x1b[24;5~", false},     {"\x1bOP", false},
      {"a", false},               {"\x1b[1;5D", false},      {"\x1b[Z", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTerminalReply(c.unit), c.reply) << c.unit.substr(1);
}

}  // namespace
