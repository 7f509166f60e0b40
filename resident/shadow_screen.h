// The shadow screen: a copy of what the terminal shows, kept in libvterm
// from the same bytes the terminal gets. It answers what the pop-up needs:
// the cells and cursor to build its grid from, and the exact terminal bytes
// that paint a covered area back.
//
// Most output of a busy program is text that scrolls away before anyone
// looks. Plain stretches (see output_tracker.h) are therefore kept aside
// and only their last screenfuls of lines reach libvterm; the colour
// changes of the lines skipped still do, so the pen comes out the same.
#pragma once

#include <cstddef>
#include <string>

#include "resident/output_tracker.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

struct ShadowScreen {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int rows = 0;
  int columns = 0;
  std::string pending;          // plain output not yet given to libvterm
  std::size_t pendingStart = 0;
  std::size_t pendingLines = 0;  // line feeds in pending[pendingStart..]
  std::string skippedPen;       // SGRs of skipped lines, from the last reset on
  bool alternateScreen = false;  // libvterm keeps an alternate screen
};

// The shadow is never smaller than libvterm 0.1.4 survives (a wide
// character in one column brings it down) nor larger than it can hold;
// `rows` and `columns` then differ from the terminal's, whose cells outside
// its own size nobody reads.
bool OpenShadow(ShadowScreen& shadow, int rows, int columns);
void CloseShadow(ShadowScreen& shadow);
void ResizeShadow(ShadowScreen& shadow, int rows, int columns);

inline constexpr int kMinShadowSize = 2;
inline constexpr int kMaxShadowRows = 512;
inline constexpr int kMaxShadowColumns = 1024;
int ClampShadowRows(int rows);
int ClampShadowColumns(int columns);
// Resizes a libvterm 0.1.4 terminal (clamped as above) around its faults:
// margins outside the new size, and text below the cursor that would push
// the cursor off the top. For every libvterm fed program output.
void ResizeVterm(VTerm* vterm, int rows, int columns);

// Output handed over by the tracker (complete units only).
void ShadowPlain(ShadowScreen& shadow, const char* bytes, std::size_t length);
void ShadowVerbatim(ShadowScreen& shadow, const char* bytes, std::size_t length);
OutputSink ShadowSink(ShadowScreen& shadow);
// Gives libvterm everything kept aside; call before reading the shadow.
void FlushShadow(ShadowScreen& shadow);

struct ShadowPosition {
  int row = 1;  // 1-based
  int column = 1;
};
ShadowPosition ShadowCursor(const ShadowScreen& shadow);

// The character of a cell (first code point; 0 for an empty cell, -1 for the
// right half of a wide character) and its colours as a PC attribute byte.
struct ShadowCellInfo {
  char32_t character = 0;
  int width = 1;
  std::uint8_t attribute = 0x07;
};
ShadowCellInfo ShadowCellAt(const ShadowScreen& shadow, int row, int column);

// Appends the bytes that paint rows top..bottom, columns left..right
// (1-based, inclusive, clipped to the screen) exactly as the shadow holds
// them: characters, colours, bold, underline, reverse and the rest.
void AppendRepaint(const ShadowScreen& shadow, std::string& out, int top, int left, int bottom,
                   int right);
// Appends the SGR that sets the terminal's pen to the program's current one.
void AppendPen(const ShadowScreen& shadow, std::string& out);
