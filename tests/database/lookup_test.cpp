/*
 * Tests the word lookup over small thesaurus fixtures: finding a word or the neighbour below it,
 * loading its synonyms, paging, going back, and reading past deleted, broken or cut-off records.
 * Each test builds the files in a temporary directory, opens them as Lexicord or Synorama, and
 * then drives FindWord, LoadSynonyms, LoadEntry, NextWord, PreviousWord and BackTrack against one
 * shared LookupState. Slot 0 of the state's list holds the head word, and slots 1 to synonymCount
 * hold its synonyms. The two programs read the same files differently: Lexicord shows upper case,
 * keeps WordNumbers and sets SkipDirection, while Synorama shows lower case and keeps at most 30
 * synonyms.
 */
#include <gtest/gtest.h>

#include "database/bytes.h"
#include "database/database.h"
#include "database/writer.h"
#include "support/thesaurus_fixture.h"

namespace {

// Positions: 3 BLUE, 4 CAT, 5 CATS, 6 GLAD, 7 HAPPY, 8 JOYFUL, 9 SAD; SortCount 11.
constexpr std::string_view kSmall =
    "happy: glad, joyful, sad\n"
    "cat: cats\n"
    "sad: blue\n";

// Each test owns its own directory, database and state. Open reopens the same files as the other
// program, so one test can compare both programs on identical bytes.
struct Lookup : testing::Test {
  TempDir dir;
  Database database;
  LookupState state;
  void Open(Program program) { OpenFixture(dir, database, state, program); }
  std::string Head() { return SlotText(state.list[0]); }
  std::vector<std::string> Synonyms() {
    std::vector<std::string> out;
    // Starts at 1 and runs up to synonymCount inclusive, because slot 0 is the head word.
    for (int i = 1; i <= state.synonymCount; ++i) out.push_back(SlotText(state.list[i]));
    return out;
  }
};

TEST_F(Lookup, FoundWordAndItsSynonymsInEachProgramsCase) {
  BuildFixture(dir, kSmall);
  Open(Program::Lexicord);
  FindWord(database, state, "HAPPY");
  LoadSynonyms(database, state);
  EXPECT_TRUE(state.found);
  EXPECT_EQ(Head(), "HAPPY");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"GLAD", "JOYFUL", "SAD"}));
  // WordNumbers are read from the fixture by sort position (7 is HAPPY, 6 is GLAD) rather than
  // written in as constants.
  EXPECT_EQ(state.list[0].wordNumber, WordAt(dir, 7));
  EXPECT_EQ(state.list[1].wordNumber, WordAt(dir, 6));
  EXPECT_EQ(state.skipDirection, -1);

  Open(Program::Synorama);
  FindWord(database, state, "HAPPY");
  LoadSynonyms(database, state);
  EXPECT_EQ(Head(), "happy");
  EXPECT_EQ(Synonyms(), (std::vector<std::string>{"glad", "joyful", "sad"}));
  EXPECT_EQ(state.list[1].wordNumber, 0) << "SYNORAMA keeps no WordNumbers";
  EXPECT_EQ(state.skipDirection, 0) << "SYNORAMA's FindWord leaves SkipDirection alone";
}

// A miss leaves currentPosition on the last word that sorts below the search. For example, A is
// below BLUE, so it stops on reserved record 2; CATZ stops on CATS at 5; ZEBRA stops on SAD at 9;
// and HAPPY with a trailing blank stops on HAPPY at 7.
TEST_F(Lookup, AbsentWordsEndOnTheirNeighbourBelow) {
  BuildFixture(dir, kSmall);
  Open(Program::Lexicord);
  struct {
    std::string search;
    SortPosition position;
  } cases[] = {{"A", 2}, {"CAT" + std::string(24, ' '), 4}, {"CATZ", 5}, {"ZEBRA", 9}, {"HAPPY ", 7}};
  for (const auto& c : cases) {
    FindWord(database, state, c.search);
    EXPECT_FALSE(state.found) << c.search;
    EXPECT_EQ(state.currentPosition, c.position) << c.search;
  }
  // Here the test asks FoundTest instead of state.found. So the CAT padded to 27 characters counts
  // as found in Synorama, although Lexicord reported it missing.
  Open(Program::Synorama);
  FindWord(database, state, "CAT" + std::string(24, ' '));
  EXPECT_TRUE(FoundTest(state, "CAT" + std::string(24, ' '))) << "the found test strips the blanks";
  FindWord(database, state, "CATZ");
  EXPECT_FALSE(FoundTest(state, "CATZ"));
}

TEST_F(Lookup, LinksThatNameNoLiveWordArePassedOver) {
  // HAPPY lists GLAD, an empty slot, JOYFUL (deleted), a negative and an
  // out-of-range number, then SAD.
  BuildFixture(dir, kSmall);
  // JOYFUL keeps a valid WordNumber but becomes dead, so it must be skipped like the bad numbers.
  MarkDeleted(dir, 8);
  auto entries = ReadFileBytes(dir / "SYNORAMA.DAT");
  auto index = ReadFileBytes(dir / "SYNORAMA.NDX");
  WordNumber happy = WordAt(dir, 7);
  // IndexRecordPosition is 1-based, hence the -1 to index the byte vector.
  IndexRecord record = DecodeIndexRecord(index.data() + IndexRecordPosition(happy) - 1);
  std::vector<WordNumber> links = {WordAt(dir, 6), 0, WordAt(dir, 8), -3, 400, WordAt(dir, 9)};
  std::vector<std::uint8_t> entry = EncodeEntry("HAPPY", links);
  // The rewritten entry is appended at the end, and its 1-based dataPosition is the old size plus
  // one. The old entry's bytes stay in place.
  record.dataPosition = static_cast<std::uint32_t>(entries.size() + 1);
  record.entryLength = static_cast<std::uint8_t>(entry.size());
  entries.insert(entries.end(), entry.begin(), entry.end());
  EncodeIndexRecord(record, index.data() + IndexRecordPosition(happy) - 1);
  WriteFileBytes(dir / "SYNORAMA.DAT", entries);
  WriteFileBytes(dir / "SYNORAMA.NDX", index);
  for (Program program : {Program::Synorama, Program::Lexicord}) {
    Open(program);
    FindWord(database, state, "HAPPY");
    LoadSynonyms(database, state);
    // Only GLAD and SAD survive in both programs, so SAD moves up into slot 2.
    EXPECT_EQ(state.synonymCount, 2);
    EXPECT_EQ(ToUpper(SlotText(state.list[2])), "SAD");
  }
}

TEST_F(Lookup, ListCapacityAndSlotWidth) {
  std::string text = "many:";
  // Builds 45 distinct words, waa to wbs, from i / 26 and i % 26.
  for (int i = 0; i < 45; ++i) text += " w" + std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26) + ",";
  text += "\nlong: abcdefghijklmnopqrstuvwxyzabcdef\n";
  BuildFixture(dir, text);
  Open(Program::Synorama);
  FindWord(database, state, "MANY");
  LoadSynonyms(database, state);
  EXPECT_EQ(state.synonymCount, 30);
  Open(Program::Lexicord);
  FindWord(database, state, "MANY");
  LoadSynonyms(database, state);
  EXPECT_EQ(state.synonymCount, 45) << "the editor's list holds every link an entry can have";
  FindWord(database, state, "LONG");
  LoadSynonyms(database, state);
  // The 32-letter synonym is cut to the first 27 characters that a slot holds.
  EXPECT_EQ(SlotText(state.list[1]), "ABCDEFGHIJKLMNOPQRSTUVWXYZA");
  Open(Program::Synorama);
  FindWord(database, state, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
  EXPECT_FALSE(FoundTest(state, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF")) << "slot 0 holds only 27 characters";
}

TEST_F(Lookup, PagingWrapsAndStepsOverDeletedWords) {
  BuildFixture(dir, kSmall);  // paging covers 3..8 (SortCount - 3)
  MarkDeleted(dir, 5);        // CATS
  Open(Program::Synorama);
  // With CATS at 5 deleted, NextWord from 4 lands on GLAD at 6 and PreviousWord from 6 returns to
  // CAT at 4. From 8 it wraps to 3, and from 3 back to 8.
  struct Step {
    void (*page)(Database&, LookupState&);
    SortPosition from, to;
    std::string head;
  } steps[] = {
      {NextWord, 8, 3, "blue"},    {PreviousWord, 3, 8, "joyful"}, {NextWord, 4, 6, "glad"},
      {PreviousWord, 6, 4, "cat"}, {NextWord, 7, 8, "joyful"},
  };
  for (const auto& s : steps) {
    state.currentPosition = s.from;
    s.page(database, state);
    EXPECT_EQ(state.currentPosition, s.to) << "from " << s.from;
    // Each page records the position it started from, which BackTrack returns to.
    EXPECT_EQ(state.backTrackPosition, s.from);
    EXPECT_EQ(Head(), s.head);
  }
}

TEST_F(Lookup, BackTrackTwiceReturnsAndRefusesPositionsOutsideTheFile) {
  BuildFixture(dir, kSmall);
  Open(Program::Synorama);
  FindWord(database, state, "CAT");
  // No page has run yet, so backTrackPosition lies outside 1 to SortCount. BackTrack refuses it
  // and leaves the head unchanged.
  EXPECT_FALSE(BackTrack(database, state)) << "4128 lies outside an 11-record file";
  EXPECT_EQ(Head(), "cat");
  NextWord(database, state);
  EXPECT_EQ(Head(), "cats");
  ASSERT_TRUE(BackTrack(database, state));
  EXPECT_EQ(Head(), "cat");
  // Each BackTrack also stores the position it left, so two calls swap between CAT and CATS.
  ASSERT_TRUE(BackTrack(database, state));
  EXPECT_EQ(Head(), "cats");
}

TEST_F(Lookup, LoadEntryNeverLeavesTheFile) {
  BuildFixture(dir, kSmall);
  Open(Program::Synorama);
  state.skipDirection = 0;  // before any paging: steps upward
  MarkDeleted(dir, 4);
  MarkDeleted(dir, 5);
  state.currentPosition = 4;
  LoadEntry(database, state);
  EXPECT_EQ(state.currentPosition, 6) << "CAT and CATS deleted, so GLAD";
  for (SortPosition p : {10, 11}) MarkDeleted(dir, p);  // damaged: the upper reserved records deleted
  for (SortPosition p = 6; p <= 9; ++p) MarkDeleted(dir, p);
  state.skipDirection = +1;
  state.currentPosition = 6;
  LoadEntry(database, state);
  // Positions 6 to 11 are all deleted, so the search turns downward and finds BLUE at 3.
  EXPECT_EQ(state.currentPosition, 3) << "nothing live above, so it looks the other way";
  for (SortPosition p : {1, 2, 3}) MarkDeleted(dir, p);
  LoadEntry(database, state);
  EXPECT_FALSE(state.hasWord);
  // With every record deleted, the head reads empty and LoadSynonyms gives zero synonyms instead
  // of leftovers from the last entry.
  EXPECT_EQ(Head(), "");
  LoadSynonyms(database, state);
  EXPECT_EQ(state.synonymCount, 0);
}

TEST_F(Lookup, EmptyOrTinyDatabaseGivesNoWord) {
  Open(Program::Lexicord);  // no files at all: they are created empty
  EXPECT_EQ(state.sortCount, 0);
  FindWord(database, state, "HAPPY");
  EXPECT_FALSE(state.found);
  EXPECT_FALSE(state.hasWord);
  NextWord(database, state);
  EXPECT_FALSE(state.hasWord);
  // Sort records are two bytes each, so 9 bytes give SortCount 4. FindWord still shows no word
  // from them.
  WriteFileBytes(dir / "SYNORAMA.SRT", std::vector<std::uint8_t>(9, 0));
  Open(Program::Synorama);
  EXPECT_EQ(state.sortCount, 4) << "an odd last byte is ignored";
  FindWord(database, state, "HAPPY");
  EXPECT_FALSE(state.hasWord);
}

TEST_F(Lookup, TruncatedEntryFileLeavesNoStaleText) {
  BuildFixture(dir, kSmall);
  Open(Program::Lexicord);
  FindWord(database, state, "HAPPY");
  LoadSynonyms(database, state);
  ASSERT_EQ(state.synonymCount, 3);
  // Cut the entry file inside the first reserved upper word: every word
  // whose entry lies wholly before the cut still reads.
  auto entries = ReadFileBytes(dir / "SYNORAMA.DAT");
  auto index = ReadFileBytes(dir / "SYNORAMA.NDX");
  IndexRecord sad = DecodeIndexRecord(index.data() + IndexRecordPosition(WordAt(dir, 9)) - 1);
  // resize to dataPosition + 1 keeps only the first two bytes of SAD's entry.
  entries.resize(sad.dataPosition + 1);  // SAD's entry now cut short
  WriteFileBytes(dir / "SYNORAMA.DAT", entries);
  Open(Program::Lexicord);
  FindWord(database, state, "SAD");
  EXPECT_FALSE(state.found) << "a word that cannot be read whole counts as missing";
  FindWord(database, state, "HAPPY");
  LoadSynonyms(database, state);
  // The count falls from 3 to 2.
  EXPECT_EQ(state.synonymCount, 2) << "the link to SAD is passed over, not shown with stale text";
}

}  // namespace
