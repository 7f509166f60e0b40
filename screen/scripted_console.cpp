/*
 * Drives a Console from a ScriptedConsole: MakeScriptedConsole hands out callbacks that take keys
 * from its deque and record each presented screen, bell and word use, while TypeKeys fills the
 * deque through the key decoder. The Console keeps a pointer to the script, so the script must
 * outlive it.
 */
#include "screen/scripted_console.h"

#include <cstdlib>

#include "screen/key_decoder.h"

namespace {

constexpr int kMaxReadsPastEnd = 10000;

KeyEvent ScriptReadKey(void* context) {
  auto& script = *static_cast<ScriptedConsole*>(context);
  if (script.keys.empty()) {
    // readsPastEnd is never reset, so the 10001st read past the end aborts.
    if (++script.readsPastEnd > kMaxReadsPastEnd) std::abort();  // the program loops on a finished script
    return kEscKey;
  }
  KeyEvent key = script.keys.front();
  script.keys.pop_front();
  // Only keys that are read count typedAhead down, so with typedAhead 2 the first two keys show as
  // waiting and the later ones never do.
  if (script.typedAhead > 0) --script.typedAhead;
  return key;
}

bool ScriptKeyWaiting(void* context) {
  auto& script = *static_cast<ScriptedConsole*>(context);
  return script.typedAhead > 0 && !script.keys.empty();
}

void ScriptPresent(void* context, const TextScreen& screen) {
  static_cast<ScriptedConsole*>(context)->frames.push_back(screen);
}

void ScriptBell(void* context) { ++static_cast<ScriptedConsole*>(context)->bells; }

void ScriptReplaceWord(void* context, std::string_view word, int right, std::string_view synonym) {
  static_cast<ScriptedConsole*>(context)->wordUses.push_back({true, std::string(word), right, std::string(synonym)});
}

void ScriptCopyWord(void* context, std::string_view word, std::string_view synonym) {
  static_cast<ScriptedConsole*>(context)->wordUses.push_back({false, std::string(word), 0, std::string(synonym)});
}

}  // namespace

Console MakeScriptedConsole(ScriptedConsole& script) {
  return Console{&script, ScriptReadKey, ScriptKeyWaiting, ScriptPresent, ScriptBell, ScriptReplaceWord, ScriptCopyWord};
}

void TypeKeys(ScriptedConsole& script, std::string_view terminalBytes) {
  for (const KeyEvent& key : DecodeKeys(terminalBytes)) script.keys.push_back(key);
}
