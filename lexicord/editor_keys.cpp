// The editor's start, its key loop on scan codes, the moving mode and its
// end. Keys are read with the cursor off the screen (row 0, column 0).
#include <array>
#include <cstdint>
#include <utility>

#include "lexicord/changes.h"
#include "lexicord/editor.h"
#include "screen/keyboard.h"
#include "screen/scan_codes.h"

namespace {

struct KeyBinding {
  std::uint8_t scanCode;
  EditorAction action;
};

// Letters act alike in either case and with any shift key; the digits of
// the main keyboard act by their own scan codes, apart from the keypad.
constexpr std::array kEditorKeys{
    KeyBinding{33, EditorAction::kFind},           // F
    KeyBinding{30, EditorAction::kAddSynonym},     // A
    KeyBinding{82, EditorAction::kAddNewWord},     // Ins
    KeyBinding{83, EditorAction::kDeleteEntry},    // Del
    KeyBinding{32, EditorAction::kDeleteSynonym},  // D
    KeyBinding{28, EditorAction::kLookUpMarked},   // Enter
    KeyBinding{78, EditorAction::kLookUpMarked},   // keypad +
    KeyBinding{22, EditorAction::kMarkAbove},      // U
    KeyBinding{72, EditorAction::kMarkAbove},      // Up
    KeyBinding{9, EditorAction::kMarkAbove},       // 8
    KeyBinding{49, EditorAction::kMarkBelow},      // N
    KeyBinding{80, EditorAction::kMarkBelow},      // Down
    KeyBinding{3, EditorAction::kMarkBelow},       // 2
    KeyBinding{48, EditorAction::kBackTrack},      // B
    KeyBinding{73, EditorAction::kPreviousWord},   // PgUp
    KeyBinding{10, EditorAction::kPreviousWord},   // 9
    KeyBinding{81, EditorAction::kNextWord},       // PgDn
    KeyBinding{4, EditorAction::kNextWord},        // 3
    KeyBinding{71, EditorAction::kMarkFirst},      // Home
    KeyBinding{8, EditorAction::kMarkFirst},       // 7
    KeyBinding{79, EditorAction::kMarkLast},       // End
    KeyBinding{2, EditorAction::kMarkLast},        // 1
    KeyBinding{1, EditorAction::kQuit},            // Esc
    KeyBinding{16, EditorAction::kQuit},           // Q
    KeyBinding{50, EditorAction::kMovingMode},     // M
};

KeyEvent WaitEditorKey(Editor& editor) {
  return WaitKey(editor.console, editor.screen, editor.program.normalCursorShape, 0, 0);
}

void MarkSynonymAbove(Editor& editor) {
  editor.selectedSynonym = MarkAbove(kEditorList, editor.selectedSynonym, editor.program.lookup.synonymCount);
  DrawList(editor);
}

void MarkSynonymBelow(Editor& editor) {
  editor.selectedSynonym = MarkBelow(kEditorList, editor.selectedSynonym, editor.program.lookup.synonymCount);
  DrawList(editor);
}

void MarkFirst(Editor& editor) {
  if (editor.selectedSynonym >= kEditorList.height) ClearList(editor);
  editor.selectedSynonym = 1;
  DrawList(editor);
}

void MarkLast(Editor& editor) {
  editor.selectedSynonym = editor.program.lookup.synonymCount;
  if (editor.selectedSynonym >= kEditorList.height) ClearList(editor);
  DrawList(editor);
}

// The search word for the marked synonym: its 27-character slot text,
// blanks included, which sorts right after its own word. A word longer than
// the slot is searched by its whole stored text, or the search would end on
// the word before it.
std::string MarkedSearchWord(Editor& editor) {
  LookupState& lookup = editor.program.lookup;
  const SynonymSlot& slot = lookup.list[editor.selectedSynonym];
  std::string text(slot.text.begin(), slot.text.end());
  if (text.back() == ' ') return text;
  IndexRecord record;
  if (!ReadIndexRecord(editor.program.database, slot.wordNumber, record)) return text;
  std::string whole(record.wordLength, '\0');
  if (ReadAt(editor.program.database.entryFile, record.dataPosition, whole.data(), whole.size()) != whole.size())
    return text;
  return whole;
}

void LookUpMarked(Editor& editor) {
  LookupState& lookup = editor.program.lookup;
  // An empty list has no marked synonym: the slot would be stale or blank.
  if (lookup.synonymCount == 0) return;
  if (editor.selectedSynonym < 1) editor.selectedSynonym = 1;
  lookup.backTrackPosition = lookup.currentPosition;
  std::string searchWord = MarkedSearchWord(editor);
  ShowSearching(editor);
  FindWord(editor.program.database, lookup, searchWord);
  editor.selectedSynonym = 1;
  LoadSynonyms(editor.program.database, lookup);
  RedrawList(editor);
}

void Page(Editor& editor, EditorAction action) {
  Database& database = editor.program.database;
  LookupState& lookup = editor.program.lookup;
  if (action == EditorAction::kBackTrack) {
    // Before any paging or lookup there is no place to go back to.
    if (!BackTrack(database, lookup)) return;
  } else if (action == EditorAction::kPreviousWord) {
    PreviousWord(database, lookup);
  } else {
    NextWord(database, lookup);
  }
  editor.selectedSynonym = 1;
  RedrawList(editor);
}

// Ends the editor: files closed, screen cleared, the cursor given the shape
// of the display and shown.
void EndEditor(Editor& editor) {
  CloseDatabase(editor.program.database);
  ClearScreen(editor.screen);
  if (editor.program.colorDisplay)
    SetCursorShape(editor.screen, 6, 7);
  else
    SetCursorShape(editor.screen, 12, 13);
  CursorOn(editor.screen);
  editor.console.present(editor.console.context, editor.screen);
}

}  // namespace

EditorAction ActionOfScanCode(int scanCode) {
  for (const KeyBinding& binding : kEditorKeys)
    if (binding.scanCode == scanCode) return binding.action;
  return EditorAction::kNone;
}

void RunMovingMode(Editor& editor) {
  LookupState& lookup = editor.program.lookup;
  ShowMovingNotice(editor, true);
  for (;;) {
    KeyEvent key = WaitEditorKey(editor);
    EditorAction action = ActionOfScanCode(key.scanCode);
    int& selected = editor.selectedSynonym;
    if (action == EditorAction::kMarkAbove) {
      if (selected > 1) {
        std::swap(lookup.list[selected], lookup.list[selected - 1]);
        selected -= 1;
        RedrawList(editor);
      }
    } else if (action == EditorAction::kMarkBelow) {
      if (selected < lookup.synonymCount) {
        std::swap(lookup.list[selected], lookup.list[selected + 1]);
        selected += 1;
        RedrawList(editor);
      }
    } else if (key.scanCode == kScanEnter) {
      StoreOrder(editor);
      ShowMovingNotice(editor, false);
      return;
    } else if (editor.inputEnded != nullptr && editor.inputEnded(editor.console.context)) {
      // A dead terminal: leave without the unconfirmed order, showing the files.
      ReloadHead(editor);
      ShowMovingNotice(editor, false);
      return;
    }
  }
}

void RunKeyLoop(Editor& editor) {
  for (;;) {
    const EditorAction action = ActionOfScanCode(WaitEditorKey(editor).scanCode);
    switch (action) {
      case EditorAction::kNone: break;
      case EditorAction::kFind:
        if (!FindPrompt(editor)) return;
        break;
      case EditorAction::kAddSynonym: AddDialog(editor, false); break;
      case EditorAction::kAddNewWord: AddDialog(editor, true); break;
      case EditorAction::kDeleteEntry: DeleteEntryDialog(editor); break;
      case EditorAction::kDeleteSynonym: DeleteMarkedSynonym(editor); break;
      case EditorAction::kLookUpMarked: LookUpMarked(editor); break;
      case EditorAction::kMarkAbove: MarkSynonymAbove(editor); break;
      case EditorAction::kMarkBelow: MarkSynonymBelow(editor); break;
      case EditorAction::kBackTrack:
      case EditorAction::kPreviousWord:
      case EditorAction::kNextWord: Page(editor, action); break;
      case EditorAction::kMarkFirst: MarkFirst(editor); break;
      case EditorAction::kMarkLast: MarkLast(editor); break;
      case EditorAction::kQuit: return;
      case EditorAction::kMovingMode: RunMovingMode(editor); break;
    }
  }
}

int RunEditor(Lexicord& program, TextScreen& screen, Console& console, bool (*inputEnded)(void* context)) {
  Editor editor{.program = program, .screen = screen, .console = console, .inputEnded = inputEnded};
  MakeAttributes(editor);
  ClearScreen(screen);
  DrawTitle(editor);
  if (FindPrompt(editor)) RunKeyLoop(editor);
  EndEditor(editor);
  return 0;
}
