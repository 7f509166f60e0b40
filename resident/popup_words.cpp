#include "resident/popup_words.h"

#include <termios.h>

#include "resident/clipboard_copy.h"
#include "resident/relay.h"
#include "resident/word_replacement.h"
#include "screen/code_page.h"

void ReplaceWordAfterPopDown(void* context, std::string_view word, int right, std::string_view synonym) {
  Relay& relay = *static_cast<Relay*>(context);
  // The program is frozen until the pop-down: its modes and erase key are
  // those it will read the keys with.
  ProgramKeys keys;
  keys.applicationCursor = relay.output.tracker.modes.applicationCursor;
  keys.bracketedPaste = relay.output.tracker.modes.bracketedPaste;
  termios mode{};
  keys.erase = EraseKey(tcgetattr(relay.program.master, &mode) == 0 ? mode.c_cc[VERASE] : 0);
  relay.popup.view.replacement = ReplacementKeys(word, right, synonym, keys);
}

void CopyWordNow(void* context, std::string_view word, std::string_view synonym) {
  Relay& relay = *static_cast<Relay*>(context);
  std::string text = MatchedSynonym(word, synonym);
  if (!text.empty()) WriteTerminal(relay, ClipboardCopy(Cp437ToUtf8(text)));
}
