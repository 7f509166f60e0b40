// The shadow screen: a copy of what the terminal shows, kept in libvterm
// from the same bytes the terminal gets. It runs in the screen-copy process
// only (see shadow_process.h) and answers with snapshots: the cells, pen
// and cursor the pop-up builds its grid from and paints back.
//
// Plain stretches pass through a backlog (plain_backlog.h) before libvterm.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "resident/output_tracker.h"
#include "resident/plain_backlog.h"
#include "resident/shadow_attributes.h"
#include "resident/shadow_protocol.h"
#include "resident/shadow_snapshot.h"

#include <vterm.h>

struct ShadowScreen {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int rows = 0;
  int columns = 0;
  PlainBacklog backlog;  // plain output not yet given to libvterm
  bool alternateScreen = false;  // libvterm keeps an alternate screen
  // The last glyph filled the row up to its end and the cursor has not
  // moved since: the terminal waits to wrap if autowrap is on, which the
  // tracker knows (libvterm keeps both to itself).
  bool pendingWrap = false;
  VTermPos wrapAt{};  // where that glyph was written
  // What libvterm does not keep of the pen (shadow_attributes.h): the
  // program's, the one DECSC saved, and a plane per screen of what each
  // written cell got.
  ExtraPen extra, savedExtra;
  std::vector<ExtraPen> extras, alternateExtras;
  bool onAlternate = false;
};

// The shadow is never smaller than libvterm 0.1.4 survives (a wide
// character in one column brings it down) nor larger than it can hold;
// `rows` and `columns` then differ from the terminal's, whose cells outside
// its own size nobody reads.
bool OpenShadow(ShadowScreen& shadow, int rows, int columns);
void CloseShadow(ShadowScreen& shadow);
void ResizeShadow(ShadowScreen& shadow, int rows, int columns);

inline constexpr int kMinShadowSize = 2;
inline constexpr int kMaxShadowRows = kMaxCopyRows;
inline constexpr int kMaxShadowColumns = kMaxCopyColumns;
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

// One cell as the snapshot holds it, and the whole screen. Call
// FlushShadow first.
SnapshotCell ShadowCell(const ShadowScreen& shadow, int row, int column);
ShadowSnapshot TakeSnapshot(const ShadowScreen& shadow);

// Shorthands over a snapshot of the shadow as it is.
ShadowCellInfo ShadowCellAt(const ShadowScreen& shadow, int row, int column);
void AppendRepaint(const ShadowScreen& shadow, std::string& out, int top, int left, int bottom,
                   int right);
void AppendPen(const ShadowScreen& shadow, std::string& out);
