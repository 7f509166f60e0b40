// Plain output (see output_tracker.h) held back on its way to a screen
// copy. Most output of a busy program is text that scrolls away before
// anyone looks, so only its last screenfuls of lines go on; the colour
// changes of the lines skipped still do, so the pen comes out the same.
// The relay keeps one before the copy's process (so a long stream never
// crosses the socket whole) and the copy one before libvterm.
#pragma once

#include <cstddef>
#include <string>

// Where held output goes on.
struct PassOn {
  void* context = nullptr;
  void (*write)(void* context, const char* bytes, std::size_t length) = nullptr;
};

struct PlainBacklog {
  int rows = 25;             // the screen's height: what is kept is two of it
  std::string pending;       // plain output not yet passed on
  std::size_t pendingStart = 0;
  std::size_t pendingLines = 0;  // line feeds in pending[pendingStart..]
  std::string skippedPen;        // SGRs of skipped lines, from the last reset on
  bool skipped = false;          // lines were skipped: what is kept starts a line
};

// Holds plain output, passing on what may go now.
void AddPlain(PlainBacklog& backlog, const char* bytes, std::size_t length, const PassOn& passOn);
// Passes on everything held: before anything else goes on, and before the
// copy is read.
void FlushPlain(PlainBacklog& backlog, const PassOn& passOn);
