/*
 * Implements the Console callbacks over a ScriptedConsole: keys come from its queue front first,
 * every presented screen is appended to frames, bells are counted and no key is ever reported
 * waiting. TypeKeys decodes terminal bytes into KeyEvents, so all keys are queued before the run.
 */
#include "lexicord/scripted_console_stand_in.h"

#include <cstdlib>

#include "screen/key_decoder.h"

namespace {

KeyEvent ScriptReadKey(void* context) {
  auto& script = *static_cast<ScriptedConsole*>(context);
  if (script.keys.empty()) {
    // Past the end every read gives Esc and is counted; after 10000 such reads the process aborts
    // rather than hang on an editor that keeps reading.
    if (++script.readsPastEnd > 10000) std::abort();
    return kEscKey;
  }
  KeyEvent key = script.keys.front();
  script.keys.pop_front();
  return key;
}

bool ScriptKeyWaiting(void*) { return false; }

void ScriptPresent(void* context, const TextScreen& screen) {
  static_cast<ScriptedConsole*>(context)->frames.push_back(screen);
}

void ScriptBell(void* context) { ++static_cast<ScriptedConsole*>(context)->bells; }

}  // namespace

Console MakeScriptedConsole(ScriptedConsole& script) {
  return Console{&script, ScriptReadKey, ScriptKeyWaiting, ScriptPresent, ScriptBell};
}

void TypeKeys(ScriptedConsole& script, std::string_view terminalBytes) {
  for (const KeyEvent& key : DecodeKeys(terminalBytes)) script.keys.push_back(key);
}
