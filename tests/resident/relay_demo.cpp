// synorama's own start-up over the relay, with a pop-up body of its own: a
// box showing the word at the cursor and every key read. The end-to-end
// tests and the benchmark drive it. Esc and q close it; it shows whether
// the program's cursor was hidden and whether the program runs without
// colour (/NC, which a re-arm hands on). Two keys make the body misbehave,
// for the tests of the ways out: h hangs it for good (it waits on and on,
// whatever signal comes), o overflows its stack.
//
//   relay_demo [synorama's options] [-- command ...]
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "synorama/program.h"
#include "synorama/session.h"

namespace {

int popups = 0;

void Put(TextScreen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) {
    if (column > kColumns) break;
    At(screen, row, column++) = Cell{static_cast<std::uint8_t>(c), attribute};
  }
}

bool IsWordCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '\'';
}

std::string WordAtCursor(const TextScreen& screen) {
  int row = screen.cursorRow < 1 ? 1 : screen.cursorRow;
  int p = screen.cursorColumn - 1;
  while (p >= 1 && IsWordCharacter(At(screen, row, p).character)) --p;
  std::string word;
  for (int c = p + 1; c <= kColumns && IsWordCharacter(At(screen, row, c).character); ++c) {
    char ch = static_cast<char>(At(screen, row, c).character);
    word += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  }
  return word;
}

[[noreturn]] void Hang(TextScreen& screen, Console& console) {
  Put(screen, 12, 13, "HANGING", 0x1F);
  console.present(console.context, screen);
  for (;;) pause();
}

// Deep enough for any stack; the volatile frame keeps it a real recursion.
int Overflow(int depth) {
  if (depth == INT_MAX) return 0;  // never reached: the stack ends long before
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return Overflow(depth + 1) + frame[(depth + 1) % sizeof frame];
}

void DemoBody(void* context, TextScreen& screen, Console& console, std::string_view) {
  const Synorama& program = *static_cast<const Synorama*>(context);
  ++popups;
  std::string word = WordAtCursor(screen);
  const std::uint8_t kWindow = 0x1F;
  for (int row = 5; row <= 21; ++row)
    for (int column = 10; column <= 70; ++column) {
      bool edge = row == 5 || row == 21 || column == 10 || column == 70;
      std::uint8_t c = edge ? ((row == 5 || row == 21) ? 0xC4 : 0xB3) : ' ';
      if ((row == 5 || row == 21) && (column == 10 || column == 70))
        c = row == 5 ? (column == 10 ? 0xDA : 0xBF) : (column == 10 ? 0xC0 : 0xD9);
      At(screen, row, column) = Cell{c, kWindow};
    }
  Put(screen, 7, 13, "WORD: " + word, kWindow);
  Put(screen, 8, 13, std::string("POPUP ") + std::to_string(popups) + (program.noColor ? " NO COLOUR" : " COLOUR"),
      kWindow);
  Put(screen, 9, 13, screen.cursorShape & 0x2000 ? "CURSOR HIDDEN" : "CURSOR SHOWN", kWindow);
  std::uint16_t shape = screen.cursorShape;
  screen.cursorShape = 0x2000;
  console.present(console.context, screen);
  std::string keys;
  for (;;) {
    KeyEvent key = console.readKey(console.context);
    if (key.character == 27 || key.character == 'q') break;
    if (key.character == 'b') console.bell(console.context);
    if (key.character == 'h') Hang(screen, console);
    if (key.character == 'o') Overflow(1);
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u/%u ", key.character, key.scanCode, key.shiftState);
    keys += text;
    if (keys.size() > 50) keys.erase(0, keys.size() - 50);
    Put(screen, 10, 13, "KEYS: " + keys, kWindow);
    console.present(console.context, screen);
  }
  screen.cursorShape = shape;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc;
  char** command = nullptr;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--")) {
      count = i;
      command = argv + i + 1;
      break;
    }
  return RunSynorama(count, argv, {DemoBody, command});
}
