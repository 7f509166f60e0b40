/*
 * Works out and draws the scrolling synonym list. FirstListed and LinesListed pick the visible
 * slice for a selection, and MarkAbove and MarkBelow move the selection. DrawSynonymList uses
 * these with HeadLine and CounterText to paint the head, the marker column, the synonyms, the
 * marker and the counter. The caller keeps the selection and the counter's width between drawings
 * and passes both by reference.
 */
#include "common/synonym_window.h"

#include <algorithm>

namespace {

constexpr int kPage = 0;
// The marked line stays this many lines below the first where it can.
constexpr int kLinesAboveMarker = 4;

}  // namespace

int LinesListed(const SynonymWindow& window, int count) { return std::min(window.height, count); }

int FirstListed(const SynonymWindow& window, int selected, int count) {
  int first = std::max(1, selected - kLinesAboveMarker);
  const int lines = LinesListed(window, count);
  // Near the end the window is pulled back so it stays full: height 10, 30 synonyms and selection
  // 28 give first 24, and 30-24 < 9 moves it to 21, showing 21..30.
  if (count - first < lines - 1) first = std::max(1, count - lines + 1);
  return first;
}

int MarkAbove(const SynonymWindow& window, int selected, int count) {
  // With height 10, moving up from 1 in a list of 5 wraps to 5, while in a list of 30 the marker
  // stays at 1.
  if (--selected < 1) selected = count <= window.height ? count : 1;
  return selected;
}

int MarkBelow(const SynonymWindow& window, int selected, int count) {
  if (++selected > count) selected = count <= window.height ? 1 : count;
  return selected;
}

std::string HeadLine(const SynonymWindow& window, const LookupState& lookup) {
  return SlotText(lookup.list[0]) + std::string(window.headSuffix);
}

std::string CounterText(const SynonymWindow& window, int selected, int count) {
  const std::string margin(window.counterMargin);
  return "(" + margin + PaddedNumber(selected) + " of " + PaddedNumber(count) + margin + ")";
}

void ClearSynonymWindow(TextScreen& screen, const SynonymWindow& window, int attribute) {
  ClearRectangle(screen, attribute, window.top, window.left, window.bottom, window.right);
}

void DrawSynonymList(TextScreen& screen, const SynonymWindow& window, const SynonymColors& colors,
                     const LookupState& lookup, int& selected, int& counterCells) {
  const int count = lookup.synonymCount;
  if (selected == 0) selected = 1;
  const int first = FirstListed(window, selected, count);
  const int lines = LinesListed(window, count);

  PrintAt(screen, HeadLine(window, lookup), kPage, window.headRow, window.headColumn, colors.text);
  ClearRectangle(screen, colors.window, window.markerTop, kMarkerColumn, window.markerBottom, kMarkerColumn);
  for (int i = first; i < first + lines; ++i) {
    const auto& text = lookup.list[static_cast<std::size_t>(i)].text;
    std::string line(text.begin(), text.end());
    if (window.lowerCase) line = ToLower(line);
    PrintAt(screen, line, kPage, window.firstRow + (i - first), kSynonymColumn, colors.text);
  }
  // The marker's row is offset by the selection's place in the visible slice, so selection 23 with
  // first 21 lands two rows below firstRow.
  PrintAt(screen, std::string(1, kMarker), kPage, window.firstRow + (selected - first), kMarkerColumn, colors.text);

  std::string counter = CounterText(window, selected, count);
  const int length = static_cast<int>(counter.size());
  // If the previous counter covered 12 cells and this one is 10, two blanks overwrite the old
  // tail; counterCells then records 10.
  if (length < counterCells) counter.append(static_cast<std::size_t>(counterCells - length), ' ');
  PrintAt(screen, counter, kPage, window.counterRow, window.counterColumn, colors.counter);
  counterCells = length;
}
