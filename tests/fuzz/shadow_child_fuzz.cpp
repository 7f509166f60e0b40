// The screen-copy process as the relay drives it: output sorted by the real
// tracker, resizes (down to 1 x 1), snapshot requests and malformed frames,
// all as one byte stream that reaches the copy in reads of any size. The
// copy must survive everything the relay can send it, answer every
// snapshot with one of its current size, and refuse a frame it cannot
// take without harm.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "resident/output_tracker.h"
#include "resident/shadow_child.h"
#include "resident/shadow_protocol.h"

namespace {

struct Stream {
  std::string bytes;
};

void SinkPlain(void* context, const char* bytes, std::size_t length) {
  AppendFrame(static_cast<Stream*>(context)->bytes, 'P', std::string_view(bytes, length));
}
void SinkVerbatim(void* context, const char* bytes, std::size_t length) {
  AppendFrame(static_cast<Stream*>(context)->bytes, 'V', std::string_view(bytes, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  int rows = input.ConsumeIntegralInRange(1, 60);
  int columns = input.ConsumeIntegralInRange(1, 200);
  OutputTracker tracker;
  ResetTracker(tracker, rows);
  Stream stream;
  OutputSink sink{&stream, SinkPlain, SinkVerbatim};
  std::string held;
  std::uint32_t sequence = 0;
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0: {
        rows = input.ConsumeIntegralInRange(1, 80);
        columns = input.ConsumeIntegralInRange(1, 250);
        tracker.rows = rows;
        AppendFrame(stream.bytes, 'Z', EncodeResize(rows, columns));
        break;
      }
      case 1:
        AppendFrame(stream.bytes, 'S', EncodeSequence(++sequence));
        break;
      case 2: {  // a frame the relay never sends
        char type = static_cast<char>(input.ConsumeIntegralInRange<int>('R', 'Z'));
        if (type == 'P' || type == 'V') type = 'Q';
        AppendFrame(stream.bytes, type, input.ConsumeRandomLengthString(8));
        break;
      }
      default: {
        std::string chunk = input.ConsumeRandomLengthString(512);
        std::size_t from = held.size();
        held += chunk;
        std::size_t ready = TrackOutput(tracker, held.data(), from, held.size(), sink);
        held.erase(0, ready);
        break;
      }
    }
  }
  AppendFrame(stream.bytes, 'S', EncodeSequence(++sequence));

  // The copy's read loop, fed in pieces.
  ShadowScreen shadow;
  if (!OpenShadow(shadow, tracker.rows, 80)) std::abort();
  ResizeShadow(shadow, tracker.rows, columns);
  std::size_t offset = 0;
  std::size_t fed = 0;
  std::string inbox;
  int copyRows = tracker.rows, copyColumns = columns;
  std::size_t step = 1 + stream.bytes.size() % 4093;
  while (fed < stream.bytes.size()) {
    std::size_t piece = std::min(step, stream.bytes.size() - fed);
    inbox.append(stream.bytes, fed, piece);
    fed += piece;
    Frame frame;
    bool bad = false;
    while (NextFrame(inbox, offset, frame, bad)) {
      std::string reply;
      int newRows = 0, newColumns = 0;
      std::uint32_t asked = 0;
      bool resize = frame.type == 'Z' && DecodeResize(frame.payload, newRows, newColumns);
      bool request = frame.type == 'S' && DecodeSequence(frame.payload, asked);
      bool valid = frame.type == 'P' || frame.type == 'V' || resize || request;
      if (HandleShadowFrame(shadow, frame, reply) != valid) std::abort();
      if (resize) copyRows = newRows, copyColumns = newColumns;
      if (!reply.empty()) {
        std::size_t at = 0;
        Frame answer;
        bool broken = false;
        if (!NextFrame(reply, at, answer, broken) || answer.type != 's') std::abort();
        std::uint32_t answered = 0;
        ShadowSnapshot snapshot;
        if (!DecodeSnapshot(answer.payload, answered, snapshot)) std::abort();
        if (snapshot.rows < copyRows && snapshot.rows < kMaxCopyRows) std::abort();
        if (snapshot.columns < copyColumns && snapshot.columns < kMaxCopyColumns) std::abort();
      }
    }
    if (bad) std::abort();
  }
  CloseShadow(shadow);
  return 0;
}
