// The editor's changes on a database of 32,000 words, each benchmark on a
// fresh copy. The costly step is InsertSortRecord: a word near the start
// moves the whole 64 KB SortOrder file up one record, in two blocks.
// Choosing the head word (the editor's Find) is outside the timing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/update.h"
#include "database/writer.h"
#include "tools/synodb/synodb.h"

namespace {

constexpr int kWords = 32000;

std::string NewDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "synorama-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern + "/";
}

struct Base {
  std::string directory;
  std::vector<std::string> words;  // in order
  Base() {
    std::mt19937 random(1);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::set<std::string> unique;
    // "AAAA..." and "ZZZZ..." are left free for words added at either end.
    while (static_cast<int>(unique.size()) < kWords) {
      std::string word;
      for (int i = uniform(4, 9); i > 0; --i) word += static_cast<char>('A' + uniform(0, 25));
      if (!word.starts_with("AAAA") && !word.starts_with("ZZZZ")) unique.insert(word);
    }
    words.assign(unique.begin(), unique.end());
    std::string text;
    for (const std::string& word : words) {
      text += word + ":";
      for (int i = uniform(1, 5); i > 0; --i) text += " " + words[static_cast<std::size_t>(uniform(0, kWords - 1))] + ",";
      text += "\n";
    }
    directory = NewDirectory();
    std::string error;
    if (!BuildDatabase(text, directory, error)) std::abort();
  }
  ~Base() { std::filesystem::remove_all(directory); }
};

const Base& TheBase() {
  static Base base;
  return base;
}

// A copy of the base database, open as the editor has it.
struct Editor {
  std::string directory = NewDirectory();
  Database database;
  LookupState state;
  int selected = 1;
  Editor() {
    for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
      std::filesystem::copy_file(TheBase().directory + name, directory + name);
    OpenDatabase(database, directory);
    if (!LockDatabase(database)) std::abort();
    state.sortCount = ReadSortCount(database);
  }
  ~Editor() {
    CloseDatabase(database);
    std::filesystem::remove_all(directory);
  }
  void Show(const std::string& word) {
    selected = 1;
    FindWord(database, state, word);
    LoadSynonyms(database, state);
  }
};

// Four letters after a prefix: a new word on every call.
std::string Numbered(const std::string& prefix, int n) {
  std::string word = prefix;
  for (int i = 0; i < 4; ++i, n /= 26) word += static_cast<char>('A' + n % 26);
  return word;
}

void Expect(benchmark::State& state, UpdateResult result) {
  if (result != UpdateResult::Done) state.SkipWithError("the change did not go through");
}

// The fixed number of iterations keeps SortCount below its limit of 32,766.
constexpr int kAdds = 500;

void AddNewWordNearTheStart(benchmark::State& state) {
  Editor editor;
  editor.Show(TheBase().words[kWords / 2]);
  int n = 0;
  for (auto _ : state)
    Expect(state, AddNewWord(editor.database, editor.state, editor.directory, Numbered("AAAA", n++), editor.selected));
  state.counters["SortCount"] = editor.state.sortCount;
}
BENCHMARK(AddNewWordNearTheStart)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);

void AddNewWordNearTheEnd(benchmark::State& state) {
  Editor editor;
  editor.Show(TheBase().words[kWords / 2]);
  int n = 0;
  for (auto _ : state)
    Expect(state, AddNewWord(editor.database, editor.state, editor.directory, Numbered("ZZZZ", n++), editor.selected));
}
BENCHMARK(AddNewWordNearTheEnd)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);

// The move alone: the 64 KB pass that bounds every insertion near the start.
void InsertSortRecordAtTheStart(benchmark::State& state) {
  Editor editor;
  for (auto _ : state)
    if (!InsertSortRecord(editor.database, editor.state.sortCount, 2, 3)) state.SkipWithError("write failed");
}
BENCHMARK(InsertSortRecordAtTheStart)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);

void AddSynonymInTheDatabase(benchmark::State& state) {
  Editor editor;
  const auto& words = TheBase().words;
  std::mt19937 random(2);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  for (auto _ : state) {
    state.PauseTiming();
    editor.Show(words[pick(random)]);
    const std::string& word = words[pick(random)];
    state.ResumeTiming();
    Expect(state, AddSynonym(editor.database, editor.state, editor.directory, word, editor.selected));
  }
}
BENCHMARK(AddSynonymInTheDatabase)->Unit(benchmark::kMicrosecond);

void AddSynonymNewWord(benchmark::State& state) {
  Editor editor;
  const auto& words = TheBase().words;
  std::mt19937 random(3);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string& head = words[pick(random)];
    editor.Show(head);
    std::string word = Numbered(head, n++);  // sorts right behind the head: an average move
    state.ResumeTiming();
    Expect(state, AddSynonym(editor.database, editor.state, editor.directory, word, editor.selected));
  }
}
BENCHMARK(AddSynonymNewWord)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);

void DeleteSynonym(benchmark::State& state) {
  Editor editor;
  const auto& words = TheBase().words;
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    do editor.Show(words[next++ % words.size()]);
    while (editor.state.synonymCount == 0);
    state.ResumeTiming();
    Expect(state, DeleteSynonym(editor.database, editor.state, editor.directory, editor.selected));
  }
}
BENCHMARK(DeleteSynonym)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
