#include "resident/plain_backlog.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Plain output held beyond this goes on at once.
constexpr std::size_t kMaxPending = 1 << 20;
constexpr std::size_t kMaxSkippedPen = 4096;

void Pass(const PassOn& passOn, const char* bytes, std::size_t length) {
  if (length) passOn.write(passOn.context, bytes, length);
}

// Line feeds in bytes, eight bytes at a time: a byte is zero after the XOR
// exactly where there was a line feed.
std::size_t CountLineFeeds(const char* bytes, std::size_t length) {
  constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull, kLows = 0x7F7F7F7F7F7F7F7Full;
  std::size_t count = 0, at = 0;
  for (; length - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    word ^= kLineFeeds;
    std::uint64_t nonZero = ((word & kLows) + kLows) | word;
    // One bit per line feed, summed by a multiplication into the top byte.
    count += static_cast<std::size_t>((((~nonZero & ~kLows) >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; at < length; ++at) count += bytes[at] == '\n';
  return count;
}

// The first parameter of an SGR is 0 (or empty): everything before it is undone.
bool SgrStartsWithReset(std::string_view sgr) {
  std::size_t i = 2;  // after ESC [
  while (i < sgr.size() && sgr[i] == '0') ++i;
  return i >= sgr.size() || sgr[i] == ';' || sgr[i] == 'm' || sgr[i] == ':';
}

// The SGR that starts at `at`, or an empty view.
std::string_view SgrAt(const char* bytes, std::size_t at, std::size_t end) {
  if (at + 2 >= end || bytes[at + 1] != '[') return {};
  std::size_t j = at + 2;
  while (j < end && static_cast<unsigned char>(bytes[j]) < 0x40) ++j;
  if (j >= end || bytes[j] != 'm') return {};
  return std::string_view(bytes + at, j + 1 - at);
}

// Keeps the colour changes of pending[begin, end), which is about to be
// skipped: only those from the last reset on count, and colour text resets
// often, so they are looked for from the end.
void KeepPenOf(PlainBacklog& backlog, std::size_t begin, std::size_t end, const PassOn& passOn) {
  const char* bytes = backlog.pending.data();
  std::size_t from = begin;
  for (std::size_t i = end; i > begin;) {
    const void* escape = memrchr(bytes + begin, '\x1b', i - begin);
    if (!escape) break;
    i = static_cast<std::size_t>(static_cast<const char*>(escape) - bytes);
    std::string_view sgr = SgrAt(bytes, i, end);
    if (!sgr.empty() && SgrStartsWithReset(sgr)) {
      backlog.skippedPen.clear();
      from = i;
      break;
    }
  }
  for (std::size_t i = from; i < end; ++i) {
    const void* escape = std::memchr(bytes + i, '\x1b', end - i);
    if (!escape) break;
    i = static_cast<std::size_t>(static_cast<const char*>(escape) - bytes);
    std::string_view sgr = SgrAt(bytes, i, end);
    if (sgr.empty()) continue;
    if (SgrStartsWithReset(sgr)) backlog.skippedPen.clear();
    backlog.skippedPen.append(sgr);
    i += sgr.size() - 1;
  }
  if (backlog.skippedPen.size() > kMaxSkippedPen) {
    Pass(passOn, backlog.skippedPen.data(), backlog.skippedPen.size());
    backlog.skippedPen.clear();
  }
}

// Skips whole lines from the front of the pending text, keeping two
// screenfuls: whatever the cursor's row, everything on the screen at the end
// then comes from the lines kept. The cut is made only after CR LF, where
// the column is known to be the first; a CR puts the cursor there when the
// rest goes on. Nothing goes on here, so a long stream costs the one who
// reads it nothing until it is read.
void SkipScrolledLines(PlainBacklog& backlog, const PassOn& passOn) {
  std::size_t keep = 2 * static_cast<std::size_t>(backlog.rows);
  std::size_t drop = backlog.pendingLines - keep;
  const char* bytes = backlog.pending.data();
  std::size_t end = backlog.pending.size();
  std::size_t cut = 0;
  std::size_t cutLines = 0;
  std::size_t lines = 0;
  for (std::size_t i = backlog.pendingStart; i < end && lines < drop; ++i) {
    const void* lf = std::memchr(bytes + i, '\n', end - i);
    if (!lf) break;
    i = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes);
    ++lines;
    if (i > backlog.pendingStart && bytes[i - 1] == '\r') {
      cut = i + 1;
      cutLines = lines;
    }
  }
  if (!cut) return;
  KeepPenOf(backlog, backlog.pendingStart, cut, passOn);
  backlog.pendingStart = cut;
  backlog.pendingLines -= cutLines;
  backlog.skipped = true;
  if (backlog.pendingStart > backlog.pending.size() / 2) {
    backlog.pending.erase(0, backlog.pendingStart);
    backlog.pendingStart = 0;
  }
}

}  // namespace

void AddPlain(PlainBacklog& backlog, const char* bytes, std::size_t length, const PassOn& passOn) {
  if (backlog.pending.size() - backlog.pendingStart + length > kMaxPending) {
    FlushPlain(backlog, passOn);
    Pass(passOn, bytes, length);
    return;
  }
  backlog.pending.append(bytes, length);
  backlog.pendingLines += CountLineFeeds(bytes, length);
  // Skipping in batches keeps the work per byte small.
  if (backlog.pendingLines >= 4 * static_cast<std::size_t>(backlog.rows) + 64) SkipScrolledLines(backlog, passOn);
}

void FlushPlain(PlainBacklog& backlog, const PassOn& passOn) {
  Pass(passOn, backlog.skippedPen.data(), backlog.skippedPen.size());
  backlog.skippedPen.clear();
  if (backlog.skipped) Pass(passOn, "\r", 1);
  backlog.skipped = false;
  Pass(passOn, backlog.pending.data() + backlog.pendingStart, backlog.pending.size() - backlog.pendingStart);
  backlog.pending.clear();
  backlog.pendingStart = 0;
  backlog.pendingLines = 0;
}
