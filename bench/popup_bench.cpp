// One pop-up on the in-memory grid, from its first step to the drawn
// result and back: the saved cursor and area, the database opened, the
// word at the cursor looked up, the window drawn and shown once, Esc, the
// area given back and the files closed. On the default English thesaurus
// when it is built, else on a generated database of similar size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/key_decoder.h"
#include "generated_thesaurus.h"
#include "synorama/popup.h"
#include "synorama/startup.h"
#include "tools/synodb/synodb.h"

namespace {

const std::vector<std::string> kWords = {"happy", "run", "house", "quick", "zebra", "abandon", "xyzzy", "bright"};

// A scratch directory, removed with its files when the benchmark ends.
struct ScratchDirectory {
  std::string path;
  ~ScratchDirectory() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

// A database of 20,000 words with eight synonyms each.
std::string GeneratedDatabase() {
  static ScratchDirectory scratch;
  std::string& directory = scratch.path;
  if (!directory.empty()) return directory;
  char pattern[] = "/tmp/popup-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {};
  directory = std::string(pattern) + "/";
  std::string text = GeneratedThesaurus(20000, kWords);
  std::string error;
  if (!BuildDatabase(text, directory, error)) return {};
  return directory;
}

struct Script {
  int presents = 0;
};

KeyEvent ReadEsc(void*) { return kEscKey; }
bool NothingWaiting(void*) { return false; }
void Present(void* context, const TextScreen&) { ++static_cast<Script*>(context)->presents; }
void Bell(void*) {}

void BM_Popup(benchmark::State& bench) {
  std::string directory = SYNORAMA_DEFAULT_DATA "/";
  bool defaultDatabase = std::filesystem::exists(directory + "SYNORAMA.SRT");
  if (!defaultDatabase) directory = GeneratedDatabase();
  if (directory.empty()) {
    bench.SkipWithError("no database to look words up in");
    return;
  }
  Synorama program;
  InitSynorama(program);
  program.screenSaveBuffer.reset(new std::uint8_t[kScreenSaveBytes]());
  program.dataDirectory = directory;
  program.config.windowColors = {15, 1};
  program.config.titleColors = {14, 4};
  program.config.keyHelpColors = {0, 3};
  program.config.statusColors = {14, 1};

  std::vector<TextScreen> screens;
  for (const std::string& word : kWords) {
    TextScreen screen;
    PrintAt(screen, "The word " + word + " under the cursor", 0, 12, 1, 0x07);
    screen.cursorRow = 12;
    screen.cursorColumn = 10 + static_cast<int>(word.size());
    screens.push_back(screen);
  }
  Script script;
  Console console{&script, ReadEsc, NothingWaiting, Present, Bell};
  TextScreen screen;
  std::size_t i = 0;
  for (auto _ : bench) {
    screen = screens[i++ % screens.size()];
    PopupEntry(program, screen, console);
    benchmark::DoNotOptimize(screen.cells.data());
  }
  bench.counters["SortCount"] = program.lookup.sortCount;
  bench.counters["defaultDatabase"] = defaultDatabase ? 1 : 0;
  bench.counters["presentsPerPopup"] = static_cast<double>(script.presents) / static_cast<double>(bench.iterations());
}

}  // namespace

BENCHMARK(BM_Popup)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
