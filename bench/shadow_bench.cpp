// What the screen copy in its own process costs the pop-up: a snapshot of a
// full, coloured screen taken through the copy process (sent, drawn,
// answered, checked) beside the same snapshot taken from libvterm in
// process, at 80 x 25 and 200 x 50.
#include <benchmark/benchmark.h>

#include <string>

#include "resident/shadow_process.h"
#include "resident/shadow_screen.h"

namespace {

// Homes the cursor and fills every cell with a letter, switching foreground and background colour
// every seventh column. For example, row 1, column 7 sets "\x1b[37;41m" before 'i'. The last row
// has no line break, and attributes are reset at the end.
std::string FullScreen(int rows, int columns) {
  std::string text = "\x1b[H";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (column % 7 == 0) text += "\x1b[3" + std::to_string(column % 8) + ";4" + std::to_string(row % 8) + "m";
      text += static_cast<char>('a' + (row + column) % 26);
    }
    if (row + 1 < rows) text += "\r\n";
  }
  return text + "\x1b[0m";
}

// Tracks the bytes into the link, then pumps it, so the filled screen is sent before any snapshot
// is timed.
void Feed(ShadowLink& link, OutputTracker& tracker, const std::string& bytes) {
  TrackOutput(tracker, bytes.data(), 0, bytes.size(), ShadowLinkSink(link));
  PumpShadow(link);
}

// Fills the copy once, outside the loop. Each iteration times one snapshot, and an unknown
// snapshot skips the benchmark with an error.
void BM_SnapshotThroughTheCopy(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
  ShadowLink link;
  OutputTracker tracker;
  ResetTracker(tracker, rows);
  OpenShadowLink(link, rows, columns);
  Feed(link, tracker, FullScreen(rows, columns));
  for (auto _ : state) {
    ShadowSnapshot snapshot = SnapshotShadow(link);
    if (!snapshot.known) state.SkipWithError("the copy did not answer");
    benchmark::DoNotOptimize(snapshot.cells.data());
  }
  CloseShadowLink(link);
}

// Baseline: the same screen tracked into an in-process ShadowScreen, flushed and snapshotted on
// each iteration.
void BM_SnapshotInProcess(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
  ShadowScreen shadow;
  OutputTracker tracker;
  ResetTracker(tracker, rows);
  OpenShadow(shadow, rows, columns);
  std::string bytes = FullScreen(rows, columns);
  TrackOutput(tracker, bytes.data(), 0, bytes.size(), ShadowSink(shadow));
  for (auto _ : state) {
    FlushShadow(shadow);
    ShadowSnapshot snapshot = TakeSnapshot(shadow);
    benchmark::DoNotOptimize(snapshot.cells.data());
  }
  CloseShadow(shadow);
}

// Arguments are rows then columns, as range(0) and range(1) read them.
BENCHMARK(BM_SnapshotThroughTheCopy)->Args({25, 80})->Args({50, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotInProcess)->Args({25, 80})->Args({50, 200})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
