// Changes the files cannot take are refused before anything is written;
// changes whose writes fail take back what they wrote; a first word starts
// a database from nothing; one editor at a time, and no lock for a reader.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"
#include "tools/synodb/synodb.h"

namespace {


// From now on every write through `file` fails, as on a full or broken disk.
void RefuseWrites(DbFile& file, const std::string& path) {
  // Opens the same file read-only and dup2s it over file.fd. The DbFile keeps its descriptor
  // number, reads still work, and every write fails.
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::dup2(fd, file.fd), 0);
  ::close(fd);
}

// A head word with 126 synonyms: its entry is 255 bytes, as full as it gets.
std::string FullHub() {
  std::string text = "hub:";
  // S100 to S225 make 126 synonyms, which fills HUB's entry to 255 bytes, the most a one-byte
  // entry length holds.
  for (int i = 0; i < 126; ++i) text += (i ? ", S" : " S") + std::to_string(100 + i);
  return text + "\nother: thing\n";
}

TEST_F(Editor, AnAddThatWouldOverfillAnEntryWritesNothing) {
  Build(FullHub());
  struct {
    const char* head;
    std::string word;
  } cases[] = {
      {"HUB", "NEWWORD"},             // the head's entry
      {"HUB", "OTHER"},               // the head's, the word being there
      {"OTHER", "HUB"},               // the word's entry
      {"OTHER", std::string(254, 'A')},  // a new word of 254 bytes and its link to the head
  };
  // EntryFull must leave the files, the log, the shown word, its position and its list exactly as
  // they were.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.head) + " + " + c.word.substr(0, 10));
    Show(c.head);
    Files before = Read();
    LookupState shown = state;
    EXPECT_EQ(AddSynonym(c.word), UpdateResult::EntryFull);
    EXPECT_EQ(Read(), before);
    EXPECT_FALSE(Read().hasLog) << "not even the log line";
    EXPECT_EQ(Head(), c.head);
    EXPECT_EQ(state.currentPosition, shown.currentPosition);
    EXPECT_EQ(state.synonymCount, shown.synonymCount);
  }
}

TEST_F(Editor, AnAddThatWouldPassTheEntryFilesLimitWritesNothing) {
  Build(kFixture);
  // Dead space up to 5 bytes below the 24-bit limit.
  std::filesystem::resize_file(dir / "SYNORAMA.DAT", 16777215 - 5);
  Show("HAPPY");
  const Bytes index = ReadFileBytes(dir / "SYNORAMA.NDX"), sortOrder = ReadFileBytes(dir / "SYNORAMA.SRT");
  // ABCDEF needs more than the five bytes left. Linking GLAD or adding NEW as a synonym also needs
  // new bytes, so each is refused up front.
  EXPECT_EQ(AddNewWord("ABCDEF"), UpdateResult::DatabaseFull);
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::DatabaseFull);
  EXPECT_EQ(AddSynonym("NEW"), UpdateResult::DatabaseFull);
  EXPECT_EQ(std::filesystem::file_size(dir / "SYNORAMA.DAT"), 16777215u - 5);
  EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.NDX"), index);
  EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.SRT"), sortOrder);
  EXPECT_FALSE(std::filesystem::exists(dir / "SYNORAMA.MOD"));
  EXPECT_EQ(Head(), "HAPPY");

  EXPECT_EQ(AddNewWord("GLAD"), UpdateResult::Done) << "a word already there needs no room";
  // ABCDE with no links is a five-byte entry: 16777210 + 5 ends exactly at 16777215.
  EXPECT_EQ(AddNewWord("ABCDE"), UpdateResult::Done) << "the last five bytes still fit";
  EXPECT_EQ(std::filesystem::file_size(dir / "SYNORAMA.DAT"), 16777215u);
  Bytes log = ReadFileBytes(dir / "SYNORAMA.MOD");
  EXPECT_EQ(std::string(log.begin(), log.end()), "GLAD (*) [0]\r\nABCDE (*) [0]\r\n");
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, NoWordIsAddedPastSortCount32766) {
  std::string text;
  char word[16];
  for (int i = 0; i < kMaxWords; ++i) {
    // (i + 1) % kMaxWords links the last word back to W00000, so every word has one synonym.
    std::snprintf(word, sizeof word, "W%05d: W%05d\n", i, (i + 1) % kMaxWords);
    text += word;
  }
  Build(text);
  ASSERT_EQ(state.sortCount, kMaxSortCount);
  Show("W00100");
  Files before = Read();
  EXPECT_EQ(AddNewWord("NEW"), UpdateResult::DatabaseFull);
  EXPECT_EQ(AddSynonym("NEW"), UpdateResult::DatabaseFull);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(Head(), "W00100");

  EXPECT_EQ(AddSynonym("W00200"), UpdateResult::Done) << "linking two words needs no new WordNumber";
  // W00100 keeps its link to W00101 and gains W00200.
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"W00101", "W00200"}));
  EXPECT_EQ(state.sortCount, kMaxSortCount);
}

TEST_F(Editor, WordsTheFilesCannotHoldAndSelectionsOutsideTheListAreRefused) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  // The list covers the empty word, a 256-byte word too long for a 255-byte entry, and the texts
  // of reserved records 1, 2 and 3.
  for (const std::string& word : {std::string(), std::string(256, 'A'), std::string(1, '\0'), std::string(2, '\0'),
                                  std::string(254, '\xFF')}) {
    EXPECT_EQ(AddNewWord(word), UpdateResult::NotAllowed) << word.size();
    EXPECT_EQ(AddSynonym(word), UpdateResult::NotAllowed) << word.size();
  }
  // HAPPY has two synonyms in slots 1 and 2, so 0 and 3 fall outside the list.
  for (int k : {0, 3}) {
    selected = k;
    EXPECT_EQ(DeleteSynonym(), UpdateResult::NotAllowed) << k;
  }
  EXPECT_EQ(Read(), before);
}

TEST_F(Editor, TheFirstWordOfAnEmptyDatabaseBringsTheReservedRecords) {
  Open();  // creates the three files, empty
  EXPECT_EQ(AddSynonym("WORLD"), UpdateResult::NotAllowed) << "no head word yet";
  ASSERT_EQ(AddNewWord("HELLO"), UpdateResult::Done);

  Files files = Read();
  Bytes reserved[] = {Entry(std::string(1, '\0'), {}), Entry(std::string(2, '\0'), {}),
                      Entry(std::string(254, '\xFF'), {}), Entry(std::string(255, '\xFF'), {})};
  EXPECT_EQ(files.entryFile, reserved[0] + reserved[1] + reserved[2] + reserved[3] + Entry("HELLO", {}));
  // Data positions are 1, 2, 4 (after 1 + 2 bytes), 258 (4 + 254) and 513 (258 + 255).
  Bytes index = WithIndexRecord({}, 1, 1, 1, 1);
  index = WithIndexRecord(index, 2, 2, 2, 2);
  index = WithIndexRecord(index, 3, 4, 254, 254);
  index = WithIndexRecord(index, 4, 258, 255, 255);
  EXPECT_EQ(files.wordIndex, WithIndexRecord(index, 5, 513, 5, 5));
  // Two-byte little-endian WordNumbers 1, 2, 5, 3, 4: HELLO sorts between reserved words 1 and 2
  // and reserved words 3 and 4.
  EXPECT_EQ(files.sortOrder, (Bytes{1, 0, 2, 0, 5, 0, 3, 0, 4, 0}));
  EXPECT_EQ(files.log, "HELLO (*) [0]\r\n") << "no line for the reserved records";
  EXPECT_EQ(Head(), "HELLO");
  EXPECT_EQ(state.sortCount, 5);

  ASSERT_EQ(AddSynonym("WORLD"), UpdateResult::Done);
  ASSERT_EQ(AddNewWord("ANOTHER"), UpdateResult::Done);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
  EXPECT_EQ(DumpDatabase(dir.path), "ANOTHER:\nHELLO: WORLD\nWORLD: HELLO\n");
}

TEST_F(Editor, ADatabaseOfOnlyTheReservedRecordsTakesItsFirstWord) {
  Build("");
  ASSERT_EQ(state.sortCount, 4);
  ASSERT_EQ(AddNewWord("HELLO"), UpdateResult::Done);
  EXPECT_EQ(Head(), "HELLO");
  // Position 3 is the first place after the two lower reserved records.
  EXPECT_EQ(state.currentPosition, 3);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, ADatabaseWithTooFewRecordsIsNotExtended) {
  Build(kFixture);
  // Two records are fewer than the four reserved ones, so AddNewWord refuses rather than
  // rebuilding them.
  std::filesystem::resize_file(dir / "SYNORAMA.SRT", 4);  // SortCount 2
  Open();
  Files before = Read();
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::NotAllowed);
  EXPECT_EQ(Read(), before);
}

TEST_F(Editor, AFailedEntryWriteStopsTheAddBeforeAnyRecord) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  RefuseWrites(database.entryFile, dir / "SYNORAMA.DAT");
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::WriteFailed);
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::WriteFailed);
  Files after = Read();
  EXPECT_EQ(after.entryFile, before.entryFile);
  EXPECT_EQ(after.wordIndex, before.wordIndex);
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(after.log, "HELLO (*) [0]\r\nHAPPY (A) GLAD [ 9]\r\n") << "the log names the attempts";
  EXPECT_EQ(Head(), "HAPPY") << "the shown word, reloaded from the files";
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  // SortCount stays 13, and the list shown is reloaded from the unchanged files.
  EXPECT_EQ(state.sortCount, 13);
}

TEST_F(Editor, AFailedIndexWriteTakesBackTheEntriesAppendedBeforeIt) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  RefuseWrites(database.wordIndex, dir / "SYNORAMA.NDX");
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::WriteFailed);
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::WriteFailed);
  Files after = Read();
  // The entries appended before the failing index write are cut off again, so the entry file
  // matches byte for byte.
  EXPECT_EQ(after.entryFile, before.entryFile) << "no dead space is left behind either";
  EXPECT_EQ(after.wordIndex, before.wordIndex);
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, AFailedSortOrderWriteTakesBackTheNewWordsRecords) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  RefuseWrites(database.sortOrder, dir / "SYNORAMA.SRT");
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::WriteFailed);
  EXPECT_EQ(AddSynonym("ZEST"), UpdateResult::WriteFailed);
  Files after = Read();
  EXPECT_EQ(after.entryFile, before.entryFile);
  EXPECT_EQ(after.wordIndex, before.wordIndex) << "the IndexRecords written before are cut off again";
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(state.sortCount, 13);
  EXPECT_EQ(Head(), "HAPPY");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  EXPECT_TRUE(CheckDatabase(dir.path).empty());

  std::vector<std::string> report;
  CloseDatabase(database);
  // The editor must close first, because repair refuses while an editor holds the lock. Repair
  // then finds nothing the rollback left for it.
  ASSERT_TRUE(RepairDatabase(dir.path, report));
  EXPECT_EQ(report, std::vector<std::string>{"nothing to repair"});
}

TEST_F(Editor, AFailedInPlaceWriteReloadsTheListFromTheFiles) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  RefuseWrites(database.entryFile, dir / "SYNORAMA.DAT");
  selected = 2;
  EXPECT_EQ(DeleteSynonym(), UpdateResult::WriteFailed);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  // The list is reloaded and the selection stays on slot 2.
  EXPECT_EQ(selected, 2);
  std::swap(state.list[1], state.list[2]);
  EXPECT_EQ(StoreSynonymOrder(), UpdateResult::WriteFailed);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  EXPECT_EQ(DeleteEntry(), UpdateResult::WriteFailed);
  EXPECT_EQ(Read().entryFile, before.entryFile);
  // StoreSynonymOrder writes no log line, so only the two deletes appear.
  EXPECT_EQ(Read().log, "HAPPY (D) SAD\r\nHAPPY (!) [0]\r\n");
}

TEST_F(Editor, AChangeGoesAheadWhenItsLogLineCannotBeWritten) {
  Build(kFixture);
  // A directory under the log's name makes every log write fail, yet each change still reaches the
  // files and returns LogFailed.
  std::filesystem::create_directory(dir / "SYNORAMA.MOD");
  Show("HAPPY");
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::LogFailed);
  EXPECT_EQ(Head(), "HELLO");
  EXPECT_EQ(state.sortCount, 14);
  Show("HAPPY");
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::LogFailed);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD", "GLAD"}));
  EXPECT_EQ(DeleteSynonym(), UpdateResult::LogFailed);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  Show("TREE");
  EXPECT_EQ(DeleteEntry(), UpdateResult::LogFailed);

  // Reopening shows that the changes stuck: GLAD lists HAPPY, TREE is gone, and HELLO is there.
  Open();
  Show("GLAD");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"CHEERFUL", "HAPPY"}));
  Show("TREE");
  EXPECT_FALSE(state.found);
  Show("HELLO");
  EXPECT_TRUE(state.found);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

// The files as a user who may only read them opens them.
void OpenReadOnly(Database& database, const TempDir& dir) {
  for (auto [file, name] : {std::pair{&database.entryFile, "SYNORAMA.DAT"},
                            std::pair{&database.wordIndex, "SYNORAMA.NDX"},
                            std::pair{&database.sortOrder, "SYNORAMA.SRT"}}) {
    // The writable descriptors are closed before read-only ones replace them.
    CloseFile(*file);
    file->fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file->fd, 0);
    file->readOnly = true;
  }
}

TEST_F(Editor, AReaderTakesNoLockAndItsChangesWriteNothing) {
  Build(kFixture);
  OpenReadOnly(database, dir);
  EXPECT_FALSE(DatabaseWritable(database));
  // LockDatabase lets a database that cannot write browse, yet it does not keep the owner from
  // locking.
  EXPECT_TRUE(LockDatabase(database)) << "it may browse";
  Database owner;
  OpenDatabase(owner, dir.path);
  EXPECT_TRUE(DatabaseWritable(owner));
  EXPECT_TRUE(LockDatabase(owner)) << "the reader does not keep the owner out";

  Show("HAPPY");
  Files before = Read();
  // With no write access, every change returns WriteFailed and the shown word and its list are
  // unchanged.
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::WriteFailed);
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::WriteFailed);
  EXPECT_EQ(Head(), "HAPPY");
  EXPECT_EQ(DeleteSynonym(), UpdateResult::WriteFailed);
  std::swap(state.list[1], state.list[2]);
  EXPECT_EQ(StoreSynonymOrder(), UpdateResult::WriteFailed);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  EXPECT_EQ(DeleteEntry(), UpdateResult::WriteFailed);
  Files after = Read();
  EXPECT_EQ(after.entryFile, before.entryFile);
  EXPECT_EQ(after.wordIndex, before.wordIndex);
  EXPECT_EQ(after.sortOrder, before.sortOrder);
}

TEST_F(Editor, OneEditorAtATime) {
  Build(kFixture);
  Database first, second, lookup;
  OpenDatabase(first, dir.path);
  OpenDatabase(second, dir.path);
  ASSERT_TRUE(LockDatabase(first));
  // Locks belong to each open database: second is refused while first holds the lock.
  EXPECT_FALSE(LockDatabase(second));
  // Lookups take no lock and go on.
  OpenDatabase(lookup, dir.path);
  LookupState reader;
  reader.sortCount = ReadSortCount(lookup);
  FindWord(lookup, reader, "HAPPY");
  EXPECT_TRUE(reader.found);
  CloseDatabase(first);
  EXPECT_TRUE(LockDatabase(second)) << "the lock ends with the editor's files";
}

}  // namespace
