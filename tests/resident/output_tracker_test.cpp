#include "resident/output_tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Collected {
  std::string plain, verbatim, all;
};

void OnPlain(void* context, const char* bytes, std::size_t length) {
  auto& c = *static_cast<Collected*>(context);
  c.plain.append(bytes, length);
  c.all.append(bytes, length);
}
void OnVerbatim(void* context, const char* bytes, std::size_t length) {
  auto& c = *static_cast<Collected*>(context);
  c.verbatim.append(bytes, length);
  c.all.append(bytes, length);
}

// Feeds `chunks` as the relay does: a held tail stays in front of the next chunk.
struct Fed {
  std::string sent;  // what went on to the terminal
  std::string held;
  Collected shadow;
  OutputTracker tracker;
};

Fed Feed(std::initializer_list<std::string_view> chunks) {
  Fed fed;
  ResetTracker(fed.tracker, 25);
  OutputSink sink{&fed.shadow, OnPlain, OnVerbatim};
  for (std::string_view chunk : chunks) {
    std::size_t from = fed.held.size();
    fed.held.append(chunk);
    std::size_t ready = TrackOutput(fed.tracker, fed.held.data(), from, fed.held.size(), sink);
    fed.sent.append(fed.held, 0, ready);
    fed.held.erase(0, ready);
  }
  return fed;
}

TEST(OutputTracker, SafePointsAndHeldTails) {
  struct Case {
    std::string_view bytes;
    bool safe;
    std::size_t held;
  } cases[] = {
      {"abc", true, 0},
      {"ab\x1b", false, 1},
      {"ab\x1b[3", false, 3},
      {"ab\x1b[31mX", true, 0},
      {"ab\x1b(", false, 2},
      {"\xe2\x94", false, 2},
      {"\xe2\x94\x80", true, 0},
      {"\x1b]0;title", false, 0},  // strings go on as they come
      {"\x1b]0;title\x07", true, 0},
      {"\x1b]0;title\x1b", false, 1},
      {"\x1b]0;title\x1b\\", true, 0},
      {"\x1bP1$r0m\x1b\\", true, 0},
      {"\x1b[?2026hframe", false, 0},
      {"\x1b[?2026hframe\x1b[?2026l", true, 0},
      {"\x1b[3\x18", true, 0},  // CAN cancels the sequence
  };
  for (const Case& c : cases) {
    Fed fed = Feed({c.bytes});
    EXPECT_EQ(AtSafePoint(fed.tracker), c.safe) << c.bytes;
    EXPECT_EQ(fed.held.size(), c.held) << c.bytes;
    EXPECT_EQ(fed.sent + fed.held, c.bytes);
  }
}

TEST(OutputTracker, ASequenceSplitAnywhereComesOutWhole) {
  const std::string stream =
      "plain \x1b[1;31mred\x1b[0m caf\xc3\xa9 \xe6\xbc\xa2\r\n\x1b]8;;http://x\x1b\\link\x1b]8;;\x07"
      "\x1b[2;5H\x1b[s\x1b[K\x1b[u\x1b(0qq\x1b(B\x1b[?47h\x1b[?47l end";
  Fed whole = Feed({stream});
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    std::string_view view = stream;
    Fed split = Feed({view.substr(0, cut), view.substr(cut)});
    EXPECT_EQ(split.sent, stream) << "cut at " << cut;
    EXPECT_EQ(split.shadow.all, whole.shadow.all) << "cut at " << cut;
    EXPECT_TRUE(AtSafePoint(split.tracker));
  }
  // Strings never reach the shadow; libvterm's gaps are rewritten.
  EXPECT_EQ(whole.shadow.all.find("http"), std::string::npos);
  EXPECT_NE(whole.shadow.all.find("\x1b" "7\x1b[K\x1b" "8"), std::string::npos);
  EXPECT_NE(whole.shadow.all.find("\x1b[?1047h\x1b[?1047l"), std::string::npos);
}

TEST(OutputTracker, PlainIsTextColourAndLineErasureOnly) {
  Fed fed = Feed({"ab\r\n\x1b[31mc\x1b[K\x1b[2;3Hd\x1b[?1049h"});
  EXPECT_EQ(fed.shadow.plain, "ab\r\n\x1b[31mc\x1b[Kd");
  EXPECT_EQ(fed.shadow.verbatim, "\x1b[2;3H\x1b[?1049h");
  // With margins set nothing is line-local any more.
  Fed margins = Feed({"\x1b[2;10rab\r\n"});
  EXPECT_EQ(margins.shadow.plain, "");
}

TEST(OutputTracker, KeepsTheModesLibvtermDoesNot) {
  struct Case {
    std::string_view bytes;
    bool visible;
    int style;
    bool origin;
    bool insert;
    char g0;
    int shift;
    int scrollTop;
  } cases[] = {
      {"", true, 0, false, false, 'B', 0, 0},
      {"\x1b[?25l", false, 0, false, false, 'B', 0, 0},
      {"\x1b" "7\x1b[?25l\x1b" "8", false, 0, false, false, 'B', 0, 0},  // DECRC leaves visibility alone
      {"\x1b[?25l\x1b[?25h", true, 0, false, false, 'B', 0, 0},
      {"\x1b[5 q", true, 5, false, false, 'B', 0, 0},
      {"\x1b[?6h\x1b[4h", true, 0, true, true, 'B', 0, 0},
      {"\x1b(0\x0e", true, 0, false, false, '0', 1, 0},
      {"\x1b(0\x1b" "7\x1b(B\x1b" "8", true, 0, false, false, '0', 0, 0},
      {"\x1b(0\x1b[s\x1b(B\x1b[u", true, 0, false, false, '0', 0, 0},
      {"\x1b[5;20r", true, 0, false, false, 'B', 0, 5},
      {"\x1b[5;20r\x1b[r", true, 0, false, false, 'B', 0, 0},
      {"\x1b[1;25r", true, 0, false, false, 'B', 0, 0},
      {"\x1b[?25l\x1b[?6h\x1b(0\x1b[!p", true, 0, false, false, 'B', 0, 0},
      {"\x1b[?25l\x1b[3 q\x1b" "c", true, 0, false, false, 'B', 0, 0},
  };
  for (const Case& c : cases) {
    const TerminalModes& m = Feed({c.bytes}).tracker.modes;
    EXPECT_EQ(m.cursorVisible, c.visible) << c.bytes;
    EXPECT_EQ(m.cursorStyle, c.style) << c.bytes;
    EXPECT_EQ(m.originMode, c.origin) << c.bytes;
    EXPECT_EQ(m.insertMode, c.insert) << c.bytes;
    EXPECT_EQ(m.charsets[0], c.g0) << c.bytes;
    EXPECT_EQ(m.shift, c.shift) << c.bytes;
    EXPECT_EQ(m.scrollTop, c.scrollTop) << c.bytes;
  }
}

// The modes that change the bytes a key sends, for the keys the relay writes itself.
TEST(OutputTracker, KeepsTheKeyModes) {
  struct Case {
    std::string_view bytes;
    bool cursor, keypad, newLine;
    int otherKeys;
  } cases[] = {
      {"", false, false, false, 0},
      {"\x1b[?1h\x1b=", true, true, false, 0},
      {"\x1b=\x1b>", false, false, false, 0},
      {"\x1b[20h", false, false, true, 0},
      {"\x1b[4;20h\x1b[20l", false, false, false, 0},
      {"\x1b[>4;2m", false, false, false, 2},
      {"\x1b[>4;1m\x1b[>4m", false, false, false, 0},
      {"\x1b[>1;2m", false, false, false, 0},  // another resource
      {"\x1b[?1h\x1b=\x1b[!p", false, false, false, 0},
      {"\x1b[?1h\x1b=\x1b[>4;2m\x1b" "c", false, false, false, 0},
  };
  for (const Case& c : cases) {
    const TerminalModes& m = Feed({c.bytes}).tracker.modes;
    EXPECT_EQ(m.applicationCursor, c.cursor) << c.bytes;
    EXPECT_EQ(m.applicationKeypad, c.keypad) << c.bytes;
    EXPECT_EQ(m.newLineMode, c.newLine) << c.bytes;
    EXPECT_EQ(m.modifyOtherKeys, c.otherKeys) << c.bytes;
  }
}

TEST(OutputTracker, AnEndlessSequenceIsNotHeldForever) {
  std::string endless = "\x1b[" + std::string(kMaxHeldUnit + 10, '1');
  Fed fed = Feed({endless});
  EXPECT_EQ(fed.sent, endless);
  EXPECT_FALSE(AtSafePoint(fed.tracker));
  fed = Feed({endless, "mok"});
  EXPECT_EQ(fed.sent, endless + "mok");
  EXPECT_TRUE(AtSafePoint(fed.tracker));
  // The shadow gets none of it but the controls met on the way.
  EXPECT_EQ(fed.shadow.all, "ok");
  std::string withControls = "\x1b[" + std::string(kMaxHeldUnit, ';') + "\n" + std::string(kMaxHeldUnit, ';');
  fed = Feed({withControls, "\r", std::string(10, ';') + "\a;;;4660\x18X"});
  EXPECT_EQ(fed.sent, withControls + "\r" + std::string(10, ';') + "\a;;;4660\x18X");
  EXPECT_EQ(fed.shadow.all, "\n\r\aX");
}

// What the shadow gets of output libvterm 0.1.4 would not survive as it
// is; the terminal always gets every byte as it came.
TEST(OutputTracker, TheShadowGetsOnlyWhatLibvtermSurvives) {
  const std::string sixteen(16, ';');
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string bytes;
    std::string shadow;
  } cases[] = {
      // Cut-off sequences: dropped, their controls kept.
      {"x\x1b[" + sixteen + "\x18X\n", "xX\n"},
      {"x\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4660\x1aX", "xX"},
      {"x\x1b[" + sixteen + "\x1b[1mX", "x\x1b[1mX"},
      {"x\x1b[" + sixteen + "\xc3\xa9", "x\xc3\xa9"},
      {"\x1b[1\n;2\x18", "\n"},
      {"\x1b(\x18" "B", "B"},
      // Controls inside a sequence go first.
      {"\x1b[2\r;5\nH", "\r\n\x1b[2;5H"},
      {"\x1b[3\a1m", "\a\x1b[31m"},
      {"\x1b\n7", "\n\x1b" "7"},
      // Numbers past 9999 are cut; leading zeros are no number.
      {"\x1b[99999999999999999999C", "\x1b[9999C"},
      {"\x1b[4294967297;12345H", "\x1b[9999;9999H"},
      {"\x1b[000000000012m", "\x1b[000000000012m"},
      {"\x1b[38:2:123456:1:2m", "\x1b[38:2:9999:1:2m"},
      // Too many arguments: an SGR is split, anything else dropped.
      {"\x1b[" + sixteen + "H", ""},
      {"\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;8m", "\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7m\x1b[8m"},
      {"\x1b[1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1A", ""},
      {"x\x1b##[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4660\x18X", "x1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4660\x18X"},
      {"\x1b#[1m\x1b#8\x1b(0", "1m\x1b#8\x1b(0"},
      // A malformed sequence: terminals ignore it, so does the shadow.
      {"a\x1b[1?2hb", "ab"},
      {"a\x1b[??1hb", "ab"},
      // C1 controls sent as UTF-8 are dropped.
      {"A\xc2\x85\x1b[5b", "AAAAAA"},
      // Repeats are written out: libvterm spins on one with nothing to repeat.
      {"\x1b[b\x1b[3b", ""},
      // DEL inside a sequence is ignored, by terminals and libvterm alike:
      // this is a repeat, not an escape followed by text.
      {"#\x1b\x7f[2b", "###"},
      {"\x1b[\x7f" "3\x7f" "1m", "\x1b[31m"},
      {"ab\r\n\x1b[2b\xe2\x94\x80\x1b[3b\xe2\x82\x1b[b", "ab\r\nbb\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80" + fffd + fffd},
      {"\x1b[4h\xc2\x85" "A\x1b[4l\n", "\x1b[4hA\x1b[4l\n"},
      {"\xc2\x9f\xc2\xa0", "\xc2\xa0"},
      // Each bad piece of UTF-8 is one U+FFFD.
      {"x\xe2\x82\aA", "x" + fffd + "\aA"},
      {"\xe2\x82\x1b[1m", fffd + "\x1b[1m"},
      {"\xc0\x80", fffd + fffd},
      {"\xe0\x80\xaf", fffd + fffd + fffd},
      {"\xed\xa0\x80", fffd + fffd + fffd},
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\xf5\xff\x80", fffd + fffd + fffd},
      {"\xed\x9f\xbf\xf4\x8f\xbf\xbf\xf0\x90\x80\x80", "\xed\x9f\xbf\xf4\x8f\xbf\xbf\xf0\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    Fed fed = Feed({c.bytes});
    EXPECT_EQ(fed.shadow.all, c.shadow) << c.bytes;
    EXPECT_EQ(fed.sent + fed.held, c.bytes);
    // Cut anywhere, the shadow gets the same.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      std::string_view view = c.bytes;
      Fed split = Feed({view.substr(0, cut), view.substr(cut)});
      EXPECT_EQ(split.shadow.all, c.shadow) << c.bytes << " cut at " << cut;
      EXPECT_EQ(split.sent + split.held, c.bytes);
    }
  }
}

TEST(OutputTracker, TheFilterIsWhatTheSinkGets) {
  OutputFilter filter;
  ResetFilter(filter, 25);
  std::string out;
  FilterOutput(filter, "a\x1b]0;title\x07\xe2\x82", out);
  EXPECT_EQ(out, "a");
  FilterOutput(filter, "\xac\x1b[" + std::string(20, ';') + "\x18\x1b[?47h", out);
  EXPECT_EQ(out, "a\xe2\x82\xac\x1b[?1047h");
}

}  // namespace
