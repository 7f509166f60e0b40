// The results window: the lookup with its "Searching......" line, the
// NotFoundBox, the synonym list with its marker and counter, and the keys
// that scroll, page, go back, look a synonym up or ask for another word.
#include <algorithm>
#include <string>

#include "common/synonym_window.h"
#include "screen/scan_codes.h"
#include "synorama/messages.h"
#include "synorama/popup_flow.h"

namespace {

constexpr int kKeyHelpColumn = 48;
constexpr int kSearchRow = 8, kSearchColumn = 14;
constexpr int kNotFoundColumn = 16;
// The NotFoundBox shows the search word within the SaveArea: columns 14 to 69.
constexpr std::size_t kShownSearchWord = 56;

// The head word stands on the search line, and the counter on the window's
// bottom frame line; the synonyms show as stored. The height is the
// program's ListHeight.
constexpr SynonymWindow kResultsList{
    .top = 8, .left = 13, .bottom = 19, .right = 44,
    .headRow = kSearchRow, .headColumn = kSearchColumn, .headSuffix = "",
    .firstRow = 11, .height = kStartListHeight, .markerTop = 8, .markerBottom = 20,
    .counterRow = 21, .counterColumn = 17, .counterMargin = "", .lowerCase = false,
};

SynonymWindow ResultsList(const Synorama& program) {
  SynonymWindow list = kResultsList;
  list.height = program.listHeight;
  return list;
}

enum class Results { kShow, kStay };

void DrawKeyHelp(Popup& popup) {
  UseColors(popup, popup.program.config.keyHelpColors);
  PrintAt(popup.screen, kKeyHelpScroll, 12, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpFind, 13, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpBack, 14, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpAlternate, 15, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpReplace, 16, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpCopy, 17, kKeyHelpColumn);
  PrintAt(popup.screen, kKeyHelpQuit, 18, kKeyHelpColumn);
}

// Before a list is shown: the list area blanked, the word line emptied.
void ClearListArea(Popup& popup) {
  ClearSynonymWindow(popup.screen, ResultsList(popup.program), popup.windowAttribute);
  PrintAt(popup.screen, kEmptyField, kSearchRow, kSearchColumn);
}

// The head word, the list, the marker and the counter in the CurrentColor;
// the marker column blanked in the window attribute rather than
// WindowColors', so a monochrome window stays grey on black.
void DrawList(Popup& popup) {
  Synorama& program = popup.program;
  const int current = popup.screen.currentColor;
  const SynonymColors colors{.text = current, .window = popup.windowAttribute, .counter = current};
  DrawSynonymList(popup.screen, ResultsList(program), colors, program.lookup, program.selectedSynonym,
                  popup.counterCells);
}

// The NotFoundBox: false when the user leaves it for the prompt or the
// ending (`next` says which); true when the result is to be shown after all.
bool NotFoundBox(Popup& popup, PopupStep& next) {
  PrintAt(popup.screen, popup.searchWord.substr(0, kShownSearchWord), kSearchRow, kSearchColumn);
  for (std::size_t i = 0; i < std::size(kNotFoundLines); ++i)
    PrintAt(popup.screen, kNotFoundLines[i], kNotFoundRows[i], kNotFoundColumn);
  switch (NextKeyCode(popup)) {  // letters are not folded here
    case 'F':
    case 'f':
      next = PopupStep::kPrompt;
      return false;
    case kCodeEsc:
    case 'q':
    case 'Q':
      next = PopupStep::kEnd;
      return false;
    default: {
      // Continue anyway: show the word the search ended on.
      Synorama& program = popup.program;
      ClearListArea(popup);
      program.foundFlag = true;
      LoadEntry(program.database, program.lookup);
      LoadSynonyms(program.database, program.lookup);
      return true;
    }
  }
}

// Shows the lookup's result: false when the NotFoundBox leaves the results.
bool ShowResult(Popup& popup, PopupStep& next) {
  Synorama& program = popup.program;
  ClearListArea(popup);
  if (!program.foundFlag && !NotFoundBox(popup, next)) return false;
  DrawList(popup);
  return true;
}

}  // namespace

PopupStep LookupFlow(Popup& popup) {
  Synorama& program = popup.program;
  LookupState& lookup = program.lookup;
  Database& database = program.database;
  if (popup.searchWord.empty()) return PopupStep::kPrompt;
  DrawWindowTitle(popup);
  DrawKeyHelp(popup);
  UseColors(popup, program.config.statusColors);
  PrintAt(popup.screen, kSearching, kSearchRow, kSearchColumn);
  program.selectedSynonym = 1;
  FindWord(database, lookup, popup.searchWord);
  program.foundFlag = FoundTest(lookup, popup.searchWord);
  if (program.foundFlag) LoadSynonyms(database, lookup);

  PopupStep next = PopupStep::kEnd;
  if (!ShowResult(popup, next)) return next;
  for (;;) {
    KeyCode key = NextKeyCode(popup);
    if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 32);
    const int count = lookup.synonymCount;
    Results after = Results::kStay;
    switch (key) {
      case kCodeUp:
      case '8':
      case 'U':
        program.selectedSynonym = MarkAbove(ResultsList(program), program.selectedSynonym, count);
        DrawList(popup);
        break;
      case kCodeDown:
      case '2':
      case 'N':
        program.selectedSynonym = MarkBelow(ResultsList(program), program.selectedSynonym, count);
        DrawList(popup);
        break;
      case kCodeHome:
      case '7':
        program.selectedSynonym = 1;
        DrawList(popup);
        break;
      case kCodeEnd:
      case '1':
        program.selectedSynonym = count;
        DrawList(popup);
        break;
      case kCodePgUp:
      case '9':
        PreviousWord(database, lookup);
        after = Results::kShow;
        break;
      case kCodePgDn:
      case '3':
        NextWord(database, lookup);
        after = Results::kShow;
        break;
      case 'B':
        // A BackTrackPosition outside the file (4128 in a small one) goes nowhere.
        if (BackTrack(database, lookup)) after = Results::kShow;
        break;
      case kCodeEnter: {
        if (count == 0) break;  // no synonym to look up
        int selected = std::clamp(program.selectedSynonym, 1, count);
        lookup.backTrackPosition = lookup.currentPosition;
        const auto& text = lookup.list[static_cast<std::size_t>(selected)].text;
        popup.searchWord = ToUpper(std::string(text.begin(), text.end()));
        return PopupStep::kLookup;
      }
      case 'R':
      case 'C': {
        if (count == 0) break;  // no synonym to put anywhere
        const auto& text = lookup.list[static_cast<std::size_t>(std::clamp(program.selectedSynonym, 1, count))].text;
        const std::string synonym(text.begin(), text.end());
        Console& console = popup.console;
        if (key == 'C') {
          if (console.copyWord) console.copyWord(console.context, popup.openedOn, synonym);
          break;
        }
        if (console.replaceWord) console.replaceWord(console.context, popup.openedOn, popup.openedOnRight, synonym);
        return PopupStep::kEnd;
      }
      case 'F':
      case 'A':
        return PopupStep::kPrompt;
      case kCodeEsc:
      case 'Q':
        return PopupStep::kEnd;
      default:
        break;
    }
    if (after == Results::kShow) {
      program.selectedSynonym = 1;
      if (!ShowResult(popup, next)) return next;
    }
  }
}
