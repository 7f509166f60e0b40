// Any program output, cut into any reads, with the terminal resized in
// between: the tracker must pass every byte on unchanged and the shadow
// screen must take what the tracker hands it without a crash, a hang or a
// read outside a buffer, its cursor always on the screen.
//
// Input layout: one byte giving the length of a script, the script, then
// the output. Each script byte is a read of 1 to 64 bytes of output (below
// 200), a resize to one of the sizes below (200 to 239) or a look at every
// cell and a repaint of the pop-up's area (240 and up). What the script
// leaves of the output comes in one last read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "resident/output_tracker.h"
#include "resident/shadow_screen.h"

namespace {

struct Size {
  int rows, columns;
};
// Small and degenerate sizes, the usual ones and large ones, bounded.
constexpr Size kSizes[] = {{1, 1},   {1, 80},   {25, 1},   {2, 2},    {3, 80},   {25, 80},  {24, 132},
                           {5, 10},  {0, 0},    {60, 200}, {300, 400}, {21, 75},  {1, 2},    {2, 1},
                           {40, 3},  {100, 50}, {7, 7},    {25, 81},  {100, 1024}, {12, 40}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

struct Session {
  OutputTracker tracker;
  ShadowScreen shadow;
  std::string held;
  std::string sent;  // everything the terminal got
  int rows = 25, columns = 80;
};

void Read(Session& s, std::string_view bytes) {
  std::size_t from = s.held.size();
  s.held.append(bytes);
  std::size_t ready = TrackOutput(s.tracker, s.held.data(), from, s.held.size(), ShadowSink(s.shadow));
  if (ready > s.held.size()) std::abort();
  s.sent.append(s.held, 0, ready);
  s.held.erase(0, ready);
}

void CheckCursor(const Session& s) {
  ShadowPosition cursor = ShadowCursor(s.shadow);
  if (cursor.row < 1 || cursor.row > s.shadow.rows || cursor.column < 1 || cursor.column > s.shadow.columns)
    std::abort();
}

// What a pop-up reads: every cell of the terminal's size, and the repaint.
void Look(Session& s) {
  FlushShadow(s.shadow);
  CheckCursor(s);
  int rows = s.rows < s.shadow.rows ? s.rows : s.shadow.rows;
  int columns = s.columns < s.shadow.columns ? s.columns : s.shadow.columns;
  unsigned sum = 0;
  for (int row = 1; row <= rows && row <= 60; ++row)
    for (int column = 1; column <= columns && column <= 200; ++column) {
      ShadowCellInfo cell = ShadowCellAt(s.shadow, row, column);
      sum += static_cast<unsigned>(cell.character) + cell.attribute;
    }
  std::string repaint;
  AppendRepaint(s.shadow, repaint, 5, 5, 21, 75);
  AppendPen(s.shadow, repaint);
  if (sum == 1 && repaint.empty()) std::abort();  // keeps the reads from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t scriptLength = data[0] < size - 1 ? data[0] : size - 1;
  std::string_view script(reinterpret_cast<const char*>(data) + 1, scriptLength);
  std::string_view output(reinterpret_cast<const char*>(data) + 1 + scriptLength, size - 1 - scriptLength);

  Session s;
  ResetTracker(s.tracker, s.rows);
  if (!OpenShadow(s.shadow, s.rows, s.columns)) return 0;
  std::size_t at = 0;
  for (char c : script) {
    unsigned step = static_cast<unsigned char>(c);
    if (step < 200) {
      std::size_t take = step % 64 + 1;
      if (take > output.size() - at) take = output.size() - at;
      Read(s, output.substr(at, take));
      at += take;
    } else if (step < 240) {
      Size next = kSizes[(step - 200) % kSizeCount];
      s.rows = next.rows;
      s.columns = next.columns;
      ResizeShadow(s.shadow, next.rows, next.columns);
      s.tracker.rows = next.rows;
      CheckCursor(s);
    } else {
      Look(s);
    }
  }
  Read(s, output.substr(at));
  Look(s);
  // Every byte reaches the terminal, unchanged and in order.
  if (s.sent + s.held != output) std::abort();
  CloseShadow(s.shadow);
  return 0;
}
