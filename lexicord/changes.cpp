#include "lexicord/changes.h"

bool OnDeletableWord(const Editor& editor) {
  const LookupState& lookup = editor.program.lookup;
  return lookup.hasWord && lookup.currentPosition > 2 && lookup.currentPosition < lookup.sortCount - 1;
}

void AddWord(Editor& editor, const std::string&, bool) { RedrawList(editor); }
void DeleteMarkedSynonym(Editor& editor) { RedrawList(editor); }
void DeleteHeadEntry(Editor& editor) { RedrawList(editor); }
void StoreOrder(Editor&) {}
void ReloadHead(Editor& editor) { RedrawList(editor); }
