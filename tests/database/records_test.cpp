#include <gtest/gtest.h>

#include "database/bytes.h"
#include "database/database.h"
#include "database/files.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <filesystem>

static_assert(GetU24(std::array<std::uint8_t, 3>{112, 17, 1}.data()) == 70000);
static_assert(kIndexRecordSize == 5 && kConfigSize == 49);

TEST(Bytes, LittleEndianLayout) {
  std::uint8_t bytes[3];
  PutU24(bytes, 70000);
  EXPECT_EQ(bytes[0], 112);
  EXPECT_EQ(bytes[1], 17);
  EXPECT_EQ(bytes[2], 1);
  PutI16(bytes, -2);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(GetI16(bytes), -2);
}

TEST(Records, OneBasedPositions) {
  struct {
    int number;
    std::uint32_t sort, index, entryLength;
  } cases[] = {{1, 1, 1, 5}, {2, 3, 6, 10}, {32766, 65531, 163826, 163830}};
  for (const auto& c : cases) {
    EXPECT_EQ(SortRecordPosition(c.number), c.sort) << c.number;
    EXPECT_EQ(IndexRecordPosition(c.number), c.index) << c.number;
    EXPECT_EQ(EntryLengthPosition(c.number), c.entryLength) << c.number;
  }
}

TEST(Records, IndexRecordRoundTrip) {
  std::uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(IndexRecord{70000, 5, 21}, bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 5), (std::vector<std::uint8_t>{112, 17, 1, 5, 21}));
  EXPECT_EQ(DecodeIndexRecord(bytes), (IndexRecord{70000, 5, 21}));
}

TEST(Files, MissingFileIsCreatedEmptyAndShortReadsKeepTheRest) {
  TempDir dir;
  DbFile file;
  ASSERT_TRUE(OpenFile(file, dir / "NEW.DAT"));
  EXPECT_EQ(FileLength(file), 0u);
  ASSERT_TRUE(WriteAt(file, 1, "ABC", 3));
  char target[6] = {'x', 'x', 'x', 'x', 'x', '\0'};
  EXPECT_EQ(ReadAt(file, 2, target, 5), 2u);
  EXPECT_STREQ(target, "BCxxx");
  EXPECT_EQ(ReadAt(file, 10, target, 5), 0u);
  EXPECT_EQ(ReadAt(file, 0, target, 5), 0u) << "positions are 1-based";
}

TEST(Files, DirectoryWhereAFileShouldBeReadsAsNothing) {
  TempDir dir;
  std::string path = dir / "SYNORAMA.DAT";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  DbFile file;
  EXPECT_FALSE(OpenFile(file, path));
  char target[2] = {'x', 'y'};
  EXPECT_EQ(ReadAt(file, 1, target, 2), 0u);
  EXPECT_FALSE(WriteAt(file, 1, target, 2));
  EXPECT_NE(file.lastError, 0);
}

TEST(Files, MissingParentDirectoryFailsQuietly) {
  TempDir dir;
  DbFile file;
  EXPECT_FALSE(OpenFile(file, dir / "no/such/SYNORAMA.DAT"));
  EXPECT_EQ(FileLength(file), 0u);
}

TEST(Config, ReadingRules) {
  struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ColorPair title, mono;
    std::int16_t hotKey;
    std::string hotKeyText;
  } cases[] = {
      {"empty file gives zeros", {}, {0, 0}, {7, 0}, 0, std::string(25, ' ')},
      {"one byte fills the low half only", {0x0E}, {14, 0}, {7, 0}, 0, std::string(25, ' ')},
      {"mono is replaced whatever the file holds",
       {14, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 0, 0x58, 0x04, 9, 9, 'C', 't', 'l'},
       {14, 1}, {7, 0}, 0x0458, "Ctl" + std::string(22, ' ')},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "SYNORAMA.CFG", c.bytes);
    ConfigRecord config = ReadConfig(dir.path);
    EXPECT_EQ(config.titleColors.foreground, c.title.foreground) << c.name;
    EXPECT_EQ(config.titleColors.background, c.title.background) << c.name;
    EXPECT_EQ(config.monoColors.foreground, 7) << c.name;
    EXPECT_EQ(config.monoColors.background, 0) << c.name;
    EXPECT_EQ(config.hotKey, c.hotKey) << c.name;
    EXPECT_EQ(std::string(config.hotKeyText.begin(), config.hotKeyText.end()), c.hotKeyText) << c.name;
  }
}

TEST(Config, WrittenRecordReadsBackAndMissingFileIsCreated) {
  TempDir dir;
  ConfigRecord written;
  written.titleColors = {14, 1};
  written.statusColors = {-1, 300};
  written.hotKey = 0x0458;
  std::vector<std::uint8_t> bytes(kConfigSize + 7, 0xAA);  // bytes past the record are never read
  EncodeConfig(written, bytes.data());
  WriteFileBytes(dir / "SYNORAMA.CFG", bytes);
  ConfigRecord read = ReadConfig(dir.path);
  EXPECT_EQ(read.titleColors.foreground, 14);
  EXPECT_EQ(read.statusColors.foreground, -1);
  EXPECT_EQ(read.statusColors.background, 300);
  EXPECT_EQ(read.hotKey, 0x0458);

  TempDir empty;
  ConfigRecord none = ReadConfig(empty.path);
  EXPECT_EQ(none.windowColors.foreground, 0);
  EXPECT_EQ(ReadFileBytes(empty / "SYNORAMA.CFG").size(), 0u);
  EXPECT_TRUE(std::filesystem::exists(empty / "SYNORAMA.CFG"));
}
