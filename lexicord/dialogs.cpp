// The four dialogs, all drawn over the left part of the screen: Find, Add
// a Synonym, Add a New Word and the Delete Entry question. The title and
// key help in columns 56 to 80 are left standing.
#include "lexicord/changes.h"
#include "lexicord/editor.h"
#include "screen/field_editor.h"
#include "screen/keyboard.h"
#include "lexicord/messages.h"

namespace {

constexpr int kPage = 0;

void OpenWordDialog(Editor& editor, std::string_view label) {
  ClearDialogArea(editor, editor.windowAttribute);
  PrintAt(editor.screen, label, kPage, kLabelRow, kLabelColumn, editor.keyHelpAttribute);
  PrintAt(editor.screen, std::string(kFieldWidth, static_cast<char>(kFieldFill)), kPage, kFieldRow, kFieldColumn,
          editor.windowAttribute);
}

// A word equal to one of the listed synonyms (trimmed, upper case) would
// only list it twice.
bool IsListed(const LookupState& lookup, const std::string& word) {
  for (int i = 1; i <= lookup.synonymCount; ++i)
    if (ToUpper(SlotText(lookup.list[i])) == word) return true;
  return false;
}

}  // namespace

std::string ReadDialogWord(Editor& editor) {
  const Lexicord& program = editor.program;
  FieldResult result;
  EditField(editor.console, editor.screen,
            {.fieldAttribute = editor.windowAttribute, .overwriteCursorShape = program.normalCursorShape,
             .insertCursorShape = program.insertCursorShape, .fillCharacter = kFieldFill, .row = kFieldRow,
             .column = kFieldColumn, .width = kFieldWidth},
            result);
  // Which key ended the edit does not matter: Esc takes the text as Enter does.
  std::string word = ToUpper(EditedText(result));
  if (word.find_first_not_of(std::string(" ") + static_cast<char>(kFieldFill)) == std::string::npos) return {};
  return word;
}

bool FindPrompt(Editor& editor) {
  OpenWordDialog(editor, kFindLabel);
  std::string word = ReadDialogWord(editor);
  if (word.empty()) return false;
  editor.selectedSynonym = 1;
  ClearDialogArea(editor, editor.windowAttribute);
  ShowSearching(editor);
  // Not found shows the nearest word below: the editor has no not-found message.
  FindWord(editor.program.database, editor.program.lookup, word);
  LoadSynonyms(editor.program.database, editor.program.lookup);
  RedrawList(editor);
  editor.wordShown = true;
  DrawTitle(editor);
  return true;
}

void AddDialog(Editor& editor, bool newWord) {
  OpenWordDialog(editor, newWord ? kAddNewWordLabel : kAddSynonymLabel);
  std::string word = ReadDialogWord(editor);
  ClearDialogArea(editor, editor.windowAttribute);
  if (IsListed(editor.program.lookup, word)) word.clear();
  if (word.empty()) {
    RedrawList(editor);
    return;
  }
  AddWord(editor, word, newWord);
}

void DeleteEntryDialog(Editor& editor) {
  // The reserved records must stay live, and with no word there is nothing
  // to delete: both act as the answer N.
  if (!OnDeletableWord(editor)) {
    RedrawList(editor);
    DrawTitle(editor);
    return;
  }
  ClearDialogArea(editor, editor.keyHelpAttribute);
  std::string question = std::string(kDeletePrefix) + SlotText(editor.program.lookup.list[0]) + std::string(kDeleteSuffix);
  PrintAt(editor.screen, question, kPage, kLabelRow, kLabelColumn, editor.statusAttribute);
  KeyCode key = 0;
  while (key == 0) key = ReadKeyCode(editor.console, editor.screen);
  if (key == 'Y' || key == 'y') {
    DeleteHeadEntry(editor);
    return;
  }
  RedrawList(editor);
  DrawTitle(editor);
}
