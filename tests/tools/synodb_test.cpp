/*
 * Tests the synodb library and tool. BuildDatabase turns thesaurus text into SYNORAMA.DAT, .NDX
 * and .SRT; DumpDatabase reads them back as text; CheckDatabase lists every rule the files break.
 * Build errors name the input line and leave no data file. A build, a dump and a rebuild from that
 * dump give the same bytes. Check cases damage a freshly built three-word database one way each,
 * patching raw bytes with PutI16, PutU24 and the record offsets. The command-line cases put a
 * directory, a FIFO or a symlink where a file should be and expect one error line.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "database/bytes.h"
#include "database/writer.h"
#include "support/run_program.h"
#include "support/thesaurus_fixture.h"
#include "tools/synodb/synodb.h"

namespace {

// Returns "" on success and BuildDatabase's message otherwise, so each case compares the error
// text directly.
std::string Build(const TempDir& dir, std::string_view text) {
  std::string error;
  return BuildDatabase(text, dir.path, error) ? "" : error;
}

TEST(Build, RefusesWhatTheFilesCannotHoldNamingTheLine) {
  std::string manySynonyms = "x:";
  // Builds "x: s0, s1, …, s127," with 128 synonyms, one more than the 127 an entry holds. The
  // trailing comma is accepted, as the "Sad" line in the round-trip test shows.
  for (int i = 0; i < 128; ++i) manySynonyms += " s" + std::to_string(i) + ",";
  struct {
    std::string text, error;
  } cases[] = {
      {"ok: fine\nbad-: word\n", "line 2: \"bad-\" ends in \"-\", which marks a deleted word"},
      {"ok: fine, worse-\n", "line 1: \"worse-\" ends in \"-\", which marks a deleted word"},
      {"\n\n" + std::string(256, 'a') + ":\n", "line 3: \"" + std::string(256, 'a') + "\" is longer than 255 bytes"},
      {manySynonyms, "line 1: \"X\" has more synonyms than its entry can hold (127)"},
      {"tab\there: x\n", "line 1: \"tab\there\" has a control character"},
      {"snow☃: x\n", "line 1: \"snow☃\" has a character that code page 437 cannot hold"},
      {": x\n", "line 1: an empty word"},
      {"h\xc1\x81ppy: glad\n", "line 1: \"h\xc1\x81ppy\" has a character that code page 437 cannot hold"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    EXPECT_EQ(Build(dir, c.text), c.error);
    // Only SYNORAMA.DAT is checked for absence.
    EXPECT_FALSE(std::filesystem::exists(dir / "SYNORAMA.DAT")) << "nothing is written on an error";
  }
}

TEST(Build, RefusesTheWordPastTheLimit) {
  std::string text;
  // `i` runs from 0 to kMaxWords inclusive, giving kMaxWords + 1 one-word lines. The error names
  // the first line past the limit.
  for (int i = 0; i <= kMaxWords; ++i) text += "w" + std::to_string(i) + ":\n";
  TempDir dir;
  EXPECT_EQ(Build(dir, text), "line " + std::to_string(kMaxWords + 1) + ": more than 32762 words");
}

// The expected dump shows the rules. The comment line is skipped. Words are upper-cased and
// sorted, and ASCII letters alone change case (NAïVE). The two "happy" lines merge, with
// "cheerful" appended in input order. The trailing comma after "blue" adds nothing, and every
// synonym appears as a word of its own.
TEST(Build, DeterministicRoundTripAndClean) {
  const char* text =
      "# a comment\n"
      "happy: glad, joyful, Content\n"
      "Sad: unhappy, blue,\n"
      "happy: cheerful\n"
      "naïve: innocent\n";
  TempDir first, second, third;
  ASSERT_EQ(Build(first, text), "");
  ASSERT_EQ(Build(second, text), "");
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    EXPECT_EQ(ReadFileBytes(first / name), ReadFileBytes(second / name)) << name;
  std::string dumped = DumpDatabase(first.path);
  EXPECT_EQ(dumped,
            "BLUE:\nCHEERFUL:\nCONTENT:\nGLAD:\nHAPPY: GLAD, JOYFUL, CONTENT, CHEERFUL\nINNOCENT:\nJOYFUL:\n"
            "NAïVE: INNOCENT\nSAD: UNHAPPY, BLUE\nUNHAPPY:\n");
  // The dump format is itself valid input, and rebuilding from it must reproduce the first build's
  // bytes exactly.
  ASSERT_EQ(Build(third, dumped), "");
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    EXPECT_EQ(ReadFileBytes(first / name), ReadFileBytes(third / name)) << name;
  EXPECT_EQ(CheckDatabase(first.path), std::vector<std::string>{});
}

// Four reserved records take the first two and last two sort positions: two below the blank and
// two above a word of 255 0xFE bytes. With words A and ÿÿ that makes 6 positions of 2 bytes each,
// hence 12 bytes in SYNORAMA.SRT.
TEST(Build, ReservedRecordsSortBelowAndAboveEveryWord) {
  TempDir dir;
  ASSERT_EQ(Build(dir, "a: \xc3\xbf\xc3\xbf\n"), "");  // "ÿÿ" is byte 0x98 twice
  EXPECT_LT(ReservedWord(0), ReservedWord(1));
  EXPECT_LT(ReservedWord(1), std::string(1, ' '));
  EXPECT_LT(std::string(255, '\xFE'), ReservedWord(2));
  EXPECT_LT(ReservedWord(2), ReservedWord(3));
  EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.SRT").size(), 2u * 6);
}

// Each case damages one named thing in a sound database of three words
// (positions 3 AA, 4 BB, 5 CC; SortCount 7) and expects check to say so.
TEST(Check, ReportsEachBrokenRule) {
  // Seven records (four reserved plus AA, BB, CC) give a 14-byte SortOrder file and a 35-byte
  // WordIndex at 5 bytes a record. One extra byte makes 15, and cutting 5 leaves 30, the figures
  // the messages expect. Check may report several problems, so each case only needs its own
  // message among them.
  struct {
    const char* name;
    void (*damage)(const TempDir&);
    const char* expected;
  } cases[] = {
      {"odd SortOrder", [](const TempDir& d) {
         auto s = ReadFileBytes(d / "SYNORAMA.SRT");
         s.push_back(0);
         WriteFileBytes(d / "SYNORAMA.SRT", s);
       }, "SortOrder file has an odd length (15 bytes)"},
      {"short WordIndex", [](const TempDir& d) {
         auto s = ReadFileBytes(d / "SYNORAMA.NDX");
         s.resize(s.size() - 5);
         WriteFileBytes(d / "SYNORAMA.NDX", s);
       }, "WordIndex holds 30 bytes, SortCount 7 needs 35"},
      {"record twice", [](const TempDir& d) {
         auto s = ReadFileBytes(d / "SYNORAMA.SRT");
         // Position p's two-byte entry starts at offset 2 * (p - 1), so offset 6 is the start of
         // position 4's entry.
         s[2 * 3] = 3;  // position 4 now names word 3, as position 3 does
         WriteFileBytes(d / "SYNORAMA.SRT", s);
       }, "WordNumber 3 stands at SortPositions 3 and 4"},
      {"out of order", [](const TempDir& d) {
         auto s = ReadFileBytes(d / "SYNORAMA.SRT");
         // Offsets 4 and 8 start positions 3 and 5. After the swap, CC sits at position 3 ahead of
         // BB at position 4, which is the pair reported.
         std::swap(s[2 * 2], s[2 * 4]);  // AA and CC change places
         WriteFileBytes(d / "SYNORAMA.SRT", s);
       }, "SortPositions 3 and 4 out of order: \"CC\" before \"BB\""},
      {"link outside", [](const TempDir& d) {
         auto s = ReadFileBytes(d / "SYNORAMA.DAT");
         auto n = ReadFileBytes(d / "SYNORAMA.NDX");
         // IndexRecordPosition and dataPosition are 1-based, hence the - 1. The link patched below
         // sits right after the word's text in its entry.
         IndexRecord aa = DecodeIndexRecord(n.data() + IndexRecordPosition(3) - 1);
         // 99 lies outside 1..7, the SortCount range a link must fall in.
         PutI16(s.data() + aa.dataPosition - 1 + aa.wordLength, 99);
         WriteFileBytes(d / "SYNORAMA.DAT", s);
       }, "word 3 \"AA\": link 99 outside 1..7"},
      {"entry past the file", [](const TempDir& d) {
         auto n = ReadFileBytes(d / "SYNORAMA.NDX");
         // Overwrites the record's first three bytes, its DataPosition, with an offset far beyond
         // the 522-byte EntryFile.
         PutU24(n.data() + IndexRecordPosition(4) - 1, 70000);
         WriteFileBytes(d / "SYNORAMA.NDX", n);
       }, "word 4: entry at DataPosition 70000 runs past the EntryFile (522 bytes)"},
      {"deleted reserved record", [](const TempDir& d) { MarkDeleted(d, 1); },
       "reserved record at SortPosition 1 is deleted"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(Build(dir, "aa: bb\nbb: cc\ncc:\n"), "");
    c.damage(dir);
    auto problems = CheckDatabase(dir.path);
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.expected), problems.end())
        << c.name << "; got:\n" << testing::PrintToString(problems);
  }
}

// Positions 3, 4 and 5 hold TREAT, TREE and TREES. Deleted records are exempt from the order rule,
// and the dump leaves them out.
TEST(Check, DeletedWordsMayBreakTheOrder) {
  TempDir dir;
  ASSERT_EQ(Build(dir, "treat:\ntree:\ntrees:\n"), "");
  MarkDeleted(dir, 4);  // TREE becomes TRE-, which sorts before TREAT
  EXPECT_EQ(CheckDatabase(dir.path), std::vector<std::string>{});
  EXPECT_EQ(DumpDatabase(dir.path), "TREAT:\nTREES:\n");
}

// A directory, a FIFO or a device under a database file's name, or given
// as the thesaurus: the tool names it in one line on standard error and
// fails, without waiting on the FIFO or reading the device forever.
TEST(Synodb, AFileItCannotReadIsNamedInOneLine) {
  // Each `make` returns 0 on success, as the POSIX calls do. The symlink to /dev/zero leads to a
  // device that never reaches end of file.
  struct {
    const char* name;
    int (*make)(const char* path);
    const char* reason;
  } kinds[] = {
      {"directory", [](const char* path) { return ::mkdir(path, 0700); }, "a directory, not a file"},
      {"FIFO", [](const char* path) { return ::mkfifo(path, 0600); }, "not a regular file"},
      {"link to /dev/zero", [](const char* path) { return ::symlink("/dev/zero", path); }, "not a regular file"},
  };
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  for (const auto& kind : kinds) {
    for (const char* extension : {".DAT", ".NDX", ".SRT"}) {
      for (const char* command : {"check", "dump", "repair"}) {
        SCOPED_TRACE(std::string(kind.name) + " as " + extension + ", synodb " + command);
        TempDir dir;
        ASSERT_EQ(Build(dir, "happy: glad\n"), "");
        const std::string path = dir / (std::string("SYNORAMA") + extension);
        // The built file is removed first because mkdir, mkfifo and symlink all fail on an
        // existing path, which the ASSERT would catch.
        std::filesystem::remove(path);
        ASSERT_EQ(kind.make(path.c_str()), 0);
        ProgramRun run = RunProgram(synodb, {command, dir.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // Only repair adds "cannot open " before the path; check and dump print the path right
        // after "synodb: ".
        const std::string opening = std::string(command) == "repair" ? "synodb: cannot open " : "synodb: ";
        EXPECT_EQ(run.err, opening + path + ": " + kind.reason + "\n");
      }
    }
    // The same kinds are then tried as the thesaurus text given to build, which reports them as
    // "cannot read".
    TempDir dir;
    const std::string text = dir / "thesaurus.txt";
    ASSERT_EQ(kind.make(text.c_str()), 0);
    ProgramRun run = RunProgram(synodb, {"build", text, dir / "db"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "synodb: cannot read " + text + ": " + kind.reason + "\n");
  }
}

TEST(Check, AMissingFileIsOneLine) {
  TempDir dir;
  ASSERT_EQ(Build(dir, "happy: glad\n"), "");
  std::filesystem::remove(dir / "SYNORAMA.NDX");
  std::vector<std::string> problems;
  std::string error;
  // The overloads taking an error string report failure through their bool result, with the
  // message in the form path, ": ", strerror text. A failed dump leaves `text` empty.
  EXPECT_FALSE(CheckDatabase(dir.path, problems, error));
  EXPECT_EQ(error, dir / "SYNORAMA.NDX" + ": " + std::strerror(ENOENT));
  std::string text;
  EXPECT_FALSE(DumpDatabase(dir.path, text, error));
  EXPECT_EQ(text, "");
}

}  // namespace
