// synodb repair: what a cut-off change leaves in the SortOrder and
// WordIndex files is mended and reported; anything else is refused with
// nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"
#include "support/run_program.h"
#include "tools/synodb/synodb.h"

namespace {

// 3 CAT, 4 CATALOG, 5 CATS, 6 DOG; reserved 1, 2, 7, 8.
constexpr std::string_view kFixture = "cat: cats\ncatalog:\ndog: cat\n";

struct Repair : testing::Test {
  TempDir dir;
  std::vector<std::string> report;
  void SetUp() override { BuildFixture(dir, kFixture); }
  bool Run() {
    report.clear();
    return RepairDatabase(dir.path, report);
  }
  Bytes Srt() { return ReadFileBytes(dir / "SYNORAMA.SRT"); }
};

TEST_F(Repair, ASoundDatabaseIsLeftAsItIs) {
  // CATS deleted reads CAT-, which by its text would sort before CATALOG:
  // a deleted word keeps its place behind the live word before it.
  MarkDeleted(dir, 5);
  Files before = ReadFiles(dir);
  ASSERT_TRUE(Run());
  EXPECT_EQ(report, std::vector<std::string>{"nothing to repair"});
  EXPECT_EQ(ReadFiles(dir), before);
}

TEST_F(Repair, ARecordTwiceAndTheNewWordsMissingArePutRight) {
  // An insertion of DEER (word 9) after CATS, cut after the move: record 6 twice.
  Database database;
  LookupState state;
  OpenFixture(dir, database, state, Program::Lexicord);
  int selected = 1;
  ASSERT_EQ(AddNewWord(database, state, dir.path, "DEER", selected), UpdateResult::Done);
  CloseDatabase(database);
  const Bytes whole = Srt();
  Bytes cut = whole;
  cut[10] = 6;  // SortPosition 6 held DEER (9); the move had left DOG (6) there too
  WriteFileBytes(dir / "SYNORAMA.SRT", cut);
  ASSERT_FALSE(CheckDatabase(dir.path).empty());

  ASSERT_TRUE(Run());
  EXPECT_EQ(report, (std::vector<std::string>{"removed a second record of word 6 \"DOG\" at SortPosition 7",
                                              "placed word 9 \"DEER\" at SortPosition 6",
                                              "SortOrder file: SortCount 9 -> 9, 1 record rewritten"}));
  EXPECT_EQ(Srt(), whole);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Repair, RecordsNamingNoWordAndOutOfOrderAreRebuilt) {
  Bytes srt = Srt();
  std::swap(srt[4], srt[8]);  // CAT and CATS change places
  srt[6] = 0x40;              // CATALOG's record names word 64
  srt.push_back(0);           // and an odd byte at the end
  WriteFileBytes(dir / "SYNORAMA.SRT", srt);
  ASSERT_TRUE(Run());
  EXPECT_EQ(report, (std::vector<std::string>{"removed the record at SortPosition 4, which named no word (64)",
                                              "placed word 4 \"CATALOG\" at SortPosition 4",
                                              "SortOrder file: SortCount 8 -> 8, 3 records rewritten"}));
  EXPECT_EQ(Srt(), (Bytes{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}));
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Repair, AWordIndexRecordCutShortOrPointingPastTheEntriesIsDropped) {
  struct {
    Bytes tail;
    const char* line;
  } cases[] = {
      {{1, 2, 3}, "cut the WordIndex from 43 to 40 bytes: a record cut short"},
      {{0xFF, 0xFF, 0x00, 4, 4, 9}, "cut the WordIndex from 46 to 40 bytes: its last records point at no whole entry"},
  };
  const Bytes index = ReadFileBytes(dir / "SYNORAMA.NDX");
  const Bytes srt = Srt();
  for (const auto& c : cases) {
    WriteFileBytes(dir / "SYNORAMA.NDX", index + c.tail);
    ASSERT_TRUE(Run());
    EXPECT_EQ(report, std::vector<std::string>{c.line});
    EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.NDX"), index);
    EXPECT_EQ(Srt(), srt);
  }
}

TEST_F(Repair, WhatACutOffChangeCannotCauseIsRefusedWithNothingWritten) {
  struct {
    const char* what;
    void (*damage)(const TempDir&);
    const char* line;
  } cases[] = {
      {"an entry past the EntryFile",
       [](const TempDir& d) {
         Bytes index = ReadFileBytes(d / "SYNORAMA.NDX");
         WriteFileBytes(d / "SYNORAMA.NDX", WithIndexRecord(index, 4, 60000, 7, 7));
       },
       "word 4: its IndexRecord points at no whole entry; repair mends only the SortOrder file"},
      {"a reserved record's word changed",
       [](const TempDir& d) {
         Bytes entries = ReadFileBytes(d / "SYNORAMA.DAT");
         entries[0] = 'X';  // word 1, the first reserved record
         WriteFileBytes(d / "SYNORAMA.DAT", entries);
       },
       "no word holds the text of reserved record 1; it cannot be rebuilt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    BuildFixture(fresh, kFixture);
    c.damage(fresh);
    Files before = ReadFiles(fresh);
    report.clear();
    EXPECT_FALSE(RepairDatabase(fresh.path, report));
    EXPECT_EQ(report, std::vector<std::string>{c.line});
    EXPECT_EQ(ReadFiles(fresh), before);
  }
}

TEST_F(Repair, NotWhileAnEditorHasTheDatabase) {
  Database editor;
  OpenDatabase(editor, dir.path);
  ASSERT_TRUE(LockDatabase(editor));
  EXPECT_FALSE(Run());
  EXPECT_EQ(report, std::vector<std::string>{"an editor has the database in " + dir.path + " open; end it first"});
}

TEST_F(Repair, TheToolsCommand) {
  Bytes srt = Srt();
  srt.resize(srt.size() - 2);  // the last record lost
  WriteFileBytes(dir / "SYNORAMA.SRT", srt);
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  ProgramRun run = RunProgram(synodb, {"repair", dir.path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "placed word 8 (reserved) at SortPosition 8\nSortOrder file: SortCount 7 -> 8, 1 record rewritten\n");
  run = RunProgram(synodb, {"repair", dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "nothing to repair\n");

  // A link outside the database is no work of a cut-off change: repair
  // mends nothing and says what is still wrong.
  Bytes index = ReadFileBytes(dir / "SYNORAMA.NDX");
  IndexRecord dog = DecodeIndexRecord(index.data() + 5 * 5);
  Bytes entries = ReadFileBytes(dir / "SYNORAMA.DAT");
  entries[dog.dataPosition - 1 + 3] = 99;
  WriteFileBytes(dir / "SYNORAMA.DAT", entries);
  run = RunProgram(synodb, {"repair", dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "nothing to repair\nstill broken: word 6 \"DOG\": link 99 outside 1..8\n");
}

}  // namespace
