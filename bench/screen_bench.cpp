// Bytes sent to the terminal and time spent by the presenter for the
// three updates that matter: a full repaint, one changed line, and one
// character typed into a field. The "bytes" counter is per update.
#include <benchmark/benchmark.h>

#include <string>

#include "screen/field_editor.h"
#include "screen/key_decoder.h"
#include "screen/presenter.h"
#include "screen/text_screen.h"

namespace {

// A busy screen: every glyph and every attribute, boxes and a prompt.
TextScreen BusyScreen() {
  TextScreen screen;
  ClearScreen(screen);
  DrawBox(screen, 0x17, 2, 0x1E, 0, 1, 1, 24, 80);
  for (int byte = 0; byte < 256; ++byte)
    PrintAt(screen, std::string(1, static_cast<char>(byte)), 0, 3 + byte / 64, 9 + byte % 64, 0x17);
  for (int attribute = 0; attribute < 256; ++attribute)
    PrintAt(screen, "\xFE", 0, 8 + attribute / 64, 9 + attribute % 64, attribute);
  PrintAt(screen, "Enter Word to Search For:", 0, 14, 12, 0x1E);
  PrintAt(screen, std::string(15, '_'), 0, 14, 38, 0x70);
  return screen;
}

// An editor-like screen: a title bar, a window with a list, a status line.
TextScreen WindowScreen() {
  TextScreen screen;
  ClearScreen(screen);
  PrintAt(screen, std::string(80, ' '), 0, 1, 1, 0x70);
  PrintAt(screen, " LEXICORD  thesaurus editor", 0, 1, 1, 0x70);
  DrawBox(screen, 0x1F, 2, 0x1F, 0, 3, 10, 22, 70);
  for (int row = 5; row <= 20; ++row) PrintAt(screen, "SYNONYM " + std::to_string(row), 0, row, 14, 0x1E);
  PrintAt(screen, std::string(80, ' '), 0, 25, 1, 0x30);
  PrintAt(screen, " F Find  A Add  Ins New  Del Delete  Esc Quit", 0, 25, 1, 0x30);
  return screen;
}

void Repaint(benchmark::State& state, const TextScreen& screen) {
  Presenter presenter;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ForgetTerminal(presenter);
    std::string out = PresentFrame(presenter, screen);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FullRepaintBusy(benchmark::State& state) { Repaint(state, BusyScreen()); }
void BM_FullRepaintWindow(benchmark::State& state) { Repaint(state, WindowScreen()); }

void BM_OneChangedLine(benchmark::State& state) {
  TextScreen a = WindowScreen(), b = WindowScreen();
  PrintAt(a, std::string(56, 'a'), 0, 12, 12, 0x1E);
  PrintAt(b, std::string(56, 'b'), 0, 12, 12, 0x1E);
  Presenter presenter;
  PresentFrame(presenter, a);
  bool flip = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    flip = !flip;
    std::string out = PresentFrame(presenter, flip ? b : a);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// EditField on a console whose present is the presenter: one typed
// character, then Esc. Measured: the update that shows the character.
struct FieldBench {
  Presenter presenter;
  KeyEvent keys[2];
  int next = 0;
  int presents = 0;
  std::size_t bytesOfKey = 0;
};

void BM_OneTypedCharacter(benchmark::State& state) {
  TextScreen screen = WindowScreen();
  PrintAt(screen, std::string(15, '_'), 0, 14, 38, 0x70);
  FieldBench bench;
  Console console{&bench,
                  [](void* c) {
                    auto& b = *static_cast<FieldBench*>(c);
                    return b.keys[b.next++ % 2];
                  },
                  [](void*) { return false; },
                  [](void* c, const TextScreen& s) {
                    auto& b = *static_cast<FieldBench*>(c);
                    std::string out = PresentFrame(b.presenter, s);
                    if (b.presents++ % 2 == 1) b.bytesOfKey = out.size();
                  },
                  [](void*) {}};
  PresentFrame(bench.presenter, screen);
  int typed = 0;
  for (auto _ : state) {
    bench.keys[0] = CharacterKey(static_cast<std::uint8_t>('a' + typed++ % 26));
    bench.keys[1] = kEscKey;
    FieldResult result;
    EditField(console, screen, {.fieldAttribute = 0x70, .fillCharacter = '_', .row = 14, .column = 38, .width = 15},
              result);
  }
  state.counters["bytes"] = static_cast<double>(bench.bytesOfKey);
}

}  // namespace

BENCHMARK(BM_FullRepaintBusy);
BENCHMARK(BM_FullRepaintWindow);
BENCHMARK(BM_OneChangedLine);
BENCHMARK(BM_OneTypedCharacter);
BENCHMARK_MAIN();
