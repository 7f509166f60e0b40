#include "resident/hot_key.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "resident/input_scanner.h"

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
      {0x0458, {"\x1b[24^", "\x1b[24;5~"}},  // Ctrl + F12, as rxvt-unicode and xterm send it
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
      {0x003B, {"\x1bOP"}},               // F1
      {0x043B, {"\x1b[11^", "\x1b[1;5P"}},  // Ctrl + F1
      {0x0048, {"\x1b[A", "\x1bOA"}},     // Up
      {0x0148, {"\x1b[1;2A"}},            // right Shift + Up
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
      "a\x1b[A\x1bx\xc3\xa9\x1b]11;rgb:0/0/0\x1b\\\x1b[M !!\x1b[<0;1;2M\x1bOP\x1b[24;5~\x1b\x1b[B\xe0\x81z";
  const std::vector<std::string> expected = {
      "a", "\x1b[A", "\x1bx", "\xc3\xa9", "\x1b]11;rgb:0/0/0\x1b\\", "\x1b[M !!", "\x1b[<0;1;2M",
      "\x1bOP", "\x1b[24;5~", "\x1b", "\x1b[B", "\xe0", "\x81", "z"};  // an overlong start is no character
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
