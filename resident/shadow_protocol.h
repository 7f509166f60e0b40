// What the relay and the screen-copy process say to each other over their
// socket pair: frames of one type byte, a 4-byte little-endian length and
// the payload.
//
//   relay -> copy
//     'P' plain output     bytes the tracker found line-local
//     'V' verbatim output  bytes that must reach the copy as they are
//     'Z' resize           rows (2), columns (2)
//     'S' snapshot please  sequence number (4)
//     'H' are you there    sequence number (4)
//   copy -> relay
//     'h' here             the sequence of the 'H' answered
//     's' snapshot         sequence (4), rows (2), columns (2), cursor row (2),
//                          cursor column (2), flags (1: pending wrap 1), pen,
//                          then rows * columns cells
//
// A pen is flags (1: bold 1, italic 2, blink 4, reverse 8, strike 16,
// faint 32, concealed 64, overlined 128), underline (1), font (1),
// foreground, background and underline colours (5 each: flags (default 1,
// indexed 2), index, red, green, blue). A cell is its character count (1;
// 0xFF for the right half of a wide character), six code points (3 each),
// width (1) and pen: 38 bytes.
//
// The relay decodes the copy's answer as untrusted: a size out of bounds, a length that does not match, or anything out of range
// is refused, the cursor is put on the screen, and code points are made
// printable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "resident/shadow_snapshot.h"

inline constexpr std::size_t kFrameHeader = 1 + 4;
// The largest frame either side sends or takes.
inline constexpr std::size_t kMaxFramePayload = 64u << 20;
inline constexpr std::size_t kSnapshotPenSize = 1 + 1 + 1 + 5 + 5 + 5;
inline constexpr std::size_t kSnapshotCellSize = 1 + 3 * kSnapshotMaxChars + 1 + kSnapshotPenSize;
inline constexpr std::size_t kSnapshotHeaderSize = 4 + 2 + 2 + 2 + 2 + 1 + kSnapshotPenSize;
// The copy is never larger than this either way; a terminal larger still
// is copied at this size from its top left.
inline constexpr int kMaxCopyRows = 512;
inline constexpr int kMaxCopyColumns = 1024;

void AppendFrame(std::string& out, char type, std::string_view payload);

// Cuts complete frames off the front of `buffer`. Returns false when the
// buffer holds no complete frame yet; `bad` is set when the next frame can
// never be valid (too long), and the stream must be given up.
struct Frame {
  char type = 0;
  std::string_view payload;
};
bool NextFrame(std::string_view buffer, std::size_t& offset, Frame& frame, bool& bad);

std::string EncodeResize(int rows, int columns);
bool DecodeResize(std::string_view payload, int& rows, int& columns);
std::string EncodeSequence(std::uint32_t sequence);
bool DecodeSequence(std::string_view payload, std::uint32_t& sequence);

std::string EncodeSnapshot(std::uint32_t sequence, const ShadowSnapshot& snapshot);
// False when the payload is not a well-formed snapshot of a size within bounds.
bool DecodeSnapshot(std::string_view payload, std::uint32_t& sequence, ShadowSnapshot& snapshot);
