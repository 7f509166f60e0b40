/*
 * Tests the byte layer under the database: little-endian field packing, the 1-based record
 * positions in the sort and index files, the five-byte index record, the file wrapper's open, read
 * and write rules, and reading and writing the 49-byte config record. The file tests require that
 * only a regular file opens, and that a refused name behaves like an empty file for the lookup,
 * the lock and the log. Write failures are injected through the global writeFaults, which the log
 * test sets and then resets so that later tests write normally.
 */
#include <gtest/gtest.h>

#include "database/bytes.h"
#include "database/database.h"
#include "database/files.h"
#include "database/update.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>

// 112 + 17 * 256 + 1 * 65536 = 70000, so the low byte comes first. Because this check runs at
// compile time, it also requires GetU24 to be constexpr.
static_assert(GetU24(std::array<std::uint8_t, 3>{112, 17, 1}.data()) == 70000);
static_assert(kIndexRecordSize == 5 && kConfigSize == 49);

TEST(Bytes, LittleEndianLayout) {
  std::uint8_t bytes[3];
  PutU24(bytes, 70000);
  EXPECT_EQ(bytes[0], 112);
  EXPECT_EQ(bytes[1], 17);
  EXPECT_EQ(bytes[2], 1);
  // -2 is 0xFFFE in two's complement and is stored low byte first.
  PutI16(bytes, -2);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(GetI16(bytes), -2);
}

// Sort records are 2 bytes, so record n starts at 2n - 1. Index records are 5 bytes, starting at
// 5n - 4, and the entry length is their last byte, at 5n. For n = 32766 these give 65531, 163826
// and 163830.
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
  // Encodes a 24-bit data position followed by two single bytes, in that order.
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
  // Writing at 1 put ABC in bytes 1 to 3. Reading 5 bytes from 2 returns only BC, and the rest of
  // target keeps its x's.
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
  // OpenFile fails and keeps the errno in lastError. Later reads return 0 and writes return false
  // on the file that never opened.
  EXPECT_FALSE(OpenFile(file, path));
  char target[2] = {'x', 'y'};
  EXPECT_EQ(ReadAt(file, 1, target, 2), 0u);
  EXPECT_FALSE(WriteAt(file, 1, target, 2));
  EXPECT_NE(file.lastError, 0);
}

// What else may stand under one of our names: each is refused at once, with
// no wait on a FIFO and no endless read from a device, and the programs go
// on as with a file they cannot open.
TEST(Files, OnlyARegularFileIsOpened) {
  // Symbolic links are followed: a link to a directory fails like a directory, and a FIFO or a
  // link to a device fails with EINVAL.
  struct {
    const char* name;
    int (*make)(const char* path);
    int error;
  } cases[] = {
      {"directory", [](const char* path) { return ::mkdir(path, 0700); }, EISDIR},
      {"link to a directory", [](const char* path) { return ::symlink("/", path); }, EISDIR},
      {"FIFO", [](const char* path) { return ::mkfifo(path, 0600); }, EINVAL},
      {"link to /dev/zero", [](const char* path) { return ::symlink("/dev/zero", path); }, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // All five names are made the odd kind, so the config, lock and log paths meet it as well.
    for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT", "SYNORAMA.CFG", "SYNORAMA.MOD"})
      ASSERT_EQ(c.make((dir / name).c_str()), 0);
    const std::string path = dir / "SYNORAMA.DAT";
    // The refusal holds for reading, writing and creating alike.
    for (int flags : {O_RDONLY, O_WRONLY, O_RDWR | O_CREAT}) {
      errno = 0;
      EXPECT_EQ(OpenRegularFile(path, flags, 0666), -1) << flags;
      EXPECT_EQ(errno, c.error) << flags;
    }
    DbFile file;
    EXPECT_FALSE(OpenFile(file, path));
    EXPECT_EQ(file.lastError, c.error);
    EXPECT_FALSE(IsOpen(file));

    ConfigRecord config = ReadConfig(dir.path);
    // An unopenable config reads as zeros, except the mono colours, which come out 7 on 0.
    EXPECT_EQ(config.titleColors.foreground, 0);
    EXPECT_EQ(config.monoColors.foreground, 7);
    Database database;
    OpenDatabase(database, dir.path);
    LookupState state;
    state.sortCount = ReadSortCount(database);
    EXPECT_EQ(state.sortCount, 0);
    FindWord(database, state, "HAPPY");
    EXPECT_FALSE(state.hasWord);
    // Either the lock or the write check must fail.
    EXPECT_FALSE(LockDatabase(database) && DatabaseWritable(database));
    EXPECT_FALSE(WriteLogLine(dir.path, "HAPPY (*) [0]"));
  }
}

TEST(Files, ARegularFileOpensBlocking) {
  TempDir dir;
  const std::string path = dir / "SYNORAMA.DAT";
  int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  // The descriptor comes back without O_NONBLOCK and with close-on-exec set.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
}

TEST(Files, AFailedLogLineIsCutOffWhole) {
  TempDir dir;
  ASSERT_TRUE(WriteLogLine(dir.path, "HAPPY (*) [0]"));
  // Fails the first write of the second line. The log keeps only the first line, ending in CR LF.
  writeFaults = WriteFaults{0, 1, false};
  EXPECT_FALSE(WriteLogLine(dir.path, "GLAD (*) [0]"));
  writeFaults = WriteFaults{};
  EXPECT_EQ(ReadFileText(dir / "SYNORAMA.MOD"), "HAPPY (*) [0]\r\n");
}

TEST(Files, MissingParentDirectoryFailsQuietly) {
  TempDir dir;
  DbFile file;
  EXPECT_FALSE(OpenFile(file, dir / "no/such/SYNORAMA.DAT"));
  // The parent is not created, and the length of the unopened file reads 0.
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
  // -1 and 300 fit the 16-bit colour fields, so both read back unchanged.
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

  // A missing config is created as an empty file and reads as zeros.
  TempDir empty;
  ConfigRecord none = ReadConfig(empty.path);
  EXPECT_EQ(none.windowColors.foreground, 0);
  EXPECT_EQ(ReadFileBytes(empty / "SYNORAMA.CFG").size(), 0u);
  EXPECT_TRUE(std::filesystem::exists(empty / "SYNORAMA.CFG"));
}
