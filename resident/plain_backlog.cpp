#include "resident/plain_backlog.h"

#include <cstring>
#include <string_view>

namespace {

// Plain output held beyond this goes on at once.
constexpr std::size_t kMaxPending = 1 << 20;
constexpr std::size_t kMaxSkippedPen = 4096;

void Pass(const PassOn& passOn, const char* bytes, std::size_t length) {
  if (length) passOn.write(passOn.context, bytes, length);
}

// The first parameter of an SGR is 0 (or empty): everything before it is undone.
bool SgrStartsWithReset(std::string_view sgr) {
  std::size_t i = 2;  // after ESC [
  while (i < sgr.size() && sgr[i] == '0') ++i;
  return i >= sgr.size() || sgr[i] == ';' || sgr[i] == 'm' || sgr[i] == ':';
}

// Keeps the colour changes of pending[begin, end), which is about to be skipped.
void KeepPenOf(PlainBacklog& backlog, std::size_t begin, std::size_t end, const PassOn& passOn) {
  const char* bytes = backlog.pending.data();
  for (std::size_t i = begin; i < end; ++i) {
    const void* escape = std::memchr(bytes + i, '\x1b', end - i);
    if (!escape) break;
    i = static_cast<std::size_t>(static_cast<const char*>(escape) - bytes);
    std::size_t j = i + 2;
    while (j < end && (static_cast<unsigned char>(bytes[j]) < 0x40)) ++j;
    if (j >= end) break;
    if (bytes[j] == 'm') {
      std::string_view sgr(bytes + i, j + 1 - i);
      if (SgrStartsWithReset(sgr)) backlog.skippedPen.clear();
      backlog.skippedPen.append(sgr);
    }
    i = j;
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
  for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(bytes + length - p))));
       ++p)
    ++backlog.pendingLines;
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
