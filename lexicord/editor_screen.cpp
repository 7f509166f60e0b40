// The editor's fixed screen: title, key help, the list of synonyms with its
// marker and counter, and the notices. Only cells are written here; the
// console shows them when the next key is awaited.
#include <algorithm>

#include "database/update.h"
#include "lexicord/editor.h"
#include "lexicord/messages.h"

namespace {

constexpr int kPage = 0;
constexpr int kBlankStyle = 0;  // a BoxStyle-0 frame is character 0, shown as a blank

// DrawBox with BoxStyle 0 and one attribute for frame and fill: the whole
// rectangle becomes blank.
void ClearRectangle(TextScreen& screen, int attribute, int top, int left, int bottom, int right) {
  DrawBox(screen, attribute, kBlankStyle, attribute, kPage, top, left, bottom, right);
}

std::string SlotBytes(const SynonymSlot& slot) { return std::string(slot.text.begin(), slot.text.end()); }

// Characters only, keeping each cell's attribute: how DOS standard output
// wrote at the cursor.
void WriteCharacters(TextScreen& screen, std::string_view text, int row, int column) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kColumns; ++i)
    At(screen, row, column + static_cast<int>(i)).character = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

std::string CounterText(int selectedSynonym, int synonymCount) {
  return "( " + PaddedNumber(selectedSynonym) + " of " + PaddedNumber(synonymCount) + " )";
}

int FirstListed(int selectedSynonym, int synonymCount) {
  int first = std::max(1, selectedSynonym - 4);
  int lines = std::min(kListLines, synonymCount);
  if (synonymCount - first < lines - 1) first = std::max(1, synonymCount - lines + 1);
  return first;
}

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

void ClearList(Editor& editor) {
  ClearRectangle(editor.screen, editor.windowAttribute, kListTop, kListLeft, kListBottom, kListRight);
}

void DrawList(Editor& editor) {
  const LookupState& lookup = editor.program.lookup;
  const int count = lookup.synonymCount;
  if (editor.selectedSynonym == 0) editor.selectedSynonym = 1;
  const int first = FirstListed(editor.selectedSynonym, count);
  const int lines = std::min(kListLines, count);

  PrintAt(editor.screen, SlotText(lookup.list[0]) + ":", kPage, kHeadRow, kHeadColumn, editor.statusAttribute);
  ClearRectangle(editor.screen, editor.windowAttribute, kFirstLineRow, kMarkerColumn, kListBottom, kMarkerColumn);
  for (int i = first; i < first + lines; ++i)
    PrintAt(editor.screen, ToLower(SlotBytes(lookup.list[i])), kPage, kFirstLineRow + (i - first), kLineColumn,
            editor.statusAttribute);
  PrintAt(editor.screen, std::string(1, static_cast<char>(kMarker)), kPage,
          kFirstLineRow + (editor.selectedSynonym - first), kMarkerColumn, editor.statusAttribute);

  std::string counter = CounterText(editor.selectedSynonym, count);
  const int length = static_cast<int>(counter.size());
  if (length < editor.counterLength) counter.append(static_cast<std::size_t>(editor.counterLength - length), ' ');
  PrintAt(editor.screen, counter, kPage, kCounterRow, kCounterColumn, editor.windowAttribute);
  editor.counterLength = length;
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
