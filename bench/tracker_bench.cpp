// The relay's own work per byte of program output, in process: the output
// tracker walking coloured text and handing it to the plain backlog before
// the copy, in 4 kB reads as a pseudo-terminal gives them. Beside it, the
// copy of the same bytes that any relay (script, tmux) makes at least.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "resident/output_tracker.h"
#include "resident/plain_backlog.h"

namespace {

// Mixed text as bench/relay_bench.sh makes it: words, a fifth of them in
// colour, some in RGB, some UTF-8 with box drawing.
const std::string& MixedText() {
  static const std::string text = [] {
    std::mt19937 random(1);
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "happy", "glad"};
    std::string out;
    while (out.size() < 4u << 20) {
      std::size_t line = 0;
      while (line < 70) {
        std::string word = words[random() % 10];
        int kind = static_cast<int>(random() % 20);
        if (kind < 4) word = "\x1b[3" + std::to_string(1 + random() % 6) + ";1m" + word + "\x1b[0m";
        else if (kind == 4) word = "\x1b[38;2;" + std::to_string(random() % 256) + ";12;200m" + word + "\x1b[m";
        else if (kind == 5) word = "caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80 " + word;
        out += word + " ";
        line += word.size() + 1;
      }
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

constexpr std::size_t kRead = 4096;

void BM_TrackerAndBacklog(benchmark::State& state) {
  const std::string& text = MixedText();
  OutputTracker tracker;
  ResetTracker(tracker, 25);
  PlainBacklog backlog;
  PassOn nowhere{nullptr, [](void*, const char*, std::size_t) {}};
  struct Context {
    PlainBacklog* backlog;
    PassOn passOn;
  } context{&backlog, nowhere};
  OutputSink sink{&context,
                  [](void* c, const char* bytes, std::size_t length) {
                    auto& ctx = *static_cast<Context*>(c);
                    AddPlain(*ctx.backlog, bytes, length, ctx.passOn);
                  },
                  [](void* c, const char*, std::size_t) {
                    auto& ctx = *static_cast<Context*>(c);
                    FlushPlain(*ctx.backlog, ctx.passOn);
                  }};
  std::string held;
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kRead) {
      std::size_t length = std::min(kRead, text.size() - at);
      std::size_t from = held.size();
      held.append(text, at, length);
      std::size_t ready = TrackOutput(tracker, held.data(), from, held.size(), sink);
      benchmark::DoNotOptimize(held.data());
      held.erase(0, ready);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CopyOnly(benchmark::State& state) {
  const std::string& text = MixedText();
  std::string buffer(kRead, '\0');
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kRead) {
      std::size_t length = std::min(kRead, text.size() - at);
      std::memcpy(buffer.data(), text.data() + at, length);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_TrackerAndBacklog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
