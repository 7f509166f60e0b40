// What a screen copy gone bad could send the relay: any bytes as frames and
// snapshots. The relay must refuse or tame them, and whatever it paints
// back from a snapshot it took must hold no control character.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "resident/shadow_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t offset = 0;
  Frame frame;
  bool bad = false;
  while (NextFrame(bytes, offset, frame, bad)) {
    std::uint32_t sequence = 0;
    ShadowSnapshot snapshot;
    if (!DecodeSnapshot(frame.payload, sequence, snapshot)) continue;
    if (snapshot.cursorRow < 1 || snapshot.cursorRow > snapshot.rows) std::abort();
    if (snapshot.cursorColumn < 1 || snapshot.cursorColumn > snapshot.columns) std::abort();
    std::string out;
    AppendRepaint(snapshot, out, 0, 0, snapshot.rows + 1, snapshot.columns + 1);
    AppendPen(snapshot, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c < 0x20 && c != 0x1b) std::abort();
      if (c == 0x7f) std::abort();
      if (c == 0xc2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xa0) std::abort();
    }
    for (int row = 0; row <= snapshot.rows + 1; ++row)
      for (int column = 0; column <= snapshot.columns + 1; ++column) ShadowCellAt(snapshot, row, column);
  }
  // A snapshot payload given whole, without a frame around it.
  std::uint32_t sequence = 0;
  ShadowSnapshot snapshot;
  DecodeSnapshot(bytes, sequence, snapshot);
  return 0;
}
