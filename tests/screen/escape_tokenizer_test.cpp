/*
 * Tests how EscapeTokenizer cuts the same bytes into units in two dialects: keys typed at a
 * terminal and output written by a program. Cut feeds StepToken one byte at a time and turns each
 * step result into strings, so every case lists the expected units for both dialects side by side.
 * The tokenizer carries its state between calls, so a single instance serves a whole input.
 */
#include "screen/escape_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The units the tokenizer cuts, in order; a control carried out inside a
// sequence is left out of it, and a cancelled sequence ends with "(x)".
std::vector<std::string> Cut(std::string_view bytes, TokenDialect dialect) {
  std::vector<std::string> units;
  EscapeTokenizer tokenizer;
  std::string open;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    switch (StepToken(tokenizer, static_cast<std::uint8_t>(c), dialect)) {
      // The byte belongs to a unit that is not yet complete.
      case TokenStep::kMore: open += c; break;
      case TokenStep::kDone: units.push_back(open + c), open.clear(); break;
      // The byte cannot join the open unit, so the unit ends without it, and --i hands the same
      // byte back as the start of what follows. With keys, ESC [1;5 followed by 0x03 is cut this
      // way.
      case TokenStep::kBreak: units.push_back(open), open.clear(), --i; break;
      case TokenStep::kInside: break;
      // The open unit is dropped and marked, and the byte that cancelled it is kept nowhere, as
      // CAN does to ESC [1 in output.
      case TokenStep::kCancel: units.push_back(open + "(x)"), open.clear(); break;
      case TokenStep::kRestart:  // the string ends before its ESC, which opens the next
        // The pending ESC is cut off the string, and open restarts as that ESC. --i then hands the
        // byte after it back, so "\x1b]0;t\x1b[H" gives "\x1b]0;t" and then "\x1b[H".
        units.push_back(open.substr(0, open.size() - 1)), open = "\x1b", --i;
        break;
    }
  }
  // A unit still open when the bytes run out is kept with "..." appended.
  if (!open.empty()) units.push_back(open + "...");
  return units;
}

using Units = std::vector<std::string>;

// In output, a control or DEL inside a sequence is acted on and the sequence goes on, whereas with
// keys the sequence ends before it. With keys, SS3 with its final byte, an old mouse report's
// three bytes and ESC before a UTF-8 character each stay one unit, while output ends them earlier.
TEST(EscapeTokenizer, KeysAndOutputAreCutEachInTheirDialect) {
  struct {
    const char* name;
    std::string_view bytes;
    Units keys, output;
  } cases[] = {
      {"a control inside a sequence", "\x1b[1;5\x03H", {"\x1b[1;5", "\x03", "H"}, {"\x1b[1;5H"}},
      {"SS3", "\x1bOAx", {"\x1bOA", "x"}, {"\x1bO", "A", "x"}},
      {"the Linux console's F1", "\x1b[[A", {"\x1b[[A"}, {"\x1b[[", "A"}},
      {"an old mouse report", "\x1b[M !!x", {"\x1b[M !!", "x"}, {"\x1b[M", " ", "!", "!", "x"}},
      {"rxvt-unicode's Shift", "\x1b[24$x", {"\x1b[24$", "x"}, {"\x1b[24$x"}},
      {"Esc twice", "\x1b\x1b[A", {"\x1b", "\x1b[A"}, {"\x1b", "\x1b[A"}},
      {"Alt with a key and with an intermediate", "\x1b x\x1b(B", {"\x1b ", "x", "\x1b(", "B"}, {"\x1b x", "\x1b(B"}},
      {"a string with ST", "\x1b]11;x\x1b\\y", {"\x1b]11;x\x1b\\", "y"}, {"\x1b]11;x\x1b\\", "y"}},
      {"a string ended by a new sequence", "\x1b]0;t\x1b[Hx", {"\x1b]0;t\x1b[Hx..."}, {"\x1b]0;t", "\x1b[H", "x"}},
      {"CAN", "\x1b[1\x18x", {"\x1b[1", "\x18", "x"}, {"\x1b[1(x)", "x"}},
      {"DEL inside", "\x1b[1\x7fH", {"\x1b[1", "\x7f", "H"}, {"\x1b[1H"}},
      {"UTF-8", "\xe2\x94\x80\xe0\x81", {"\xe2\x94\x80", "\xe0", "\x81"}, {"\xe2\x94\x80", "\xe0", "\x81"}},
      {"Alt with a character", "\x1b\xc3\xa9", {"\x1b\xc3\xa9"}, {"\x1b", "\xc3\xa9"}},
      {"cut short", "\x1b[2", {"\x1b[2..."}, {"\x1b[2..."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cut(c.bytes, TokenDialect::kKeys), c.keys) << c.name;
    EXPECT_EQ(Cut(c.bytes, TokenDialect::kOutput), c.output) << c.name;
  }
}

}  // namespace
