// LEXICORD's full-screen editor: the screen layout, the key loop that
// browses the list and the dictionary, the moving mode and the dialogs
// that change the database. Everything draws into a TextScreen and reads
// keys from a Console, so the same code runs on a terminal and in tests.
#pragma once

#include <string>
#include <string_view>

#include "common/synonym_window.h"
#include "lexicord/startup.h"
#include "screen/console.h"
#include "screen/text_screen.h"

struct Editor {
  Lexicord& program;
  TextScreen& screen;
  Console& console;
  bool wordShown = false;  // set by the first Find prompt that showed a word
  int selectedSynonym = 0; // 1-based; 0 is drawn as 1
  int titleAttribute = 0, windowAttribute = 0, keyHelpAttribute = 0, statusAttribute = 0;
  // Cells of row 23 the last counter line covered: a shorter one blanks the rest.
  int counterLength = 0;
  // True once the console's input has ended and every read gives Esc; the
  // moving mode, which ignores Esc, asks it so as never to spin.
  bool (*inputEnded)(void* context) = nullptr;
};

// Screen places (rows and columns 1-based).
inline constexpr int kTitleRow = 5, kTitleColumn = 56;
inline constexpr int kHelpTop = 12, kHelpColumn = 56;
inline constexpr int kListTop = 10, kListLeft = 11, kListBottom = 21, kListRight = 55;
inline constexpr int kHeadRow = 10, kHeadColumn = 11;
inline constexpr int kDialogTop = 5, kDialogBottom = 24;
inline constexpr int kLabelRow = 12, kLabelColumn = 20;
inline constexpr int kFieldRow = 14, kFieldColumn = 38, kFieldWidth = 15;
inline constexpr std::uint8_t kFieldFill = 95;   // _

// The head line names the word with a colon; the counter stands below the
// list area, and the synonyms show in lower case.
inline constexpr SynonymWindow kEditorList{
    .top = kListTop, .left = kListLeft, .bottom = kListBottom, .right = kListRight,
    .headRow = kHeadRow, .headColumn = kHeadColumn, .headSuffix = ":",
    .firstRow = 12, .height = 8, .markerTop = 12, .markerBottom = kListBottom,
    .counterRow = 23, .counterColumn = 15, .counterMargin = " ", .lowerCase = true,
};

// Runs the editor from its first Find prompt to its end (files closed,
// screen cleared, cursor shaped by ColorDisplay, the last frame shown).
// Gives the exit status: 0.
int RunEditor(Lexicord& program, TextScreen& screen, Console& console,
              bool (*inputEnded)(void* context) = nullptr);

// ---- Drawing (editor_screen.cpp) ----------------------------------------

// The four attributes from the configured ColorPairs.
void MakeAttributes(Editor& editor);
// The title line; with a word shown, the key help beside the list too.
void DrawTitle(Editor& editor);
void ClearList(Editor& editor);
// Head line, marker column, up to eight synonyms, marker, counter line.
void DrawList(Editor& editor);
void RedrawList(Editor& editor);
// Clears rows 5-24, columns 11-55 in `attribute`.
void ClearDialogArea(Editor& editor, int attribute);
// "Searching......" where the head line stands.
void ShowSearching(Editor& editor);
// The moving-mode notice at row 1 (on) or its wiping (off), written over
// the characters only: the cells keep their attributes.
void ShowMovingNotice(Editor& editor, bool on);

// ---- Keys (editor_keys.cpp) ---------------------------------------------

enum class EditorAction {
  kNone, kFind, kAddSynonym, kAddNewWord, kDeleteEntry, kDeleteSynonym, kLookUpMarked,
  kMarkAbove, kMarkBelow, kBackTrack, kPreviousWord, kNextWord, kMarkFirst, kMarkLast,
  kQuit, kMovingMode,
};
// What a key does in the key loop: only its scan code counts.
EditorAction ActionOfScanCode(int scanCode);

// The key loop, from the first word shown until a Quit key or an empty
// Find prompt.
void RunKeyLoop(Editor& editor);
// M: reorders the synonyms until Enter stores the order shown.
void RunMovingMode(Editor& editor);

// ---- Dialogs (dialogs.cpp) ----------------------------------------------

// The Find prompt; false when the word was empty (the editor then ends).
bool FindPrompt(Editor& editor);
void AddDialog(Editor& editor, bool newWord);
void DeleteEntryDialog(Editor& editor);
// The word typed into the 15-cell field, upper case; "" when nothing but
// blanks and underscores was left.
std::string ReadDialogWord(Editor& editor);
