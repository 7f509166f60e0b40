// The synonym list both programs show: a head line naming the word, up to
// `height` synonym lines with the marker in a column left of them, and a
// counter line. Which synonym stands at the top for a selection, how the
// marker moves and where it wraps, and what the head and counter lines say
// are the same in the pop-up's results window and in the editor; where
// each program puts them, in which attributes, and whether its synonyms
// show in lower case, are its own data (a SynonymWindow).
#pragma once

#include <string>
#include <string_view>

#include "database/database.h"
#include "screen/text_screen.h"

// Both windows put the marker and the synonyms in the same columns.
inline constexpr int kMarkerColumn = 13, kSynonymColumn = 15;
inline constexpr char kMarker = '\xAF';  // »

struct SynonymWindow {
  int top, left, bottom, right;    // the list area, cleared before a result is drawn anew
  int headRow, headColumn;
  std::string_view headSuffix;     // written after the head word
  int firstRow;                    // the row of the first synonym line
  int height;                      // synonym lines shown at once
  int markerTop, markerBottom;     // the rows of the marker column, blanked at every drawing
  int counterRow, counterColumn;
  std::string_view counterMargin;  // blanks inside the counter's parentheses
  bool lowerCase;                  // synonyms shown in lower case rather than as stored
};

// The attributes of one drawing: the head, the synonyms and the marker in
// `text`, the marker column blanked in `window`, the counter in `counter`.
struct SynonymColors {
  int text = 0x07, window = 0x07, counter = 0x07;
};

// The first synonym shown for a selection: the selected one is the fifth
// line where it can be, and the window never runs past the end of the list.
int FirstListed(const SynonymWindow& window, int selected, int count);
// How many synonym lines show: the height, or fewer for a shorter list.
int LinesListed(const SynonymWindow& window, int count);

// The selection after Up and Down. A list short enough to show whole wraps
// the marker around; a longer one stops it at the ends.
int MarkAbove(const SynonymWindow& window, int selected, int count);
int MarkBelow(const SynonymWindow& window, int selected, int count);

// The head word as stored, trimmed, with the window's suffix.
std::string HeadLine(const SynonymWindow& window, const LookupState& lookup);
// "(" margin PaddedNumber(selected) " of " PaddedNumber(count) margin ")".
std::string CounterText(const SynonymWindow& window, int selected, int count);

// The list area blanked in `attribute`.
void ClearSynonymWindow(TextScreen& screen, const SynonymWindow& window, int attribute);

// The head line, the marker column, the synonym lines, the marker and the
// counter. A selection of 0 is drawn as 1 and becomes 1. `counterCells`
// holds how many cells the last counter covered: a shorter counter blanks
// the rest of a longer one, and it becomes this counter's length.
void DrawSynonymList(TextScreen& screen, const SynonymWindow& window, const SynonymColors& colors,
                     const LookupState& lookup, int& selected, int& counterCells);
