// The editor's changes on a small database, checked byte for byte against
// files packed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "database/writer.h"
#include "editor_fixture.h"
#include "tools/synodb/synodb.h"

namespace {

// WordNumbers the hand-packed expected bytes use for the fixture's words; kSad also stands for a
// SortPosition in the back track case below.
constexpr int kGlad = 4, kHappy = 5, kJoyful = 6, kSad = 8, kTree = 9;
// One past the fixture's last record, so it equals the SortCount after one word is added, as the
// tests assert.
constexpr int kNew = 14;  // the WordNumber of the first word added

// Entry file length; data positions count from 1, so the next appended record starts at End + 1.
std::uint32_t End(const Bytes& entryFile) { return static_cast<std::uint32_t>(entryFile.size()); }

// A blank is added for any value below ten, negatives included: 0 gives " 0", -5 gives " -5",
// while 10 and above are bare.
TEST(PaddedNumber, OneBlankBelowTen) {
  struct {
    int number;
    const char* text;
  } cases[] = {{8, " 8"}, {0, " 0"}, {9, " 9"}, {10, "10"}, {21, "21"}, {123, "123"}, {-5, " -5"}};
  for (const auto& c : cases) EXPECT_EQ(PaddedNumber(c.number), c.text) << c.number;
}

TEST_F(Editor, AddSynonymInTheDatabaseRewritesBothEntriesAtTheEnd) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);

  Files after = Read();
  const std::uint32_t end = End(before.entryFile);
  // HAPPY is appended first at end + 1 with 5 + 3 * 2 = 11 bytes, then GLAD at end + 12 with 4 + 2
  // * 2 = 8; the log carries HAPPY's old length, 5 + 2 * 2 = 9.
  EXPECT_EQ(after.entryFile, before.entryFile + Entry("HAPPY", {kJoyful, kSad, kGlad}) + Entry("GLAD", {3, kHappy}));
  Bytes index = WithIndexRecord(before.wordIndex, kHappy, end + 1, 5, 11);
  EXPECT_EQ(after.wordIndex, WithIndexRecord(index, kGlad, end + 12, 4, 8));
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(after.log, "HAPPY (A) GLAD [ 9]\r\n");

  EXPECT_EQ(Head(), "HAPPY");
  EXPECT_EQ(state.currentPosition, 5);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD", "GLAD"}));
  EXPECT_EQ(selected, 3) << "the new synonym, last in the list, is marked";
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, AddSynonymOfANewWordCreatesItListingTheHead) {
  struct {
    const char* word;
    SortPosition insertedAfter;
    SortPosition headAfter;
  } cases[] = {
      {"GLEE", 4, 6},   // sorts below the head: the head moves one place up
      {"ZEST", 10, 5},  // above: the head stays
  };
  // Each case builds a fresh copy so one insertion cannot shift the other's positions.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    TempDir fresh;
    BuildFixture(fresh, kFixture);
    OpenFixture(fresh, database, state, Program::Lexicord);
    // Checks that the back track follows its word: GLEE goes in after 4, below it, moving it to 9,
    // while ZEST after 10 leaves it at 8.
    state.backTrackPosition = kSad;
    FindWord(database, state, "HAPPY");
    LoadSynonyms(database, state);
    Files before = ReadFiles(fresh);
    ASSERT_EQ(::AddSynonym(database, state, fresh.path, c.word, selected), UpdateResult::Done);
    EXPECT_EQ(state.backTrackPosition, c.insertedAfter < kSad ? kSad + 1 : kSad) << "back track keeps its word";

    Files after = ReadFiles(fresh);
    const std::uint32_t end = End(before.entryFile);
    // A new synonym's entry is written before the head's, the reverse of the existing-word case:
    // the word at end + 1 with 4 + 2 = 6 bytes, HAPPY at end + 7 with 11.
    EXPECT_EQ(after.entryFile, before.entryFile + Entry(c.word, {kHappy}) + Entry("HAPPY", {kJoyful, kSad, kNew}));
    Bytes index = WithIndexRecord(before.wordIndex, kNew, end + 1, 4, 6);
    EXPECT_EQ(after.wordIndex, WithIndexRecord(index, kHappy, end + 7, 5, 11));
    EXPECT_EQ(after.sortOrder, WithSortRecord(before.sortOrder, c.insertedAfter, kNew));
    EXPECT_EQ(after.log, "HAPPY (A) " + std::string(c.word) + " [ 9]\r\n");
    EXPECT_EQ(state.sortCount, kNew);
    EXPECT_EQ(state.currentPosition, c.headAfter);
    EXPECT_EQ(Head(), "HAPPY");
    EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD", c.word}));
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(CheckDatabase(fresh.path).empty());
    CloseDatabase(database);
  }
}

TEST_F(Editor, AddSynonymDropsTheHeadsUnlistedLinksButKeepsTheWordsOwn) {
  // SAD deleted: HAPPY lists only JOYFUL, so its rewrite holds JOYFUL and GLAD.
  BuildFixture(dir, "happy: joyful, sad\nglad: cheerful, sad\ntree: plant\nwood:\nzoo:\n");
  // HAPPY's rewrite keeps only the listed JOYFUL, while GLAD keeps its stored link to SAD and
  // appends HAPPY; the log still gives HAPPY's stored 9, dead link counted.
  MarkDeleted(dir, kSad);
  Open();
  Show("HAPPY");
  Files before = Read();
  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);
  Files after = Read();
  EXPECT_EQ(after.entryFile,
            before.entryFile + Entry("HAPPY", {kJoyful, kGlad}) + Entry("GLAD", {3, kSad, kHappy}));
  EXPECT_EQ(after.log, "HAPPY (A) GLAD [ 9]\r\n");
}

TEST_F(Editor, AddNewWordInsertsAnEntryWithNoLinks) {
  struct {
    const char* word;
    SortPosition insertedAfter;
  } cases[] = {
      {"AARDVARK", 2},  // below every word: SortPosition 3
      {"HELLO", 5},
      {"ZZZ", 11},      // above every word: just below the reserved records
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    TempDir fresh;
    BuildFixture(fresh, kFixture);
    OpenFixture(fresh, database, state, Program::Lexicord);
    FindWord(database, state, "TREE");
    LoadSynonyms(database, state);
    Files before = ReadFiles(fresh);
    // With no links the entry length equals the text length, so both index lengths use it.
    const int length = static_cast<int>(std::string_view(c.word).size());
    ASSERT_EQ(::AddNewWord(database, state, fresh.path, c.word, selected), UpdateResult::Done);

    Files after = ReadFiles(fresh);
    EXPECT_EQ(after.entryFile, before.entryFile + Entry(c.word, {}));
    EXPECT_EQ(after.wordIndex, WithIndexRecord(before.wordIndex, kNew, End(before.entryFile) + 1, length, length));
    EXPECT_EQ(after.sortOrder, WithSortRecord(before.sortOrder, c.insertedAfter, kNew));
    EXPECT_EQ(after.log, std::string(c.word) + " (*) [0]\r\n");
    EXPECT_EQ(Head(), c.word);
    // The editor moves to the new word, one position above where it went in.
    EXPECT_EQ(state.currentPosition, c.insertedAfter + 1);
    EXPECT_EQ(state.synonymCount, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(CheckDatabase(fresh.path).empty());
    CloseDatabase(database);
  }
}

TEST_F(Editor, AddNewWordAlreadyThereOnlyLogsAndShowsIt) {
  Build(kFixture);
  Show("TREE");
  Files before = Read();
  ASSERT_EQ(AddNewWord("GLAD"), UpdateResult::Done);
  Files after = Read();
  // Only the log may differ: the change creates it with one line, and the editor shows the
  // existing GLAD.
  before.hasLog = true;
  before.log = "GLAD (*) [0]\r\n";
  EXPECT_EQ(after, before);
  EXPECT_EQ(Head(), "GLAD");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"CHEERFUL"}));
  EXPECT_EQ(selected, 1);
}

TEST_F(Editor, TheFirstChangeCreatesTheChangeLogAndLaterOnesAppend) {
  Build(kFixture);
  Show("HAPPY");
  // The log file does not exist until the first change creates it.
  ASSERT_FALSE(std::filesystem::exists(dir / "SYNORAMA.MOD"));
  ASSERT_EQ(AddNewWord("BLUE"), UpdateResult::Done);
  EXPECT_EQ(Read().log, "BLUE (*) [0]\r\n");
  // BLUE is now the head with no links, so the line logs "[ 4]".
  ASSERT_EQ(AddSynonym("SAD"), UpdateResult::Done);
  Show("HAPPY");
  // Slot 2 is SAD in HAPPY's list; a synonym deletion logs no length, an entry deletion logs
  // "[0]".
  selected = 2;
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  ASSERT_EQ(DeleteEntry(), UpdateResult::Done);
  EXPECT_EQ(Read().log, "BLUE (*) [0]\r\nBLUE (A) SAD [ 4]\r\nHAPPY (D) SAD\r\nHAPPY (!) [0]\r\n");
}

TEST_F(Editor, InsertionOf20000RecordsMovesTheWholeTailInTwoBlocks) {
  // 20,010 words at SortPositions 3..20,012, every other number free;
  // W00023 goes in after SortPosition 14, so 20,000 records move up.
  std::string text;
  char word[16];
  for (int i = 0; i < 20010; ++i) {
    std::snprintf(word, sizeof word, "W%05d:\n", 2 * i);
    text += word;
  }
  Build(text);
  // 20,010 words plus four reserved records.
  ASSERT_EQ(state.sortCount, 20014);
  Show("W00022");
  // W00022 is word 11 counting from 0, so it sits at 3 + 11 = 14.
  ASSERT_EQ(state.currentPosition, 14);
  Files before = Read();
  ASSERT_EQ(AddNewWord("W00023"), UpdateResult::Done);
  Files after = Read();
  // W00023 takes WordNumber 20,015 and SortPosition 15, and the editor shows it there.
  EXPECT_EQ(after.sortOrder, WithSortRecord(before.sortOrder, 14, 20015));
  EXPECT_EQ(state.sortCount, 20015);
  EXPECT_EQ(state.currentPosition, 15);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, DeleteSynonymWithAnEmptyListDoesNothing) {
  Build(kFixture);
  Show("WOOD");
  Files before = Read();
  // WOOD has no synonyms, so nothing is written and no log is created.
  EXPECT_EQ(DeleteSynonym(), UpdateResult::Done);
  EXPECT_EQ(Read(), before);
  EXPECT_FALSE(Read().hasLog);
}

TEST_F(Editor, DeletingTheOnlySynonymLeavesAnEmptyList) {
  Build(kFixture);
  Show("TREE");
  Files before = Read();
  IndexRecord tree = state.loaded;
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  Files after = Read();
  Bytes entryFile = before.entryFile;
  // The entry is text then two-byte links; TREE's one link, right after its four text bytes, is
  // zeroed in place while the IndexRecord length drops to 4.
  entryFile[tree.dataPosition - 1 + 4] = 0;  // the one link becomes 0
  entryFile[tree.dataPosition - 1 + 5] = 0;
  EXPECT_EQ(after.entryFile, entryFile);
  EXPECT_EQ(after.wordIndex, WithIndexRecord(before.wordIndex, kTree, tree.dataPosition, 4, 4));
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(after.log, "TREE (D) PLANT\r\n");
  EXPECT_EQ(state.synonymCount, 0);
  EXPECT_EQ(state.loaded.entryLength, 4);
  // The mark stays on slot 1, now empty with WordNumber 0.
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(SlotText(state.list[1]), "");
  EXPECT_EQ(state.list[1].wordNumber, 0);
}

TEST_F(Editor, DeletingTheLastSynonymMarksTheNewLastAndTheNextAddLogsTheNewLength) {
  Build(kFixture);
  Show("HAPPY");
  IndexRecord happy = state.loaded;
  Files before = Read();
  selected = 2;
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL"}));
  Files after = Read();
  // Nine bytes from HAPPY's data position: text, JOYFUL's link, then the freed link slot zeroed,
  // while the recorded length drops to 5 + 2 = 7.
  EXPECT_EQ(Bytes(after.entryFile.begin() + happy.dataPosition - 1, after.entryFile.begin() + happy.dataPosition + 8),
            Entry("HAPPY", {kJoyful, 0}));
  EXPECT_EQ(after.wordIndex, WithIndexRecord(before.wordIndex, kHappy, happy.dataPosition, 5, 7));

  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);
  // The next add logs that new length, 7.
  EXPECT_EQ(Read().log, "HAPPY (D) SAD\r\nHAPPY (A) GLAD [ 7]\r\n");
}

TEST_F(Editor, DeletingASynonymWorksOneWayOnly) {
  Build(kFixture);
  Show("HAPPY");
  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);
  ASSERT_EQ(selected, 3);
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  // Only HAPPY loses GLAD; GLAD keeps its back link to HAPPY.
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD"}));
  Show("GLAD");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"CHEERFUL", "HAPPY"}));
}

TEST_F(Editor, StoreSynonymOrderWritesTheListAndNoLogLine) {
  BuildFixture(dir, "happy: joyful, sad, glad\nglad: cheerful\ntree: plant\nwood:\nzoo:\n");
  MarkDeleted(dir, kSad);
  Open();
  Show("HAPPY");
  // SAD is deleted, so two of the three stored links are listed.
  ASSERT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "GLAD"}));
  IndexRecord happy = state.loaded;
  std::swap(state.list[1], state.list[2]);
  Files before = Read();
  ASSERT_EQ(StoreSynonymOrder(), UpdateResult::Done);
  Files after = Read();
  // The link to the deleted SAD goes; its old slot stays behind the entry.
  Bytes entryFile = before.entryFile;
  Bytes links = Entry("", {kGlad, kJoyful});
  // The links start after HAPPY's five text bytes; Entry with empty text yields only link bytes.
  std::copy(links.begin(), links.end(), entryFile.begin() + happy.dataPosition - 1 + 5);
  EXPECT_EQ(after.entryFile, entryFile);
  // The length becomes 5 + 2 * 2 = 9 from the 11 stored before.
  EXPECT_EQ(after.wordIndex, WithIndexRecord(before.wordIndex, kHappy, happy.dataPosition, 5, 9));
  EXPECT_FALSE(after.hasLog);
  EXPECT_EQ(state.loaded.entryLength, 9);

  ASSERT_EQ(AddSynonym("TREE"), UpdateResult::Done);
  EXPECT_EQ(Read().log, "HAPPY (A) TREE [ 9]\r\n") << "the length the file has, not the 11 loaded first";
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"GLAD", "JOYFUL", "TREE"}));
}

TEST_F(Editor, DeleteEntryMarksTheWordAndTheNextWordIsShown) {
  Build(kFixture);
  Show("TREE");
  Files before = Read();
  IndexRecord tree = state.loaded;
  ASSERT_EQ(DeleteEntry(), UpdateResult::Done);
  Files after = Read();
  Bytes entryFile = before.entryFile;
  // TREE's fourth and last text byte becomes '-' in place; index and SortOrder stay.
  entryFile[tree.dataPosition - 1 + 3] = '-';
  EXPECT_EQ(after.entryFile, entryFile);
  EXPECT_EQ(after.wordIndex, before.wordIndex);
  EXPECT_EQ(after.sortOrder, before.sortOrder);
  EXPECT_EQ(after.log, "TREE (!) [0]\r\n");
  NextWord(database, state);
  // The deleted TREE is passed over, and looking it up now ends on SAD, the nearest live word
  // below.
  EXPECT_EQ(Head(), "WOOD");
  Show("TREE");
  EXPECT_FALSE(state.found);
  EXPECT_EQ(Head(), "SAD");
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, ReservedRecordsAndDeletedHeadsCannotBeChanged) {
  Build(kFixture);
  Show("A");  // below every word: the search ends on reserved SortPosition 2
  ASSERT_EQ(state.currentPosition, 2);
  Files before = Read();
  // Both are refused with the files untouched and no log created.
  EXPECT_EQ(DeleteEntry(), UpdateResult::NotAllowed);
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::NotAllowed);
  EXPECT_EQ(Read(), before);
  EXPECT_FALSE(Read().hasLog);

  // Nor can a head already marked deleted, nor a lookup that keeps no WordNumbers.
  Show("TREE");
  ASSERT_EQ(DeleteEntry(), UpdateResult::Done);
  before = Read();
  // The now-dashed TREE cannot be deleted again or given a synonym.
  EXPECT_EQ(DeleteEntry(), UpdateResult::NotAllowed);
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::NotAllowed);
  state.program = Program::Synorama;
  // Under Program::Synorama every change is refused, even those needing no head.
  Show("HAPPY");
  EXPECT_EQ(AddSynonym("GLAD"), UpdateResult::NotAllowed);
  EXPECT_EQ(AddNewWord("HELLO"), UpdateResult::NotAllowed);
  EXPECT_EQ(DeleteSynonym(), UpdateResult::NotAllowed);
  EXPECT_EQ(StoreSynonymOrder(), UpdateResult::NotAllowed);
  EXPECT_EQ(Read(), before);
  // With SortCount 13, the two lowest and two highest positions are reserved, while 3 and 11 hold
  // words.
  for (SortPosition p : {1, 2, 12, 13}) EXPECT_TRUE(IsReservedPosition(state, p)) << p;
  for (SortPosition p : {3, 11}) EXPECT_FALSE(IsReservedPosition(state, p)) << p;
}

// Odd-looking behaviour that is kept on purpose.
TEST_F(Editor, TheHeadItselfCanBeAddedAsItsSynonym) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  ASSERT_EQ(AddSynonym("HAPPY"), UpdateResult::Done);
  // The head is written anew, then its entry as first read gets the head
  // appended, and that copy is the one the IndexRecord keeps.
  const std::uint32_t end = End(before.entryFile);
  // The first copy at end + 1 is the fresh head; the second at end + 12 is the head as read with
  // itself appended, and the index points there.
  EXPECT_EQ(Read().entryFile,
            before.entryFile + Entry("HAPPY", {kJoyful, kSad, kHappy}) + Entry("HAPPY", {kJoyful, kSad, kHappy}));
  EXPECT_EQ(Read().wordIndex, WithIndexRecord(before.wordIndex, kHappy, end + 12, 5, 11));
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"JOYFUL", "SAD", "HAPPY"}));
}

TEST_F(Editor, AWordTypedWithAFinalDashIsWrittenAndReadsAsDeleted) {
  Build(kFixture);
  Show("HAPPY");
  Files before = Read();
  ASSERT_EQ(AddNewWord("HEY-"), UpdateResult::Done);
  Files after = Read();
  // The dashed word is stored as typed, at SortPosition 6 just after HAPPY.
  EXPECT_EQ(after.entryFile, before.entryFile + Entry("HEY-", {}));
  EXPECT_EQ(after.sortOrder, WithSortRecord(before.sortOrder, 5, kNew));
  EXPECT_EQ(Head(), "HAPPY") << "the word below it is shown";
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

TEST_F(Editor, AddingBackASynonymDeletedOneWayAppendsTheBackLinkAgain) {
  Build(kFixture);
  Show("HAPPY");
  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  ASSERT_EQ(AddSynonym("GLAD"), UpdateResult::Done);
  Show("GLAD");
  // The earlier one-way delete left GLAD's back link, so re-adding appends a second HAPPY.
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"CHEERFUL", "HAPPY", "HAPPY"}));
}

TEST_F(Editor, LinksBeyondWhatAScreenShowsAreNeverLost) {
  std::string text = "hub:";
  std::vector<std::string> words;
  for (int i = 1; i <= 45; ++i) {
    // 45 synonyms, S101 to S145, for one head.
    words.push_back("S" + std::to_string(100 + i));
    text += (i > 1 ? ", " : " ") + words.back();
  }
  Build(text + "\n");
  Show("HUB");
  ASSERT_EQ(Synonyms(), words);

  selected = 10;
  // Slot 10 holds S110.
  ASSERT_EQ(DeleteSynonym(), UpdateResult::Done);
  words.erase(words.begin() + 9);
  // The remaining 44 are reversed in the slots and stored, then S999 brings the count back to 45.
  std::reverse(state.list.begin() + 1, state.list.begin() + 1 + state.synonymCount);
  ASSERT_EQ(StoreSynonymOrder(), UpdateResult::Done);
  std::reverse(words.begin(), words.end());
  ASSERT_EQ(AddSynonym("S999"), UpdateResult::Done);
  words.push_back("S999");

  // Reopening reads the list from the files rather than from editor state.
  Open();
  Show("HUB");
  EXPECT_EQ(Synonyms(), words);
  EXPECT_EQ(state.synonymCount, 45);
  EXPECT_TRUE(CheckDatabase(dir.path).empty());
}

}  // namespace
