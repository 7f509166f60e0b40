// The full-screen editor on the default English thesaurus (a copy of it;
// a generated database of similar size when it is not built): the bytes the
// terminal receives for each browsing key, and the time of a Find.
//
// The editor runs for real, with a console whose keys come from the
// benchmark loop and whose screen goes through the terminal presenter, so
// the bytes counted are the bytes one write would send to the terminal.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "database/update.h"
#include "generated_thesaurus.h"
#include "lexicord/editor.h"
#include "screen/key_decoder.h"
#include "screen/presenter.h"
#include "tools/synodb/synodb.h"

namespace {

const std::vector<std::string> kWords = {"happy", "run", "house", "quick", "zebra", "abandon", "bright", "xyzzy"};

struct ScratchDirectory {
  std::string path;
  ~ScratchDirectory() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

// The default database copied into a scratch directory, or 32,000
// generated words of eight synonyms each.
const std::string& Database() {
  static ScratchDirectory scratch;
  if (!scratch.path.empty()) return scratch.path;
  char pattern[] = "/tmp/editor-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return scratch.path;
  scratch.path = std::string(pattern) + "/";
  const std::string source = SYNORAMA_DEFAULT_DATA "/";
  if (std::filesystem::exists(source + "SYNORAMA.SRT")) {
    for (const char* extension : {".DAT", ".NDX", ".SRT"})
      std::filesystem::copy_file(source + "SYNORAMA" + extension, scratch.path + "SYNORAMA" + extension);
    return scratch.path;
  }
  std::string text = GeneratedThesaurus(32000, kWords);
  std::string error;
  if (!BuildDatabase(text, scratch.path, error)) scratch.path.clear();
  return scratch.path;
}

// Keys for the editor: first the set-up keys, then one iteration's keys
// each time the benchmark loop goes on; Esc once it stops (which ends the
// editor from its key loop). Bytes are counted while iterations run.
struct BenchConsole {
  benchmark::State* state = nullptr;
  std::deque<KeyEvent> setUp;
  std::vector<std::vector<KeyEvent>> iterationKeys;  // taken in turn
  std::deque<KeyEvent> queue;
  std::size_t nextIteration = 0;
  bool running = false;
  Presenter presenter;
  std::size_t bytes = 0;
  std::size_t presents = 0;
  std::size_t largest = 0;
};

KeyEvent BenchReadKey(void* context) {
  auto& c = *static_cast<BenchConsole*>(context);
  if (!c.setUp.empty()) {
    KeyEvent key = c.setUp.front();
    c.setUp.pop_front();
    return key;
  }
  if (c.queue.empty()) {
    c.running = c.state->KeepRunning();
    if (!c.running) return kEscKey;
    const auto& keys = c.iterationKeys[c.nextIteration++ % c.iterationKeys.size()];
    c.queue.assign(keys.begin(), keys.end());
  }
  KeyEvent key = c.queue.front();
  c.queue.pop_front();
  return key;
}

bool BenchKeyWaiting(void*) { return false; }

void BenchPresent(void* context, const TextScreen& screen) {
  auto& c = *static_cast<BenchConsole*>(context);
  std::string out = PresentFrame(c.presenter, screen);
  if (!c.running) return;
  c.bytes += out.size();
  c.largest = std::max(c.largest, out.size());
  ++c.presents;
}

void BenchBell(void*) {}

void RunBenchEditor(benchmark::State& state, BenchConsole& bench) {
  const std::string& directory = Database();
  if (directory.empty()) {
    state.SkipWithError("no database");
    return;
  }
  Lexicord program;
  StartUp(program, "", directory);
  program.titleColors = {14, 1};
  program.windowColors = {15, 1};
  program.keyHelpColors = {0, 3};
  program.statusColors = {14, 4};
  bench.state = &state;
  Console console{&bench, BenchReadKey, BenchKeyWaiting, BenchPresent, BenchBell};
  TextScreen screen;
  RunEditor(program, screen, console);
  state.counters["SortCount"] = program.lookup.sortCount;
}

std::vector<KeyEvent> Keys(std::string_view bytes) { return DecodeKeys(bytes); }

// Browsing keys again and again on the word "big" (30 synonyms), each
// pair bringing the screen back to where it started.
struct BrowsingCase {
  const char* name;
  const char* setUp;  // after the first Find
  const char* keys;   // one iteration
};
constexpr BrowsingCase kBrowsing[] = {
    {"Down+Up: the marker moves", "", "\x1b[B\x1b[A"},
    {"Down+Up: the window scrolls", "222222222", "\x1b[B\x1b[A"},
    {"PgDn", "", "\x1b[6~"},
    {"PgUp", "", "\x1b[5~"},
    {"End+Home", "", "\x1b[F\x1b[H"},
    {"Enter+B: a synonym looked up and back", "", "\rb"},
};

void BM_EditorBrowsingKey(benchmark::State& state) {
  const BrowsingCase& c = kBrowsing[state.range(0)];
  BenchConsole bench;
  for (KeyEvent key : Keys(std::string("big\r") + c.setUp)) bench.setUp.push_back(key);
  bench.iterationKeys = {Keys(c.keys)};
  RunBenchEditor(state, bench);
  const double keys = static_cast<double>(state.iterations()) * static_cast<double>(bench.iterationKeys[0].size());
  state.SetLabel(c.name);
  state.counters["bytesPerKey"] = static_cast<double>(bench.bytes) / keys;
  state.counters["largestUpdate"] = static_cast<double>(bench.largest);
  state.counters["updatesPerKey"] = static_cast<double>(bench.presents) / keys;
}

// F, a word typed into the field, Enter: the whole Find prompt through to
// the drawn list, one word of the list after another (one not found).
void BM_EditorFind(benchmark::State& state) {
  BenchConsole bench;
  for (KeyEvent key : Keys("happy\r")) bench.setUp.push_back(key);
  for (const std::string& word : kWords) bench.iterationKeys.push_back(Keys("f" + word + "\r"));
  RunBenchEditor(state, bench);
  state.counters["bytesPerFind"] =
      static_cast<double>(bench.bytes) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

// The lookup part of a Find alone: the search, the synonyms loaded, the
// list drawn and presented.
void BM_FindLookupAndDraw(benchmark::State& state) {
  const std::string& directory = Database();
  Lexicord program;
  StartUp(program, "", directory);
  TextScreen screen;
  BenchConsole unused;
  Console console{&unused, BenchReadKey, BenchKeyWaiting, BenchPresent, BenchBell};
  Editor editor{.program = program, .screen = screen, .console = console};
  MakeAttributes(editor);
  Presenter presenter;
  std::size_t i = 0;
  for (auto _ : state) {
    std::string word = ToUpper(kWords[i++ % kWords.size()]);
    editor.selectedSynonym = 1;
    FindWord(program.database, program.lookup, word);
    LoadSynonyms(program.database, program.lookup);
    RedrawList(editor);
    benchmark::DoNotOptimize(PresentFrame(presenter, screen));
  }
  CloseDatabase(program.database);
}

}  // namespace

BENCHMARK(BM_EditorBrowsingKey)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLookupAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
