/*
 * Checks the UTF-8 decoder against a table of well-formed and malformed byte sequences, then
 * checks that conversion to the code page turns malformed input into question marks. Each table
 * row gives the bytes, the status the decoder must report, how many bytes it must consume, and the
 * character it must produce. The character is compared only when the status is kCharacter. Every
 * invalid sequence except one consumes a single byte, so a converter that resumes after it meets
 * each following continuation byte as a separate error.
 */
#include "screen/utf8.h"

#include <gtest/gtest.h>

#include "screen/code_page.h"

namespace {

struct Utf8Case {
  const char* name;
  std::string_view bytes;
  Utf8Status status;
  std::size_t length;
  char32_t character;
};

// The one case that consumes more than one byte is the third-byte break: it consumes the two bytes
// before the bad one. An input cut short reports kIncomplete and consumes everything it was given.
const Utf8Case kCases[] = {
    {"ASCII", "a", Utf8Status::kCharacter, 1, 'a'},
    {"two bytes", "\xc3\xa9", Utf8Status::kCharacter, 2, 0xE9},
    {"three bytes", "\xe2\x94\x80", Utf8Status::kCharacter, 3, 0x2500},
    {"four bytes", "\xf0\x9f\x98\x80", Utf8Status::kCharacter, 4, 0x1F600},
    {"last code point", "\xf4\x8f\xbf\xbf", Utf8Status::kCharacter, 4, 0x10FFFF},
    {"overlong NUL", std::string_view("\xc0\x80", 2), Utf8Status::kInvalid, 1, 0},
    {"overlong A", "\xc1\x81", Utf8Status::kInvalid, 1, 0},
    {"overlong three", "\xe0\x81\x81", Utf8Status::kInvalid, 1, 0},
    {"overlong four", "\xf0\x80\x80\x80", Utf8Status::kInvalid, 1, 0},
    {"surrogate", "\xed\xa0\x80", Utf8Status::kInvalid, 1, 0},
    {"past U+10FFFF", "\xf4\x90\x80\x80", Utf8Status::kInvalid, 1, 0},
    {"no lead F5", "\xf5\x80", Utf8Status::kInvalid, 1, 0},
    {"stray continuation", "\x80", Utf8Status::kInvalid, 1, 0},
    {"broken in the third byte", "\xe2\x94x", Utf8Status::kInvalid, 2, 0},
    {"cut short", "\xe2\x94", Utf8Status::kIncomplete, 2, 0},
    {"cut after the lead", "\xf0", Utf8Status::kIncomplete, 1, 0},
};

TEST(Utf8, OnlyWellFormedFormsAreCharacters) {
  for (const Utf8Case& c : kCases) {
    Utf8Character read = DecodeUtf8Character(c.bytes);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.length, c.length) << c.name;
    if (c.status == Utf8Status::kCharacter) {
      EXPECT_EQ(read.character, c.character) << c.name;
    }
  }
}

// Each invalid byte yields its own mark. The overlong lead is refused with length 1, and its
// continuation byte is then a stray continuation, so two marks appear. The surrogate lead is
// likewise followed by two strays, giving three marks in all.
TEST(Utf8, CodePageConversionNeverReadsAnOverlongFormAsASCII) {
  EXPECT_EQ(Utf8ToCp437("h\xc1\x81ppy"), "h??ppy");
  EXPECT_EQ(Utf8ToCp437(std::string_view("a\xc0\x80z", 4)), "a??z");
  EXPECT_EQ(Utf8ToCp437("\xed\xa0\x80"), "???");
  EXPECT_EQ(Utf8ToCp437("caf\xc3\xa9 \xe2\x94"), "caf\x82 ?");  // one mark for a character cut short
}

}  // namespace
