/*
 * Draws a fixed demo screen onto a TextScreen, then edits one field in a loop until Esc. DrawDemo
 * lays out the boxes, a grid of all 256 character bytes, a grid of all 256 attributes, and the
 * prompt with the blank field. RunDemo draws first, so EditField finds the field already drawn at
 * the same row, column and width. After each edit it prints the typed text and the key codes that
 * ended the edit on row 19.
 */
#include "harness/screen_demo.h"

#include <string>

#include "screen/field_editor.h"

namespace {

constexpr int kFieldRow = 14, kFieldColumn = 38, kFieldWidth = 15;
constexpr int kFieldAttribute = 0x70;

}  // namespace

void DrawDemo(TextScreen& screen) {
  ClearScreen(screen);
  DrawBox(screen, 0x17, 2, 0x1E, 0, 1, 1, 24, 80);
  PrintAt(screen, " Screen demo ", 0, 1, 34, 0x1F);
  // Every character byte, 64 to a row (byte 0 shows as a blank).
  for (int byte = 0; byte < 256; ++byte)
    PrintAt(screen, std::string(1, static_cast<char>(byte)), 0, 3 + byte / 64, 9 + byte % 64, 0x17);
  // Every attribute, 64 to a row, each on a square.
  for (int attribute = 0; attribute < 256; ++attribute)
    PrintAt(screen, "\xFE", 0, 8 + attribute / 64, 9 + attribute % 64, attribute);
  DrawBox(screen, 0x17, 1, 0x1F, 0, 13, 10, 15, 70);
  PrintAt(screen, "Enter Word to Search For:", 0, kFieldRow, 12, 0x1E);
  PrintAt(screen, std::string(kFieldWidth, '_'), 0, kFieldRow, kFieldColumn, kFieldAttribute);
  DrawBox(screen, 0, 3, 0x1B, 0, 17, 10, 21, 70);
  PrintAt(screen, "Esc ends", 0, 25, 1, 0x07);
}

void RunDemo(Console& console, TextScreen& screen) {
  DrawDemo(screen);
  for (;;) {
    FieldResult result;
    EditField(console, screen,
              {.fieldAttribute = kFieldAttribute, .fillCharacter = '_', .row = kFieldRow, .column = kFieldColumn,
               .width = kFieldWidth},
              result);
    // A character code of 27 is Esc, the only key that leaves the loop.
    if (result.characterCode == 27) return;
    std::string line = "Found " + EditedText(result) + " (key " + std::to_string(result.characterCode) + "," +
                       std::to_string(result.scanCode) + ")";
    // Padding to 58 characters lets a shorter result overwrite every character of a longer one
    // shown before it.
    line.resize(58, ' ');
    PrintAt(screen, line, 0, 19, 12, 0x1B);
    // The field is refilled with underscores so the next edit starts over a blank field.
    PrintAt(screen, std::string(kFieldWidth, '_'), 0, kFieldRow, kFieldColumn, kFieldAttribute);
  }
}
