// The hot key among key events: which event of a run is the hot key's
// press, with the held keys kept from the events themselves.
#include "resident/kitty_hot_key.h"

#include "resident/hot_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One run of events for one hot key; the events go in order through a single HeldModifiers, so
// each case checks how state carries from one event to the next, not each event alone.
struct HotKeyCase {
  const char* name;
  // The hot key keeps PC shift bits in the high byte and a scan code in the low byte: 0x042A is
  // Ctrl (4) with scan code 42, the code KittyScanCode gives left Shift, so HotKeyName calls it
  // "Control - Left Shift".
  std::uint16_t hotKey;
  std::vector<std::string> events;  // CSI ... units without the CSI
  // Must be as long as events, since the loop adds one character to found for each event.
  std::string expected;             // per event: 1 for the hot key
};

const HotKeyCase kCases[] = {
    {"kitty 0.26.5: the state before the event", 0x042A,
     {"57442;5u", "57441;5u", "57441;6:3u", "57442;5:3u", "97u", "97;1:3u"}, "010000"},
    {"kitty 0.32 and later: the state after it", 0x042A,
     {"57442;5u", "57441;6u", "57441;5:3u", "57442;1:3u"}, "0100"},
    {"Ctrl reported without its own bit", 0x042A, {"57442u", "57441;5u"}, "01"},
    {"right Ctrl is Ctrl too", 0x042A, {"57448;5u", "57441;5u"}, "01"},
    {"twice, with both keys let go between", 0x042A,
     {"57442u", "57441;5u", "57441;6:3u", "57442;5:3u", "57442u", "57441;5u"}, "010001"},
    {"Ctrl held, Shift pressed twice", 0x042A, {"57442u", "57441;5u", "57441;6:3u", "57441;5u"}, "0101"},
    {"right Shift is not left Shift", 0x042A, {"57442;5u", "57447;5u"}, "00"},
    {"left Shift alone", 0x042A, {"57441u"}, "0"},
    {"Ctrl and Alt held", 0x042A, {"57442u", "57443;5u", "57441;7u"}, "000"},
    {"a repeat of Shift is no press", 0x042A, {"57442u", "57441;5:2u"}, "00"},
    {"Super held spoils it", 0x042A, {"57444u", "57442;9u", "57441;13u"}, "000"},
    {"the lock keys do not count", 0x042A, {"57442;69u", "57441;197u"}, "01"},
    {"Ctrl let go unseen: a key without Ctrl says so", 0x042A, {"57442;5u", "97u", "57441u"}, "000"},
    {"Ctrl pressed unseen: a key with Ctrl says so", 0x042A, {"97;5u", "57441;5u"}, "01"},
    {"released Ctrl before Shift", 0x042A, {"57442u", "57442;5:3u", "57441u"}, "000"},
    {"Alt with right Shift", 0x0836, {"57443u", "57447;3u", "57441;3u"}, "010"},
    {"both Shifts: left pressed while right held", 0x012A, {"57447u", "57441;2u"}, "01"},
    {"Ctrl+F12", 0x0458, {"24;5~", "24;5:3~", "24~", "24;6~"}, "1000"},
    {"Alt+X, Alt pressed unseen", 0x082D, {"120;3u", "120u"}, "10"},
    {"Ctrl+Left", 0x044B, {"57442u", "1;5D", "57417;5u", "57419;5u"}, "0110"},
    {"F1 alone", 0x003B, {"P", "1;2P"}, "10"},
};

TEST(KittyHotKey, FoundInRunsOfEvents) {
  for (const HotKeyCase& c : kCases) {
    // A fresh held state for each case, so no case sees keys left held by the case before it.
    HeldModifiers held;
    std::string found;
    for (const std::string& event : c.events) {
      KittyKey key;
      // ParseKittyKey wants the whole unit, so the CSI is put back in front; a failure names both
      // the case and the event.
      ASSERT_TRUE(ParseKittyKey("\x1b[" + event, key)) << c.name << " " << event;
      // TrackKeyEvent both updates held from this event and says whether this event is the hot
      // key's press.
      found += TrackKeyEvent(held, key, c.hotKey) ? '1' : '0';
    }
    // Comparing the whole string shows where in the run a press was missed or found too early.
    EXPECT_EQ(found, c.expected) << c.name;
  }
}

// Keys only key events carry, and their names in the messages.
TEST(KittyHotKey, KeysOnlyKeyEventsCarry) {
  struct Case {
    std::uint16_t hotKey;
    bool reported;
    std::string_view name;
  } cases[] = {
      {0x042A, true, "Control - Left Shift"},
      {0x0836, true, "Alt - Right Shift"},
      {0x012A, true, "Right Shift - Left Shift"},
      {0x001D, true, "Control"},
      {0x0458, true, "Control - F12"},
      {0x0470, false, ""},  // no such key
      {0x102A, false, ""},  // no such shift bit
      {0x0400, false, ""},
  };
  for (const Case& c : cases) {
    // The hex manipulator makes the failing hot key print in the same hex form as the table.
    EXPECT_EQ(KittyCanReport(c.hotKey), c.reported) << std::hex << c.hotKey;
    if (c.reported) {
      EXPECT_EQ(HotKeyName(c.hotKey), c.name) << std::hex << c.hotKey;
    }
  }
}

TEST(KittyHotKey, ScanCodesAndMasks) {
  EXPECT_EQ(KittyScanCode(kKittyLeftShift), 42);
  EXPECT_EQ(KittyScanCode(kKittyRightShift), 54);
  // kKittyF1 + 11 is F12, whose PC scan code is 88.
  EXPECT_EQ(KittyScanCode(kKittyF1 + 11), 88);
  EXPECT_EQ(KittyScanCode('x'), 45);
  EXPECT_EQ(KittyScanCode(kKittyF1 + 12), 0);  // F13: no PC key
  // Bit n of keys stands for the modifier key kKittyLeftShift + n; here left Shift and right
  // Control are held.
  HeldModifiers held{static_cast<std::uint16_t>(1u << (kKittyLeftShift - kKittyLeftShift) |
                                                1u << (kKittyRightControl - kKittyLeftShift))};
  // With no key left out, left Shift gives 2 and right Control gives 4.
  EXPECT_EQ(PcShiftMask(held, 0), 2 | 4);
  // The key passed in is left out of the mask, so only right Control's 4 remains.
  EXPECT_EQ(PcShiftMask(held, kKittyLeftShift), 4);
  held.keys |= static_cast<std::uint16_t>(1u << (kKittyLeftMeta - kKittyLeftShift));
  // A held key with no PC shift bit, here left Meta, makes the whole mask -1.
  EXPECT_EQ(PcShiftMask(held, 0), -1);
}

}  // namespace
