// Every change, failed at each of its writes in turn as a full disk fails
// it: afterwards the database reads exactly as before the change (and its
// files hold the same bytes) or, when only the log line failed, exactly as
// after it. Never half of it, such as a link one way only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "database/writer.h"
#include "editor_fixture.h"
#include "tools/synodb/synodb.h"

namespace {

// One run of a change on its own copy of the database.
struct ChangeRun {
  TempDir dir;
  Database database;
  LookupState state;
  int selected = 1;
};

struct Change {
  const char* name;
  std::string text;          // the thesaurus the database is built from; empty: no database yet
  const char* deleted;       // a word marked deleted first, or nullptr
  const char* head;          // the word shown when the change starts, or nullptr
  UpdateResult (*apply)(ChangeRun&);
};

// The three database files, byte for byte.
struct DatabaseBytes {
  Bytes entryFile, wordIndex, sortOrder;
  friend bool operator==(const DatabaseBytes&, const DatabaseBytes&) = default;
};

DatabaseBytes ReadBytes(const TempDir& dir) {
  Files files = ReadFiles(dir);
  return {files.entryFile, files.wordIndex, files.sortOrder};
}

std::string Listed(const LookupState& state) {
  if (!state.hasWord) return "(no word)";
  std::string out = SlotText(state.list[0]) + ":";
  for (int i = 1; i <= state.synonymCount; ++i) out += " " + SlotText(state.list[i]);
  return out;
}

// The database as the lookup reads it: every live word in order, with its
// synonyms.
std::string Contents(const TempDir& dir) {
  Database database;
  LookupState state;
  OpenFixture(dir, database, state, Program::Lexicord);
  std::string out;
  for (SortPosition p = 3; p <= state.sortCount - 2; ++p) {
    state.currentPosition = p;
    state.skipDirection = +1;
    LoadEntry(database, state);
    if (!state.hasWord || state.currentPosition != p) continue;  // deleted
    LoadSynonyms(database, state);
    out += Listed(state) + "\n";
  }
  return out;
}

void CopyDatabase(const TempDir& from, const TempDir& to) {
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    if (std::filesystem::exists(from / name)) std::filesystem::copy_file(from / name, to / name);
}

void Start(ChangeRun& run, const TempDir& base, const Change& change) {
  CopyDatabase(base, run.dir);
  OpenFixture(run.dir, run.database, run.state, Program::Lexicord);
  if (change.head != nullptr) {
    FindWord(run.database, run.state, change.head);
    LoadSynonyms(run.database, run.state);
  }
}

// Words from W00000 on, each listing the next: enough that an insertion
// near the start moves its records in two blocks.
std::string ManyWords() {
  std::string text;
  char line[32];
  for (int i = 0; i < kSortMoveBlock + 100; ++i) {
    std::snprintf(line, sizeof line, "W%05d: W%05d\n", 2 * i, 2 * i + 2);
    text += line;
  }
  return text;
}

const std::string kSmall =
    "happy: joyful, sad, glad, merry\n"
    "glad: cheerful\n"
    "tree: plant\n"
    "wood:\n";

const Change kChanges[] = {
    {"add a synonym already in the database", kSmall, nullptr, "TREE",
     [](ChangeRun& r) { return AddSynonym(r.database, r.state, r.dir.path, "WOOD", r.selected); }},
    {"add the head itself as a synonym", kSmall, nullptr, "WOOD",
     [](ChangeRun& r) { return AddSynonym(r.database, r.state, r.dir.path, "WOOD", r.selected); }},
    {"add a new word as a synonym, below the head", kSmall, "SAD", "HAPPY",
     [](ChangeRun& r) { return AddSynonym(r.database, r.state, r.dir.path, "BRIGHT", r.selected); }},
    {"add a new word as a synonym, above the head", kSmall, nullptr, "GLAD",
     [](ChangeRun& r) { return AddSynonym(r.database, r.state, r.dir.path, "SUNNY", r.selected); }},
    {"add a new word", kSmall, nullptr, "HAPPY",
     [](ChangeRun& r) { return AddNewWord(r.database, r.state, r.dir.path, "HELLO", r.selected); }},
    {"add a first word to no database", "", nullptr, nullptr,
     [](ChangeRun& r) { return AddNewWord(r.database, r.state, r.dir.path, "HELLO", r.selected); }},
    {"add a new word that moves two blocks of records", ManyWords(), nullptr, nullptr,
     [](ChangeRun& r) { return AddNewWord(r.database, r.state, r.dir.path, "W00001", r.selected); }},
    {"delete a synonym", kSmall, nullptr, "HAPPY",
     [](ChangeRun& r) {
       r.selected = 2;
       return DeleteSynonym(r.database, r.state, r.dir.path, r.selected);
     }},
    {"delete a synonym past a deleted one", kSmall, "SAD", "HAPPY",
     [](ChangeRun& r) {
       r.selected = 1;
       return DeleteSynonym(r.database, r.state, r.dir.path, r.selected);
     }},
    {"delete a word", kSmall, nullptr, "GLAD",
     [](ChangeRun& r) { return DeleteEntry(r.database, r.state, r.dir.path); }},
    {"reorder the synonyms", kSmall, nullptr, "HAPPY",
     [](ChangeRun& r) {
       std::reverse(r.state.list.begin() + 1, r.state.list.begin() + 1 + r.state.synonymCount);
       return StoreSynonymOrder(r.database, r.state);
     }},
    {"reorder the synonyms past a deleted one", kSmall, "GLAD", "HAPPY",
     [](ChangeRun& r) {
       std::reverse(r.state.list.begin() + 1, r.state.list.begin() + 1 + r.state.synonymCount);
       return StoreSynonymOrder(r.database, r.state);
     }},
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class FailedWrite : public testing::TestWithParam<Change> {};

TEST_P(FailedWrite, LeavesTheDatabaseAsBeforeOrAsAfter) {
  const Change& change = GetParam();
  TempDir base;
  if (!change.text.empty()) BuildFixture(base, change.text);
  if (change.deleted != nullptr) {
    Database database;
    LookupState state;
    OpenFixture(base, database, state, Program::Lexicord);
    FindWord(database, state, change.deleted);
    ASSERT_TRUE(state.found);
    MarkDeleted(base, state.currentPosition);
  }
  const DatabaseBytes before = ReadBytes(base);
  const std::string beforeContents = Contents(base);
  ASSERT_TRUE(CheckDatabase(base.path).empty());

  // The change as it goes when nothing fails, and how many writes it makes.
  ChangeRun whole;
  Start(whole, base, change);
  writeFaults = WriteFaults{};
  ASSERT_EQ(change.apply(whole), UpdateResult::Done);
  const long writes = writeFaults.writes;
  const DatabaseBytes after = ReadBytes(whole.dir);
  const std::string afterContents = Contents(whole.dir);
  ASSERT_NE(afterContents, beforeContents) << "the change must show";
  ASSERT_TRUE(CheckDatabase(whole.dir.path).empty());
  ASSERT_GE(writes, 2);
  const bool logs = std::filesystem::exists(whole.dir / "SYNORAMA.MOD");  // reordering writes no line

  for (bool diskFull : {false, true}) {
    for (long k = 1; k <= writes; ++k) {
      SCOPED_TRACE(std::string(diskFull ? "disk full from" : "failing") + " write " + std::to_string(k) + " of " +
                   std::to_string(writes));
      ChangeRun run;
      Start(run, base, change);
      writeFaults = WriteFaults{0, k, diskFull};
      const UpdateResult result = change.apply(run);
      writeFaults = WriteFaults{};

      const DatabaseBytes bytes = ReadBytes(run.dir);
      const bool unchanged = bytes == before;
      EXPECT_TRUE(unchanged || bytes == after) << "half a change is in the files";
      EXPECT_EQ(result == UpdateResult::WriteFailed, unchanged) << static_cast<int>(result);
      if (k == 1 && logs && !diskFull) {
        EXPECT_EQ(result, UpdateResult::LogFailed) << "only the log line failed";
      }
      // Compared whole: a diff of thousands of lines would bury the trace.
      EXPECT_TRUE(Contents(run.dir) == (unchanged ? beforeContents : afterContents)) << "the lookup reads otherwise";
      EXPECT_EQ(CheckDatabase(run.dir.path), std::vector<std::string>{});
      if (result == UpdateResult::WriteFailed && run.state.hasWord) {
        // The editor's list was reloaded from the files it left.
        ChangeRun fresh;
        Start(fresh, run.dir, Change{"", "", nullptr, nullptr, nullptr});
        FindWord(fresh.database, fresh.state, SlotText(run.state.list[0]));
        LoadSynonyms(fresh.database, fresh.state);
        EXPECT_EQ(Listed(run.state), Listed(fresh.state));
      }
      // The log names the attempt, in whole lines.
      std::string log = ReadFileText(run.dir / "SYNORAMA.MOD");
      EXPECT_TRUE(log.empty() || log.ends_with("\r\n")) << log;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, FailedWrite, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& test) {
                           std::string name;
                           for (const char* c = test.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
