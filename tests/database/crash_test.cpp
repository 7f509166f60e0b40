// An editor killed (SIGKILL) inside its writes, at many points: afterwards
// the database tool's check finds nothing, or only what repair mends; no
// IndexRecord points at a partly written entry; every word whose add
// finished can be found.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "database/bytes.h"
#include "database/writer.h"
#include "editor_fixture.h"
#include "support/run_program.h"
#include "tools/synodb/image.h"
#include "tools/synodb/synodb.h"

namespace {

std::string Helper() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "crash_helper").string();
}

constexpr int kKilled = 128 + SIGKILL;

void CopyDatabase(const TempDir& from, const TempDir& to) {
  for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing);
}

// Repairs when check finds something; true when the database is sound after.
bool MendedIfNeeded(const TempDir& dir, int& repairs) {
  if (CheckDatabase(dir.path).empty()) return true;
  std::vector<std::string> report;
  if (!RepairDatabase(dir.path, report)) {
    ADD_FAILURE() << "repair refused: " << report.back();
    return false;
  }
  ++repairs;
  auto problems = CheckDatabase(dir.path);
  EXPECT_TRUE(problems.empty()) << "after repair: " << problems.front();
  return problems.empty();
}

bool Found(const TempDir& dir, const std::string& word) {
  Database database;
  LookupState state;
  OpenFixture(dir, database, state, Program::Lexicord);
  FindWord(database, state, word);
  return state.found;
}

// 20,010 words; W00023 goes in after SortPosition 14, so 20,000 records
// move: the last 16,384 in write 4, the 3,616 behind the place in write 5
// (write 1 is the log line, 2 the entry, 3 the IndexRecord, 6 the record).
TEST(Crash, AnInsertionCutAnywhereIsMendedToTheSameFile) {
  TempDir base;
  std::string text;
  char word[16];
  for (int i = 0; i < 20010; ++i) {
    std::snprintf(word, sizeof word, "W%05d:\n", 2 * i);
    text += word;
  }
  BuildFixture(base, text);
  const Bytes before = ReadFileBytes(base / "SYNORAMA.SRT");
  const Bytes whole = WithSortRecord(before, 14, 20015);

  struct {
    int countdown, pages;
  } cases[] = {{2, 0}, {3, 0}, {4, 0}, {4, 3}, {5, 0}, {5, 1}, {6, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("killed in write " + std::to_string(c.countdown) + " after " + std::to_string(c.pages) + " pages");
    TempDir dir;
    CopyDatabase(base, dir);
    ProgramRun run = RunProgram(Helper(), {"add", dir.path, "W00023", std::to_string(c.countdown),
                                           std::to_string(c.pages)});
    ASSERT_EQ(run.status, c.countdown == 0 ? 0 : kKilled) << run.err;
    if (c.countdown == 5 && c.pages == 0) {
      // The tail moved first: record 3,631 now stands twice, nothing else changed.
      Bytes cut(before.begin(), before.begin() + 2 * 3631);
      cut.insert(cut.end(), before.begin() + 2 * 3630, before.end());
      EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.SRT"), cut);
    }
    int repairs = 0;
    ASSERT_TRUE(MendedIfNeeded(dir, repairs));
    if (c.countdown >= 4 || c.countdown == 0) {
      // The IndexRecord was written: the word is in the database.
      EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.SRT"), whole);
      EXPECT_TRUE(Found(dir, "W00023"));
    } else {
      EXPECT_EQ(ReadFileBytes(dir / "SYNORAMA.SRT"), before);
      EXPECT_FALSE(Found(dir, "W00023"));
    }
  }
}

// What the helper's journal says about words: which must be found, and
// which texts may stand in the files at all.
struct Journal {
  std::size_t read = 0;
  std::set<std::string> mustFind;
  std::set<std::string> added;     // by the last run
  std::set<std::string> known;  // every word but its last byte, which a deletion overwrites

  void Know(const std::string& word) { known.insert(word.substr(0, word.size() - 1)); }

  void Follow(const TempDir& dir) {
    Bytes bytes = ReadFileBytes(dir / "JOURNAL");
    std::istringstream lines(std::string(bytes.begin() + static_cast<long>(read), bytes.end()));
    read = bytes.size();
    added.clear();
    std::string line, kind, word;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string mark;
      fields >> mark;
      if (mark == "begin") {
        fields >> kind;
        std::getline(fields >> std::ws, word);
        if (kind == "ADD" || kind == "NEW") Know(word);
        if (kind == "DEL") {
          mustFind.erase(word);
          added.erase(word);
        }
      } else if (mark == "end") {
        int result = -1;
        fields >> result;
        bool done = result == static_cast<int>(UpdateResult::Done) || result == static_cast<int>(UpdateResult::LogFailed);
        if ((kind == "ADD" || kind == "NEW") && done) {
          mustFind.insert(word);
          added.insert(word);
        }
      }
    }
  }
};

TEST(Crash, RandomKillsLeaveOnlyWhatRepairMends) {
  TempDir dir;
  std::mt19937 random(7);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // An insertion cut between its two blocks has its own test above; here
  // 5,000 words keep each run quick.
  std::set<std::string> words;
  while (words.size() < 5000) {
    std::string word;
    for (int i = uniform(3, 6); i > 0; --i) word += static_cast<char>('A' + uniform(0, 25));
    words.insert(word);
  }
  std::vector<std::string> list(words.begin(), words.end());
  std::string text;
  for (const std::string& word : list) {
    text += word + ":";
    for (int i = uniform(0, 3); i > 0; --i) text += " " + list[static_cast<std::size_t>(uniform(0, 4999))] + ",";
    text += "\n";
  }
  BuildFixture(dir, text);
  Journal journal;
  for (const std::string& word : words) journal.Know(word);
  for (int i = 0; i < kReservedRecords; ++i) journal.Know(ReservedWord(i));

  int killed = 0, repairs = 0;
  journal.mustFind.insert(words.begin(), std::next(words.begin(), 200));  // a sample of the first words
  for (int trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    int countdown = uniform(1, 80), pages = uniform(0, 6);
    ProgramRun run = RunProgram(Helper(), {"random", dir.path, std::to_string(trial), "25", std::to_string(countdown),
                                           std::to_string(pages)});
    ASSERT_TRUE(run.status == 0 || run.status == kKilled) << run.status << " " << run.err;
    killed += run.status == kKilled;
    journal.Follow(dir);
    ASSERT_TRUE(MendedIfNeeded(dir, repairs));

    // Every IndexRecord points at a whole entry holding a word of the run.
    DatabaseImage image;
    ASSERT_TRUE(ReadImage(dir.path, image));
    for (WordNumber w = 1; w <= image.sortCount; ++w) {
      auto entry = EntryOf(image, w);
      ASSERT_TRUE(entry) << "word " << w;
      std::string stored(WordOf(*entry, *IndexRecordOf(image, w)));
      ASSERT_TRUE(journal.known.count(stored.substr(0, stored.size() - 1))) << "word " << w << " reads " << stored;
    }
    // The words of this run each time, all of them now and then.
    for (const std::string& word : trial % 10 == 9 ? journal.mustFind : journal.added)
      EXPECT_TRUE(Found(dir, word)) << word;
  }
  EXPECT_GT(killed, 60) << "most runs die inside a change";
  EXPECT_GT(repairs, 5) << "some die inside InsertSortRecord";
}

}  // namespace
