// The editor's fixed screen: title, key help, the list of synonyms with its
// marker and counter, and the notices. Only cells are written here; the
// console shows them when the next key is awaited.
#include "database/update.h"
#include "lexicord/editor.h"
#include "lexicord/messages.h"

namespace {

constexpr int kPage = 0;

// Characters only, keeping each cell's attribute: how DOS standard output
// wrote at the cursor.
void WriteCharacters(TextScreen& screen, std::string_view text, int row, int column) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kColumns; ++i)
    At(screen, row, column + static_cast<int>(i)).character = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

void MakeAttributes(Editor& editor) {
  const Lexicord& p = editor.program;
  editor.titleAttribute = ColorAttribute(p.titleColors.foreground, p.titleColors.background);
  editor.windowAttribute = ColorAttribute(p.windowColors.foreground, p.windowColors.background);
  editor.keyHelpAttribute = ColorAttribute(p.keyHelpColors.foreground, p.keyHelpColors.background);
  editor.statusAttribute = ColorAttribute(p.statusColors.foreground, p.statusColors.background);
}

void DrawTitle(Editor& editor) {
  PrintAt(editor.screen, kTitle, kPage, kTitleRow, kTitleColumn, editor.titleAttribute);
  if (!editor.wordShown) return;
  for (std::size_t i = 0; i < kEditorHelpPanel.size(); ++i)
    PrintAt(editor.screen, kEditorHelpPanel[i], kPage, kHelpTop + static_cast<int>(i), kHelpColumn,
            editor.keyHelpAttribute);
}

void ClearList(Editor& editor) { ClearSynonymWindow(editor.screen, kEditorList, editor.windowAttribute); }

void DrawList(Editor& editor) {
  const SynonymColors colors{
      .text = editor.statusAttribute, .window = editor.windowAttribute, .counter = editor.windowAttribute};
  DrawSynonymList(editor.screen, kEditorList, colors, editor.program.lookup, editor.selectedSynonym,
                  editor.counterLength);
}

void RedrawList(Editor& editor) {
  ClearList(editor);
  DrawList(editor);
}

void ClearDialogArea(Editor& editor, int attribute) {
  ClearRectangle(editor.screen, attribute, kDialogTop, kListLeft, kDialogBottom, kListRight);
  editor.counterLength = 0;
}

void ShowSearching(Editor& editor) {
  PrintAt(editor.screen, kSearching, kPage, kHeadRow, kHeadColumn, editor.statusAttribute);
}

void ShowMovingNotice(Editor& editor, bool on) {
  WriteCharacters(editor.screen, on ? kMovingSynonyms : std::string_view("                     "), 1, 1);
  SetCursor(editor.screen, {.row = 1, .column = 1});
}
