// Stand-in for screen/scripted_console.h until it lands; same declarations.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "screen/console.h"

struct ScriptedConsole {
  std::deque<KeyEvent> keys;
  std::size_t typedAhead = 0;
  // Counts reads made after the keys ran out; EditorSession::Run stops the editor once it is above
  // zero.
  int readsPastEnd = 0;
  // One copy of the screen per present call, in order; EditorSession::After indexes these.
  std::vector<TextScreen> frames;
  int bells = 0;
};

Console MakeScriptedConsole(ScriptedConsole& script);
void TypeKeys(ScriptedConsole& script, std::string_view terminalBytes);
