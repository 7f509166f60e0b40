// One lookup as the programs make it: FindWord then LoadSynonyms, on the
// default English thesaurus, with the files warm in the page cache.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"

namespace {

// Taken in turn, so the lookups repeat every eight iterations.
const std::vector<std::string> kWords = {"HAPPY", "RUN", "HOUSE", "QUICK", "ZEBRA", "ABANDON", "XYZZY", "BRIGHT"};

// Skips with an error unless SYNORAMA.SRT is in the default data directory. Otherwise it opens the
// database once and times only the FindWord and LoadSynonyms pair, reusing one LookupState across
// iterations.
void FindAndLoad(benchmark::State& bench, Program program) {
  std::string directory = SYNORAMA_DEFAULT_DATA "/";
  if (!std::filesystem::exists(directory + "SYNORAMA.SRT")) {
    bench.SkipWithError("the default database is not built");
    return;
  }
  Database database;
  OpenDatabase(database, directory);
  LookupState state;
  state.program = program;
  // Read once, before the timed loop.
  state.sortCount = ReadSortCount(database);
  std::size_t i = 0;
  for (auto _ : bench) {
    FindWord(database, state, kWords[i++ % kWords.size()]);
    LoadSynonyms(database, state);
    // Keeps the loaded count observable, so the load is not optimized away.
    benchmark::DoNotOptimize(state.synonymCount);
  }
  bench.counters["SortCount"] = state.sortCount;
}

// The same lookups are measured once for each Program value the state carries.
void BM_LookupSynorama(benchmark::State& bench) { FindAndLoad(bench, Program::Synorama); }
void BM_LookupLexicord(benchmark::State& bench) { FindAndLoad(bench, Program::Lexicord); }

}  // namespace

BENCHMARK(BM_LookupSynorama)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupLexicord)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
