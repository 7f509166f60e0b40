// Any program output, cut into any reads, with the terminal resized in
// between: the tracker must pass every byte on unchanged, and what it hands
// the screen copy travels as the relay sends it (frames, with the relay's
// watch for screen clears), is carried out by the copy's own frame handler,
// and comes back as a snapshot that the relay checks and paints from. No
// crash, hang or read outside a buffer anywhere, the cursor always on the
// screen.
//
// Input layout: one byte giving the length of a script, the script, then
// the output. Each script byte is a read of 1 to 64 bytes of output (below
// 200), a resize to one of the sizes below (200 to 239) or a look at every
// cell and a repaint of the pop-up's area (240 and up). What the script
// leaves of the output comes in one last read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "resident/output_tracker.h"
#include "resident/shadow_child.h"
#include "resident/shadow_process.h"
#include "resident/shadow_screen.h"

namespace {

struct Size {
  int rows, columns;
};
// Small and degenerate sizes, the usual ones and large ones, bounded.
constexpr Size kSizes[] = {{1, 1},   {1, 80},   {25, 1},   {2, 2},    {3, 80},   {25, 80},  {24, 132},
                           {5, 10},  {0, 0},    {60, 200}, {520, 3},  {21, 75},  {1, 2},    {2, 1},
                           {40, 3},  {100, 50}, {7, 7},    {25, 81},  {3, 1100},  {12, 40}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

struct Session {
  OutputTracker tracker;
  ScreenKnowledge knowledge;
  ShadowScreen shadow;  // the copy's side
  std::string held;
  std::string sent;  // everything the terminal got
  std::string frames;  // on their way to the copy
  std::uint32_t sequence = 0;
  int rows = 25, columns = 80;
};

void SinkPlain(void* context, const char* bytes, std::size_t length) {
  AppendFrame(static_cast<Session*>(context)->frames, 'P', std::string_view(bytes, length));
}
void SinkVerbatim(void* context, const char* bytes, std::size_t length) {
  Session& s = *static_cast<Session*>(context);
  NoteScreenChanges(s.knowledge, std::string_view(bytes, length));
  AppendFrame(s.frames, 'V', std::string_view(bytes, length));
}

// The copy's read loop; returns its answer, if any.
std::string Deliver(Session& s) {
  std::string reply;
  std::size_t offset = 0;
  Frame frame;
  bool bad = false;
  while (NextFrame(s.frames, offset, frame, bad))
    if (!HandleShadowFrame(s.shadow, frame, reply)) std::abort();
  if (bad || offset != s.frames.size()) std::abort();
  s.frames.clear();
  return reply;
}

void Read(Session& s, std::string_view bytes) {
  std::size_t from = s.held.size();
  s.held.append(bytes);
  std::size_t ready = TrackOutput(s.tracker, s.held.data(), from, s.held.size(), OutputSink{&s, SinkPlain, SinkVerbatim});
  Deliver(s);
  if (ready > s.held.size()) std::abort();
  s.sent.append(s.held, 0, ready);
  s.held.erase(0, ready);
}

void CheckCursor(const Session& s) {
  ShadowPosition cursor = ShadowCursor(s.shadow);
  if (cursor.row < 1 || cursor.row > s.shadow.rows || cursor.column < 1 || cursor.column > s.shadow.columns)
    std::abort();
}

// What a pop-up reads: a snapshot, every cell of the terminal's size, and the repaint.
void Look(Session& s) {
  AppendFrame(s.frames, 'S', EncodeSequence(++s.sequence));
  std::string reply = Deliver(s);
  CheckCursor(s);
  std::size_t offset = 0;
  Frame frame;
  bool bad = false;
  std::uint32_t answered = 0;
  ShadowSnapshot snapshot;
  if (!NextFrame(reply, offset, frame, bad) || frame.type != 's' ||
      !DecodeSnapshot(frame.payload, answered, snapshot) || answered != s.sequence)
    std::abort();
  if (snapshot.cursorRow > snapshot.rows || snapshot.cursorColumn > snapshot.columns) std::abort();
  int rows = s.rows < snapshot.rows ? s.rows : snapshot.rows;
  int columns = s.columns < snapshot.columns ? s.columns : snapshot.columns;
  unsigned sum = 0;
  for (int row = 1; row <= rows && row <= 60; ++row)
    for (int column = 1; column <= columns && column <= 200; ++column) {
      ShadowCellInfo cell = ShadowCellAt(snapshot, row, column);
      sum += static_cast<unsigned>(cell.character) + cell.attribute;
    }
  std::string repaint;
  AppendRepaint(snapshot, repaint, 5, 5, 21, 75);
  AppendPen(snapshot, repaint);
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
      if (next.rows > 0 && next.columns > 0) {
        AppendFrame(s.frames, 'Z', EncodeResize(std::min(next.rows, kMaxCopyRows), std::min(next.columns, kMaxCopyColumns)));
        Deliver(s);
      }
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
