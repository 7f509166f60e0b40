// The editor's side of every change to the database: run the operation,
// then show the list as the files now hold it, or, when the files did not
// take the change, a notice until a key is pressed and then the list
// reloaded from the files. Nothing is shown as done that is not on disk.
#pragma once

#include <string>

#include "lexicord/editor.h"

// A head word that Del may delete: a word is loaded and it is not one of
// the four reserved records at either end of the SortOrder file.
bool OnDeletableWord(const Editor& editor);

// A (newWord false) or Ins (newWord true) with a word that is not listed.
void AddWord(Editor& editor, const std::string& word, bool newWord);
// D: the marked synonym leaves the head's entry; an empty list does nothing.
void DeleteMarkedSynonym(Editor& editor);
// Del answered Y: the head is marked deleted and the next word is shown.
void DeleteHeadEntry(Editor& editor);
// Enter in the moving mode: the order shown is written.
void StoreOrder(Editor& editor);

// The head word again from the files, found by its text (the head shown
// now, or `head`), the marker kept where it can be; the list redrawn.
void ReloadHead(Editor& editor);
void ReloadHead(Editor& editor, const std::string& head);
