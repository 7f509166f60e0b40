// One activation, from the saved cursor to the given-back screen.
#include "synorama/popup.h"

#include "screen/keyboard.h"
#include "synorama/messages.h"
#include "synorama/popup_flow.h"

namespace {

// The WordAlphabet, met in either case (the search word is its upper case).
bool IsWordCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '\''; }

long SaveRowOffset(int row) { return ScreenOffset(row, kSaveLeft); }

void SaveScreenArea(const TextScreen& screen, std::uint8_t* buffer) {
  for (int row = kSaveTop; row <= kSaveBottom; ++row)
    CopyFromScreen(screen, SaveRowOffset(row), buffer + (row - kSaveTop) * kSaveRowBytes, kSaveRowBytes);
}

void RestoreScreenArea(TextScreen& screen, const std::uint8_t* buffer) {
  for (int row = kSaveTop; row <= kSaveBottom; ++row)
    CopyToScreen(screen, SaveRowOffset(row), buffer + (row - kSaveTop) * kSaveRowBytes, kSaveRowBytes);
}

// The ending every way out of the pop-up goes through.
void EndPopup(Popup& popup) {
  CloseDatabase(popup.program.database);
  SetCursorShape(popup.screen, popup.savedCursorShape >> 8, popup.savedCursorShape & 0xFF);
  CursorOn(popup.screen);
  RestoreScreenArea(popup.screen, popup.program.screenSaveBuffer.get());
  SetCursor(popup.screen, {.row = popup.savedRow, .column = popup.savedColumn});
}

}  // namespace

WordPlace WordPlaceAtCursor(std::string_view screenLine, int column) {
  const int length = static_cast<int>(screenLine.size());
  auto wordAt = [&](int p) { return p >= 1 && p <= length && IsWordCharacter(screenLine[static_cast<std::size_t>(p - 1)]); };
  if (column < 1) return {};  // a cursor off the screen stands on no word
  // The character under the cursor is not looked at here, so a cursor
  // just behind a word (where typing leaves it) still finds that word.
  int p = column - 1;
  if (p > length) p = length + 1;  // a cursor past the row's end finds nothing to its left
  while (p >= 1 && wordAt(p)) --p;
  WordPlace place{p + 1, 0};
  while (wordAt(place.column + place.length)) ++place.length;
  return place.length == 0 ? WordPlace{} : place;
}

std::string WordAtCursor(std::string_view screenLine, int column) {
  WordPlace place = WordPlaceAtCursor(screenLine, column);
  return ToUpper(std::string(screenLine.substr(static_cast<std::size_t>(place.column > 0 ? place.column - 1 : 0),
                                               static_cast<std::size_t>(place.length))));
}

void PopupEntry(Synorama& program, TextScreen& screen, Console& console, std::string_view cursorLine) {
  // Without the buffer nothing could be given back: no pop-up at all.
  if (!program.screenSaveBuffer) return;
  Popup popup{.program = program,
              .screen = screen,
              .console = console,
              .colorMode = true,
              .windowAttribute = 0x07,
              .savedCursorShape = screen.cursorShape,
              .savedRow = 0,
              .savedColumn = 0,
              .searchWord = {},
              .openedOn = {},
              .openedOnRight = 0};
  CursorOff(screen);
  // A terminal has no equipment word: colour unless the user said /NC.
  popup.colorMode = !program.noColor;
  popup.savedRow = CursorRow(screen);
  popup.savedColumn = CursorColumn(screen);
  std::string screenLine;
  if (cursorLine.empty()) {
    screenLine.assign(kColumns, ' ');
    ReadScreenText(screen, screenLine, 0, popup.savedRow, 1, kColumns);
  } else {
    screenLine = std::string(cursorLine);
  }
  SaveScreenArea(screen, program.screenSaveBuffer.get());
  const std::uint8_t interruptedColor = screen.currentColor;
  screen.currentColor = program.currentColor;

  OpenDatabase(program.database, program.dataDirectory);
  program.lookup.program = Program::Synorama;
  program.lookup.sortCount = ReadSortCount(program.database);
  WordPlace place = WordPlaceAtCursor(screenLine, popup.savedColumn);
  if (place.length > 0) {
    popup.openedOn = screenLine.substr(static_cast<std::size_t>(place.column - 1), static_cast<std::size_t>(place.length));
    popup.openedOnRight = place.column + place.length - popup.savedColumn;
  }
  popup.searchWord = ToUpper(popup.openedOn);
  const ColorPair& window = popup.colorMode ? program.config.windowColors : program.config.monoColors;
  popup.windowAttribute = static_cast<std::uint8_t>(ColorAttribute(window.foreground, window.background));
  DrawPopupWindow(popup);

  PopupStep step = popup.searchWord.empty() ? PopupStep::kPrompt : PopupStep::kLookup;
  while (step != PopupStep::kEnd) step = step == PopupStep::kPrompt ? WordEntryPrompt(popup) : LookupFlow(popup);

  program.currentColor = screen.currentColor;
  screen.currentColor = interruptedColor;
  EndPopup(popup);
}

void DrawPopupWindow(Popup& popup) {
  DrawBox(popup.screen, popup.windowAttribute, 1, popup.windowAttribute, 0, kWindowTop, kWindowLeft, kWindowBottom,
          kWindowRight);
}

void UseColors(Popup& popup, const ColorPair& pair) {
  if (popup.colorMode) SetColor(popup.screen, pair.foreground, pair.background);
}

void DrawWindowTitle(Popup& popup) {
  UseColors(popup, popup.program.config.titleColors);
  std::string title = "   " + std::string(kProgramName) + "v" + std::string(kVersion) + "    ";
  PrintAt(popup.screen, title, 7, 45);
}

KeyCode NextKeyCode(Popup& popup) {
  KeyCode code = 0;
  while (code == 0) code = ReadKeyCode(popup.console, popup.screen);
  return code;
}
