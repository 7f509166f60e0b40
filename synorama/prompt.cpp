// The word entry prompt: a 15-character field with its own small editor.
// InsertMode belongs to the program, so it carries over from one prompt
// and one pop-up to the next.
#include <string>

#include "screen/keyboard.h"
#include "screen/scan_codes.h"
#include "synorama/messages.h"
#include "synorama/popup_flow.h"

namespace {

// The field starts at row 14, column 38 and holds at most 15 characters. The cursor's column is
// kFieldColumn + position - 1, so position 16 is the cell just right of the field.
constexpr int kFieldRow = 14, kFieldColumn = 38, kFieldLength = 15;
constexpr int kLabelRow = 12, kLabelColumn = 20;

}  // namespace

PopupStep WordEntryPrompt(Popup& popup) {
  TextScreen& screen = popup.screen;
  const ConfigRecord& config = popup.program.config;
  DrawPopupWindow(popup);
  DrawWindowTitle(popup);
  UseColors(popup, config.keyHelpColors);
  PrintAt(screen, kEnterWord, kLabelRow, kLabelColumn);
  UseColors(popup, config.windowColors);
  SetCursor(screen, {.row = kFieldRow, .column = kFieldColumn});
  CursorOn(screen);

  std::string text;
  int position = 1;  // 1..16: on a character, or just behind the text
  for (;;) {
    // The field is redrawn after every key, padded with underscores to 15 cells, so a deleted
    // character leaves no trace: "CAT" shows as CAT followed by 12 underscores.
    PrintAt(screen, text + std::string(kFieldLength - text.size(), '_'), kFieldRow, kFieldColumn);
    SetCursor(screen, {.row = kFieldRow, .column = kFieldColumn + position - 1});
    KeyCode key = NextKeyCode(popup);
    const int length = static_cast<int>(text.size());
    switch (key) {
      case kCodeLeft:
        if (position > 1) --position;
        break;
      case kCodeRight:
        if (position <= length) ++position;
        break;
      case kCodeHome:
        position = 1;
        break;
      case kCodeEnd:
        // End goes behind the text but never past the field's last cell: with 4 characters it
        // gives 5, with 15 it gives 15, which is on the last character.
        position = length + 1 > kFieldLength ? kFieldLength : length + 1;
        break;
      case kCodeIns:
        popup.program.insertMode = !popup.program.insertMode;
        break;
      case kCodeDel:
        if (position <= length) text.erase(static_cast<std::size_t>(position - 1), 1);
        break;
      case kCodeBackspace:
        if (position > 1) {
          // Removes the character left of the cursor, at index position - 2, and the cursor moves
          // back onto that place.
          text.erase(static_cast<std::size_t>(position - 2), 1);
          --position;
        }
        break;
      case kCodeEsc:
        PrintAt(screen, std::string(kFieldLength, ' '), kFieldRow, kFieldColumn);
        text.clear();
        position = 1;
        SetCursor(screen, {.row = kFieldRow, .column = kFieldColumn});
        break;
      case kCodeEnter: {
        // The trimmed text is cut at its first underscore, so "RUN_X" looks up RUN. When nothing
        // is left, the pop-up ends without a lookup, with the host's cursor already put back.
        std::string_view typed = TrimText(text);
        CursorOff(screen);
        SetCursor(screen, {.row = popup.savedRow, .column = popup.savedColumn});
        popup.searchWord = ToUpper(typed.substr(0, typed.find('_')));
        if (popup.searchWord.empty()) return PopupStep::kEnd;
        DrawPopupWindow(popup);
        return PopupStep::kLookup;
      }
      default: {
        // Every other key is typed as the low byte of its KeyCode: Up types 184.
        if (length == kFieldLength) {
          // Once the field is full, a typed key only beeps, in overwrite mode too.
          Beep(popup.console);
          break;
        }
        char typed = static_cast<char>(key & 0xFF);
        std::size_t at = static_cast<std::size_t>(position - 1);
        // Behind the text, a key always appends. On a character, it inserts or overwrites
        // according to the program's insertMode.
        if (popup.program.insertMode || position > length)
          text.insert(at, 1, typed);
        else
          text[at] = typed;
        ++position;
        break;
      }
    }
  }
}
