// The results window: the lookup with its "Searching......" line, the
// NotFoundBox, the synonym list with its marker and counter, and the keys
// that scroll, page, go back, look a synonym up or ask for another word.
#include <algorithm>
#include <string>

#include "screen/scan_codes.h"
#include "synorama/messages.h"
#include "synorama/popup_flow.h"

namespace {

constexpr int kKeyHelpColumn = 48;
constexpr int kSearchRow = 8, kSearchColumn = 14;
constexpr int kListTop = 8, kListBottom = 19, kListLeft = 13, kListRight = 44;
constexpr int kMarkerColumn = 13, kMarkerBottom = 20;
constexpr int kFirstLineRow = 11, kLineColumn = 15;
constexpr int kCounterRow = 21;
constexpr int kNotFoundColumn = 16;
// The NotFoundBox shows the search word within the SaveArea: columns 14 to 69.
constexpr std::size_t kShownSearchWord = 56;
constexpr char kMarker = '\xAF';  // »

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

// Display steps 1 and 2: the list area blanked, the empty word line.
void ClearListArea(Popup& popup) {
  DrawBox(popup.screen, popup.windowAttribute, 0, popup.windowAttribute, 0, kListTop, kListLeft, kListBottom,
          kListRight);
  PrintAt(popup.screen, kEmptyField, kSearchRow, kSearchColumn);
}

void DrawList(Popup& popup) {
  Synorama& program = popup.program;
  const int count = program.lookup.synonymCount;
  int top = std::max(program.selectedSynonym - 4, 1);
  int lines = std::min(program.listHeight, count);
  if (count - top < lines - 1) top = std::max(count - lines + 1, 1);
  // The window attribute rather than WindowColors', so a monochrome window stays grey on black.
  DrawBox(popup.screen, 0, 0, popup.windowAttribute, 0, kListTop, kMarkerColumn, kMarkerBottom, kMarkerColumn);
  for (int i = top; i <= top + lines - 1; ++i) {
    const auto& text = program.lookup.list[static_cast<std::size_t>(i)].text;
    PrintAt(popup.screen, std::string(text.begin(), text.end()), kFirstLineRow + i - top, kLineColumn);
  }
  if (program.selectedSynonym == 0) program.selectedSynonym = 1;
  PrintAt(popup.screen, std::string(1, kMarker), kFirstLineRow + program.selectedSynonym - top, kMarkerColumn);
  PrintAt(popup.screen, "(", kCounterRow, 17);
  PrintAt(popup.screen, PaddedNumber(program.selectedSynonym), kCounterRow, 18);
  PrintAt(popup.screen, " of ", kCounterRow, 20);
  PrintAt(popup.screen, PaddedNumber(count), kCounterRow, 24);
  PrintAt(popup.screen, ")", kCounterRow, 26);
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

// The display step: false when the NotFoundBox leaves the results.
bool ShowResult(Popup& popup, PopupStep& next) {
  Synorama& program = popup.program;
  ClearListArea(popup);
  if (!program.foundFlag && !NotFoundBox(popup, next)) return false;
  PrintAt(popup.screen, SlotText(program.lookup.list[0]), kSearchRow, kSearchColumn);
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
        if (--program.selectedSynonym < 1) program.selectedSynonym = count <= program.listHeight ? count : 1;
        DrawList(popup);
        break;
      case kCodeDown:
      case '2':
      case 'N':
        if (++program.selectedSynonym > count) program.selectedSynonym = count <= program.listHeight ? 1 : count;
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
