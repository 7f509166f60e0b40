/*
 * Packs and unpacks the frames and payloads that pass between the relay and the screen-copy
 * process, with every integer little-endian. AppendFrame and NextFrame handle the outer
 * type-and-length framing. The Encode/Decode pairs build and read payloads; a snapshot is written
 * as a fixed header followed by rows × columns fixed-size cells, through the PutPen/GetPen and
 * PutColour/GetColour helpers. Each decoder checks the payload size before reading any byte, then
 * brings each field from the peer into range, so a snapshot accepted by DecodeSnapshot has every
 * field within bounds.
 */
#include "resident/shadow_protocol.h"

#include <algorithm>

namespace {

// Low byte first, so 0x1234 becomes the bytes 0x34, 0x12. Bits above 16 are dropped, so callers
// must pass values that fit.
void PutU16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// Three bytes, used for code points: U+1F600 is written as 0x00, 0xF6, 0x01.
void PutU24(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  out += static_cast<char>((value >> 16) & 0xFF);
}
void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Reads through an unsigned byte so that values at or above 0x80 do not sign-extend when shifted.
// Every caller checks the payload size before reading, so the offsets stay in range.
std::uint8_t Byte(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }
unsigned GetU16(std::string_view bytes, std::size_t at) { return Byte(bytes, at) | Byte(bytes, at + 1) << 8; }
std::uint32_t GetU24(std::string_view bytes, std::size_t at) {
  return GetU16(bytes, at) | static_cast<std::uint32_t>(Byte(bytes, at + 2)) << 16;
}
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  return GetU16(bytes, at) | static_cast<std::uint32_t>(GetU16(bytes, at + 2)) << 16;
}

// Five bytes, which matches the offsets 3, 8 and 13 used in GetPen. Flag bit 1 means default and
// bit 2 means indexed. The index and RGB bytes are written in every case, so the decoder can read
// a fixed width.
void PutColour(std::string& out, const SnapshotColour& colour) {
  out += static_cast<char>((colour.isDefault ? 1 : 0) | (colour.indexed ? 2 : 0));
  out += static_cast<char>(colour.index);
  out += static_cast<char>(colour.red);
  out += static_cast<char>(colour.green);
  out += static_cast<char>(colour.blue);
}

// Eighteen bytes (kSnapshotPenSize): one flag byte with a bit per attribute, then underline, then
// font, then three colours of five bytes each.
void PutPen(std::string& out, const SnapshotPen& pen) {
  out += static_cast<char>((pen.bold ? 1 : 0) | (pen.italic ? 2 : 0) | (pen.blink ? 4 : 0) |
                           (pen.reverse ? 8 : 0) | (pen.strike ? 16 : 0) | (pen.faint ? 32 : 0) |
                           (pen.conceal ? 64 : 0) | (pen.overline ? 128 : 0));
  out += static_cast<char>(pen.underline);
  out += static_cast<char>(pen.font);
  PutColour(out, pen.foreground);
  PutColour(out, pen.background);
  PutColour(out, pen.underlineColour);
}

SnapshotColour GetColour(std::string_view bytes, std::size_t at) {
  SnapshotColour colour;
  std::uint8_t flags = Byte(bytes, at);
  colour.isDefault = flags & 1;
  colour.indexed = flags & 2;
  colour.index = Byte(bytes, at + 1);
  colour.red = Byte(bytes, at + 2);
  colour.green = Byte(bytes, at + 3);
  colour.blue = Byte(bytes, at + 4);
  return colour;
}

// The inverse of PutPen. An underline style above 5 from the peer is read as 1, and a font above 9
// is read as 0, so later table lookups on these values stay in range.
SnapshotPen GetPen(std::string_view bytes, std::size_t at) {
  SnapshotPen pen;
  std::uint8_t flags = Byte(bytes, at);
  pen.bold = flags & 1;
  pen.italic = flags & 2;
  pen.blink = flags & 4;
  pen.reverse = flags & 8;
  pen.strike = flags & 16;
  pen.faint = flags & 32;
  pen.conceal = flags & 64;
  pen.overline = flags & 128;
  std::uint8_t underline = Byte(bytes, at + 1);
  pen.underline = underline <= 5 ? underline : 1;
  std::uint8_t font = Byte(bytes, at + 2);
  pen.font = font <= 9 ? font : 0;
  pen.foreground = GetColour(bytes, at + 3);
  pen.background = GetColour(bytes, at + 8);
  pen.underlineColour = GetColour(bytes, at + 13);
  return pen;
}

// The count byte that marks the right half of a wide character. A real count is capped at
// kSnapshotMaxChars, so it never takes this value.
constexpr std::uint8_t kContinuation = 0xFF;

}  // namespace

// Example: a resize to 24 rows by 80 columns becomes 'Z', 04 00 00 00, then 18 00 50 00, nine
// bytes in all. The length is cut to 32 bits.
void AppendFrame(std::string& out, char type, std::string_view payload) {
  out += type;
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
}

// Nothing is consumed unless a whole frame is present: offset moves past the frame only when the
// result is true. frame.payload points into `buffer`, so it is valid only while those bytes are
// kept. The length limit is checked before waiting for the payload, so an oversized length is
// reported as bad at once instead of being awaited.
bool NextFrame(std::string_view buffer, std::size_t& offset, Frame& frame, bool& bad) {
  bad = false;
  if (buffer.size() - offset < kFrameHeader) return false;
  std::uint32_t length = GetU32(buffer, offset + 1);
  if (length > kMaxFramePayload) {
    bad = true;
    return false;
  }
  if (buffer.size() - offset - kFrameHeader < length) return false;
  frame.type = buffer[offset];
  frame.payload = buffer.substr(offset + kFrameHeader, length);
  offset += kFrameHeader + length;
  return true;
}

std::string EncodeResize(int rows, int columns) {
  std::string out;
  PutU16(out, static_cast<unsigned>(rows));
  PutU16(out, static_cast<unsigned>(columns));
  return out;
}

// Refuses a payload that is not exactly four bytes, and any size of zero or beyond the copy
// bounds. rows and columns are still written when the result is false.
bool DecodeResize(std::string_view payload, int& rows, int& columns) {
  if (payload.size() != 4) return false;
  rows = static_cast<int>(GetU16(payload, 0));
  columns = static_cast<int>(GetU16(payload, 2));
  return rows >= 1 && columns >= 1 && rows <= kMaxCopyRows && columns <= kMaxCopyColumns;
}

std::string EncodeSequence(std::uint32_t sequence) {
  std::string out;
  PutU32(out, sequence);
  return out;
}

// Any 32-bit value is accepted; only the payload length is checked.
bool DecodeSequence(std::string_view payload, std::uint32_t& sequence) {
  if (payload.size() != 4) return false;
  sequence = GetU32(payload, 0);
  return true;
}

// Layout: a 31-byte header (sequence, rows, columns, cursor row and column, a flags byte, the
// pen), then 38 bytes per cell in the order of snapshot.cells. A 24×80 screen takes 31 + 1920 × 38
// = 72991 bytes. The 512×1024 maximum takes just under 20 MB, which is inside kMaxFramePayload.
std::string EncodeSnapshot(std::uint32_t sequence, const ShadowSnapshot& snapshot) {
  std::string out;
  out.reserve(kSnapshotHeaderSize + snapshot.cells.size() * kSnapshotCellSize);
  PutU32(out, sequence);
  PutU16(out, static_cast<unsigned>(snapshot.rows));
  PutU16(out, static_cast<unsigned>(snapshot.columns));
  PutU16(out, static_cast<unsigned>(snapshot.cursorRow));
  PutU16(out, static_cast<unsigned>(snapshot.cursorColumn));
  out += static_cast<char>(snapshot.pendingWrap ? 1 : 0);
  PutPen(out, snapshot.pen);
  for (const SnapshotCell& cell : snapshot.cells) {
    out += static_cast<char>(cell.continuation ? kContinuation : cell.count);
    // Every slot of chars is written, not just `count` of them, so that each cell keeps the fixed
    // size the decoder steps by.
    for (char32_t c : cell.chars) PutU24(out, static_cast<std::uint32_t>(c));
    out += static_cast<char>(cell.width);
    PutPen(out, cell.pen);
  }
  return out;
}

// The outputs are written only after the size checks pass, and the snapshot is built in a local
// that is moved in at the end. The size must match exactly: a 2×3 snapshot must be 31 + 6 × 38 =
// 259 bytes.
bool DecodeSnapshot(std::string_view payload, std::uint32_t& sequence, ShadowSnapshot& snapshot) {
  if (payload.size() < kSnapshotHeaderSize) return false;
  int rows = static_cast<int>(GetU16(payload, 4));
  int columns = static_cast<int>(GetU16(payload, 6));
  if (rows < 1 || columns < 1 || rows > kMaxCopyRows || columns > kMaxCopyColumns) return false;
  // The check above limits the factors to 512 and 1024, so this product cannot overflow.
  std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (payload.size() != kSnapshotHeaderSize + cells * kSnapshotCellSize) return false;
  sequence = GetU32(payload, 0);
  ShadowSnapshot decoded;
  decoded.rows = rows;
  decoded.columns = columns;
  // A cursor off the screen is put on its nearest cell.
  decoded.cursorRow = std::clamp(static_cast<int>(GetU16(payload, 8)), 1, rows);
  decoded.cursorColumn = std::clamp(static_cast<int>(GetU16(payload, 10)), 1, columns);
  decoded.pendingWrap = Byte(payload, 12) & 1;
  decoded.pen = GetPen(payload, 13);
  decoded.cells.resize(cells);
  std::size_t at = kSnapshotHeaderSize;
  for (SnapshotCell& cell : decoded.cells) {
    std::uint8_t count = Byte(payload, at);
    cell.continuation = count == kContinuation;
    // A continuation cell keeps count 0, so it carries no characters. A count above
    // kSnapshotMaxChars is capped rather than refused.
    cell.count = cell.continuation ? 0 : std::min<std::uint8_t>(count, kSnapshotMaxChars);
    for (int k = 0; k < kSnapshotMaxChars; ++k) {
      char32_t c = static_cast<char32_t>(GetU24(payload, at + 1 + 3 * static_cast<std::size_t>(k)));
      // Slots past count are zeroed, whatever the peer sent in them. A used slot holding a control
      // character, a surrogate or an out-of-range value becomes U+FFFD.
      cell.chars[static_cast<std::size_t>(k)] = k < cell.count ? (PrintableCodePoint(c) ? c : U'\uFFFD') : 0;
    }
    std::uint8_t width = Byte(payload, at + 1 + 3 * kSnapshotMaxChars);
    // Any width byte other than 2 is read as 1.
    cell.width = width == 2 ? 2 : 1;
    cell.pen = GetPen(payload, at + 2 + 3 * kSnapshotMaxChars);
    at += kSnapshotCellSize;
  }
  snapshot = std::move(decoded);
  return true;
}
