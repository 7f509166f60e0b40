// The probe's reading of a terminal's answers, and the program's output
// with its own requests of the protocol taken out and answered.
#include "resident/kitty_bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One probe case: each string in reads is fed to a fresh probe in order, then the probe is ended,
// and replied, flags and typeahead are compared with the fields below.
struct ProbeCase {
  const char* name;
  std::vector<std::string> reads;  // as the terminal's answers arrive
  bool supported;
  // Compared only when supported is true.
  int flags;
  // Every byte that is not part of the terminal's answers, in arrival order.
  const char* typeahead;
};

// Support needs a flags reply and then a device attributes reply; a flags reply alone reads as
// unsupported, and anything after the device attributes, even another flags reply, is typeahead.
const ProbeCase kProbeCases[] = {
    {"kitty", {"\x1b[?0u\x1b[?62;c"}, true, 0, ""},
    {"flags already set", {"\x1b[?5u", "\x1b[?62;22c"}, true, 5, ""},
    {"xterm: device attributes alone", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, false, 0, ""},
    {"cut anywhere", {"\x1b", "[?1", "u\x1b[?6", "2c"}, true, 1, ""},
    {"keys typed meanwhile are kept", {"ls\x1b[?0u\r", "\x1b[A\x1b[?62c"}, true, 0, "ls\r\x1b[A"},
    {"no answer at all", {"abc"}, false, 0, "abc"},
    {"a flags reply without device attributes proves nothing", {"\x1b[?0u"}, false, 0, ""},
    {"what comes after the answer is typeahead", {"\x1b[?0u\x1b[?62cx\x1b[?0u"}, true, 0, "x\x1b[?0u"},
    {"an open unit at the end", {"\x1b[?62cq\x1b["}, false, 0, "q\x1b["},
};

TEST(KittyBridge, ProbeAnswers) {
  for (const ProbeCase& c : kProbeCases) {
    KittyProbe probe;
    for (const std::string& read : c.reads) FeedKittyProbe(probe, read);
    // Ending the probe hands over a sequence left open by the last read, as in the last case,
    // where "\x1b[" ends up in typeahead.
    EndKittyProbe(probe);
    EXPECT_EQ(probe.replied, c.supported) << c.name;
    if (c.supported) {
      EXPECT_EQ(probe.flags, c.flags) << c.name;
    }
    EXPECT_EQ(probe.typeahead, c.typeahead) << c.name;
  }
}

// One output case: the whole output goes through a fresh bridge in a single call.
struct OutputCase {
  const char* name;
  const char* output;
  const char* terminal;  // what goes on to the terminal
  const char* replies;   // what the relay answers the program
  int flagsAfter;
};

// The bytes KittyStartBytes gives, expected after each screen switch, reset or give-up of
// alternate keys.
#define SET "\x1b[=27;1u"
// Worked flags for "set, or, clear": push 1, set 8 gives 8, or-ing 3 gives 11, clearing 2 gives 9.
const OutputCase kOutputCases[] = {
    {"text untouched", "ls -l\r\n\x1b[1mx\x1b[m", "ls -l\r\n\x1b[1mx\x1b[m", "", 0},
    {"query", "a\x1b[?u\x1b[c", "a\x1b[c", "\x1b[?0u", 0},
    {"push then query", "\x1b[>1u\x1b[?u", "", "\x1b[?1u", 1},
    {"alternate keys asked for and given up: the terminal reports them meanwhile", "\x1b[>1u\x1b[>31u\x1b[<u",
     "\x1b[=31;1u" SET, "", 1},
    {"alternate keys already reported", "\x1b[>5u\x1b[=13u\x1b[>7u", "\x1b[=31;1u", "", 7},
    {"pop empties: no flags", "\x1b[>1u\x1b[>3u\x1b[<5u", "", "", 0},
    {"set, or, clear", "\x1b[>1u\x1b[=8u\x1b[=3;2u\x1b[=2;3u", "", "", 9},
    {"the alternate screen has its own stack", "\x1b[>10u\x1b[?1049h\x1b[?u", "\x1b[?1049h" SET, "\x1b[?0u", 0},
    {"back on the main screen", "\x1b[>10u\x1b[?1049h\x1b[>1u\x1b[?1049l\x1b[?u",
     "\x1b[?1049h" SET "\x1b[?1049l" SET, "\x1b[?10u", 10},
    {"mode 47 among others", "\x1b[?1;47h", "\x1b[?1;47h" SET, "", 0},
    {"other private modes", "\x1b[?2004h\x1b[?25l", "\x1b[?2004h\x1b[?25l", "", 0},
    {"RIS drops the program's flags", "\x1b[>10u\x1b" "c", "\x1b" "c" SET, "", 0},
    {"soft reset", "\x1b[!p", "\x1b[!p" SET, "", 0},
    {"SCORC is no request", "\x1b[u\x1b[s", "\x1b[u\x1b[s", "", 0},
    {"inside a string nothing counts", "\x1b]0;>1u\a\x1bP\x1b\\", "\x1b]0;>1u\a\x1bP\x1b\\", "", 0},
    {"an ESC ends a string, as terminals have it", "\x1b]0;\x1b[>1u\a", "\x1b]0;\a", "", 1},
    {"a title then a request", "\x1b]0;t\x1b\\\x1b[>1u", "\x1b]0;t\x1b\\", "", 1},
    {"xterm's modifyOtherKeys goes on", "\x1b[>4;2m", "\x1b[>4;2m", "", 0},
    {"a control inside a request is carried out, the request taken", "\x1b[>1\nu", "\n", "", 1},
    {"CAN cancels a request", "\x1b[>1\x18u", "\x1b[>1\x18u", "", 0},
};

TEST(KittyBridge, ProgramOutput) {
  for (const OutputCase& c : kOutputCases) {
    KittyBridge bridge;
    std::string terminal, replies;
    FilterKittyOutput(bridge, c.output, terminal, replies);
    EXPECT_EQ(terminal, c.terminal) << c.name;
    EXPECT_EQ(replies, c.replies) << c.name;
    EXPECT_EQ(ProgramKittyFlags(bridge), c.flagsAfter) << c.name;
  }
}

// With alternate set, the alternate screen's flags go to 0 and the screen is left before the main
// screen gets terminalFlags back; KittyStartBytes does not follow terminalFlags.
TEST(KittyBridge, GivesTheFlagsBack) {
  KittyBridge bridge;
  bridge.terminalFlags = 1;
  EXPECT_EQ(KittyRestoreBytes(bridge), "\x1b[=1;1u");
  bridge.alternate = true;
  EXPECT_EQ(KittyRestoreBytes(bridge), "\x1b[=0;1u\x1b[?1049l\x1b[=1;1u");
  EXPECT_EQ(KittyStartBytes(bridge), SET);
}

}  // namespace
