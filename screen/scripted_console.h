// A Console for tests: keys come from a script, every presented screen is
// kept, bells are counted. No terminal is involved.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

struct ScriptedConsole {
  // Keys in the order typed. Each is typed when the program waits for a
  // key, so keyWaiting() sees none of them, except the first `typedAhead`
  // (keys typed before the program asked).
  std::deque<KeyEvent> keys;
  std::size_t typedAhead = 0;
  // Once the script has run out every read is Esc, as at the end of input.
  // A program that keeps reading long after that aborts the test instead of
  // hanging it.
  int readsPastEnd = 0;
  std::vector<TextScreen> frames;  // a copy of every presented screen
  int bells = 0;
  // Every replaceWord and copyWord, in order.
  struct WordUse {
    bool replace = false;
    std::string word;
    int right = 0;
    std::string synonym;
    friend bool operator==(const WordUse&, const WordUse&) = default;
  };
  std::vector<WordUse> wordUses;
};

Console MakeScriptedConsole(ScriptedConsole& script);

// Appends the keys a terminal would send as these bytes: TypeKeys(s, "ab\x1b[D\r").
void TypeKeys(ScriptedConsole& script, std::string_view terminalBytes);
