// The field editor works on its own cell buffer (cells 1..W plus one cell
// behind the field) and redraws the field into the grid after each change.
#include "screen/field_editor.h"

#include <algorithm>
#include <array>

#include "screen/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/scan_codes.h"

namespace {

constexpr std::uint8_t kBlank = ' ';
// The NumLock character of each keypad scan code, indexed by scan - 71: scan 79 gives '1'.
constexpr std::string_view kKeypadCharacters = "789-456+1230.";  // scan codes 71..83

// cells holds 258 entries, so width 255 plus the cell behind it (index 256) fit; index 0 is not
// used.
struct Field {
  std::array<std::uint8_t, 258> cells{};  // 1-based: cells[1..width], cells[width + 1]
  int width = 0;
  // P runs 1..width+1; width+1 lies past the last cell, where typing is refused.
  int position = 1;
  bool insert = false;
  std::uint8_t fill = '_';
  std::uint8_t attribute = 0x07;
  int row = 1, column = 1, page = 0;
};

// With fill '_', "ab__" has text only in cells 1 and 2.
bool IsText(const Field& f, int i) { return f.cells[i] != 0 && f.cells[i] != kBlank && f.cells[i] != f.fill; }

// The last cell holding text, or 0.
int LastTextCell(const Field& f) {
  for (int i = f.width; i >= 1; --i)
    if (IsText(f, i)) return i;
  return 0;
}

void Redraw(TextScreen& screen, const Field& f) {
  int count = 0;
  while (count < f.width && f.cells[count + 1] != 0) ++count;
  PrintAt(screen, std::string_view(reinterpret_cast<const char*>(&f.cells[1]), count), f.page, f.row, f.column,
          f.attribute);
}

void DeleteAt(TextScreen& screen, Field& f) {
  // Shifts the cells after P one left and fills the last cell: "abcd" with P = 2 and fill '_'
  // becomes "acd_".
  for (int i = f.position; i < f.width; ++i) f.cells[i] = f.cells[i + 1];
  f.cells[f.width] = f.fill;
  Redraw(screen, f);
}

// Ctrl+Left (direction -1) and Ctrl+Right (+1).
void WordMove(TextScreen& screen, Field& f, int direction) {
  int p = f.position;
  // Ctrl+Right on a fill cell stays put: no text lies to its right.
  if (direction > 0 && p <= f.width && f.cells[p] == f.fill) return;
  for (;;) {
    p += direction;
    if (p <= 1) {  // also from P = 1 leftwards: nothing lies before the field
      p = 1;
      break;
    }
    // The move stops at width, never width+1.
    if (p >= f.width) {
      p = f.width;
      break;
    }
    // A blank is a word boundary: going right P lands just after it, going left just before it.
    if (f.cells[p] == kBlank) {
      p = std::clamp(p + direction, 1, f.width);
      break;
    }
    if (f.cells[p] == f.fill) {
      // Two fill cells side by side: the one at p becomes a drawn blank and P lands after it;
      // after a single fill cell P stops on it.
      if (f.cells[p - 1] == f.fill) {
        f.cells[p] = kBlank;
        Redraw(screen, f);
        ++p;
      }
      break;
    }
  }
  f.position = p;
}

void PlaceCursor(TextScreen& screen, const Field& f, int overwriteShape, int insertShape) {
  // For 80 columns, column 78 with P = 4 gives offset 80, which is the next row, column 1.
  int offset = f.column - 1 + f.position - 1;
  SetCursor(screen, {.row = f.row + offset / kColumns, .column = offset % kColumns + 1});
  screen.cursorShape = static_cast<std::uint16_t>(f.insert ? insertShape : overwriteShape);
}

int ShiftSum(std::uint8_t flags) {
  // Left Shift with Ctrl sums to 5.
  return (flags & kRightShiftBit ? 1 : 0) + (flags & kLeftShiftBit ? 1 : 0) + (flags & kCtrlBit ? 4 : 0) +
         (flags & kAltBit ? 8 : 0);
}

// The PC keyboard reports keypad and extended keys in several ways; the
// editor cares only whether a key has a character.
KeyEvent Normalise(KeyEvent key) {
  int scan = key.scanCode;
  // A keypad key without its NumLock character is a cursor key, so it goes to EditingKey.
  if (scan >= 71 && scan <= 83 && key.character != static_cast<std::uint8_t>(kKeypadCharacters[scan - 71]))
    key.character = 0;
  // 115, 116 and 117 are Ctrl+Left, Ctrl+Right and Ctrl+End in the decoder's tables; 117 counts
  // only when it carries 224.
  if (scan == 115 || scan == 116 || (scan == 117 && key.character == 224)) key.character = 0;
  return key;
}

enum class Outcome { kGoOn, kFinish };

// Keys without a character.
Outcome EditingKey(Console& console, TextScreen& screen, Field& f, std::uint8_t scan, bool navigationEnds) {
  // Ins and Del are handled before navigationEnds is tested, so they edit even when navigation
  // finishes the edit.
  switch (scan) {
    case kScanIns: f.insert = !f.insert; return Outcome::kGoOn;
    case kScanDel:
      // At P = width+1 there is no cell under the cursor.
      if (f.position <= f.width) DeleteAt(screen, f);
      else FieldTone(console);
      return Outcome::kGoOn;
    default: break;
  }
  if (navigationEnds) return Outcome::kFinish;
  switch (scan) {
    case kScanHome: f.position = 1; break;
    case kScanLeft: f.position = std::max(1, f.position - 1); break;
    case kScanRight:
      if (f.position < f.width) {
        // Passing onto a fill cell turns it into a drawn blank, so the text grows by a visible
        // space.
        if (f.cells[f.position + 1] == f.fill) {
          f.cells[f.position + 1] = kBlank;
          Redraw(screen, f);
        }
        ++f.position;
      } else {
        FieldTone(console);
        // One tone at P = width, two at width+1.
        if (f.position > f.width) FieldTone(console);
      }
      break;
    case kScanEnd:
      if (int last = LastTextCell(f); last != 0) {
        // P goes after the last text cell, and that cell becomes a blank; with no text, nothing
        // changes.
        f.cells[last + 1] = kBlank;
        f.position = last + 1;
        Redraw(screen, f);
      }
      break;
    case kScanCtrlLeft: WordMove(screen, f, -1); break;
    case kScanCtrlRight: WordMove(screen, f, +1); break;
    case kScanCtrlEnd:
      // Everything from P to the last cell becomes fill.
      for (int i = f.position; i <= f.width; ++i) f.cells[i] = f.fill;
      Redraw(screen, f);
      break;
    // Every other key without a character finishes.
    default: return Outcome::kFinish;
  }
  return Outcome::kGoOn;
}

// Keys with a character.
Outcome CharacterKey(Console& console, TextScreen& screen, Field& f, std::uint8_t character, bool acceptControls) {
  if (character == 8) {
    // Backspace at P = 1 does nothing; otherwise it deletes the cell left of P.
    if (f.position > 1) {
      --f.position;
      DeleteAt(screen, f);
    }
    return Outcome::kGoOn;
  }
  // Enter and Esc are tested before the control filter, so they finish even when controls are
  // refused.
  if (character == 13 || character == 27) return Outcome::kFinish;
  if (character < 32 && !acceptControls) return Outcome::kGoOn;
  if (f.position > f.width) {
    FieldTone(console);
    return Outcome::kGoOn;
  }
  if (f.insert)
    for (int i = f.width - 1; i >= f.position; --i) f.cells[i + 1] = f.cells[i];
  f.cells[f.position++] = character;
  Redraw(screen, f);
  return Outcome::kGoOn;
}

}  // namespace

void EditField(Console& console, TextScreen& screen, const FieldRequest& request, FieldResult& result) {
  std::string_view initialText = request.initialText;
  Field f;
  // Only the low byte counts: width 256 gives the width error, 260 gives 4.
  f.width = request.width & 0xFF;
  if (f.width == 0) {
    result.cursorPosition = kFieldWidthError;
    return;
  }
  if (request.page < 0 || request.page > 3) {
    result.cursorPosition = kFieldPageError;
    return;
  }
  if (initialText.size() > static_cast<std::size_t>(f.width)) {
    result.cursorPosition = kFieldTextTooLong;
    return;
  }
  f.insert = InsertToggle();
  f.fill = static_cast<std::uint8_t>(request.fillCharacter);
  f.attribute = static_cast<std::uint8_t>(request.fieldAttribute);
  f.row = request.row, f.column = request.column, f.page = request.page;
  for (int i = 1; i <= f.width; ++i)
    f.cells[i] = i <= static_cast<int>(initialText.size()) ? static_cast<std::uint8_t>(initialText[i - 1]) : f.fill;
  // The cell behind the field starts as NUL, which stops Redraw.
  f.cells[f.width + 1] = 0;

  if (request.cursorPosition != 0) {
    f.position = std::clamp(request.cursorPosition, 1, f.width + 1);  // outside the field it would edit past it
  } else {
    f.position = 1;
    // With no P asked, "  ab" starts at P = 3.
    for (std::size_t i = 0; i < initialText.size(); ++i) {
      auto c = static_cast<std::uint8_t>(initialText[i]);
      if (c != kBlank && c != f.fill) {
        f.position = static_cast<int>(i) + 1;
        break;
      }
    }
  }

  KeyEvent key;
  int sum = 0;
  for (;;) {
    PlaceCursor(screen, f, request.overwriteCursorShape, request.insertCursorShape);
    console.present(console.context, screen);
    key = Normalise(ReadKey(console));
    // Hidden while the key is handled; PlaceCursor sets the shape again at the top of the next
    // round.
    screen.cursorShape = kHiddenCursor;
    sum = ShiftSum(key.shiftState);
    if (key.shiftState & kCtrlBit) {
      // With ctrlEndsEdit, any Ctrl key finishes before it acts; otherwise Ctrl+C and Ctrl with
      // scan 0 are refused.
      if (request.ctrlEndsEdit) break;
      if (key.scanCode == kScanC || key.scanCode == 0) {
        FieldTone(console);
        continue;
      }
    }
    Outcome outcome = key.character == 0
                          ? EditingKey(console, screen, f, key.scanCode, request.navigationEndsEdit)
                          : CharacterKey(console, screen, f, key.character, request.acceptControlCharacters);
    if (outcome == Outcome::kFinish) break;
  }

  // When text reaches the last cell, the NUL goes into the cell behind the field and the result
  // holds none.
  f.cells[LastTextCell(f) + 1] = 0;
  result.text.assign(static_cast<std::size_t>(f.width), '\0');
  for (int i = 1; i <= f.width; ++i) result.text[static_cast<std::size_t>(i - 1)] = static_cast<char>(f.cells[i]);
  // The result describes the key that finished, the Ctrl key included when ctrlEndsEdit broke out.
  result.cursorPosition = f.position;
  result.shiftState = sum;
  result.scanCode = key.scanCode;
  result.characterCode = key.character;
}

// With no NUL, find gives npos and the whole text is kept.
std::string EditedText(const FieldResult& result) { return result.text.substr(0, result.text.find('\0')); }
