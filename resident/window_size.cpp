/*
 * Decides whether a resize may leave terminals disagreeing with the copy, recognises cursor
 * position reports in the terminal's input, and matches each report to whoever asked.
 * CursorReports is a queue: NoteProgramAsked and NoteRelayAsked append, TakeCursorReport pops the
 * oldest for each arriving report, and LapseReports marks overdue entries and later drops them.
 */
#include "resident/window_size.h"

namespace {

bool HoldsText(const SnapshotCell& cell) {
  // A single plain space counts as empty, so blank cells never make a resize uncertain.
  return cell.count > 0 && !(cell.count == 1 && cell.chars[0] == U' ');
}

// Reads digits at `at`; false when there are none.
bool Number(std::string_view text, std::size_t& at, int& value) {
  std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Growth stops once the value reaches 100000, so a long run of digits cannot overflow int yet
    // is still consumed.
    if (value < 100000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

}  // namespace

bool ResizeMayDiffer(const ShadowSnapshot& before, int columns) {
  if (!before.known) return true;
  if (before.cursorColumn > columns) return true;
  for (int row = 1; row <= before.rows; ++row) {
    if (columns < before.columns) {
      for (int column = columns + 1; column <= before.columns; ++column)
        if (HoldsText(SnapshotCellAt(before, row, column))) return true;  // cut here, rewrapped there
    } else if (columns > before.columns && HoldsText(SnapshotCellAt(before, row, before.columns))) {
      return true;  // a full row may have wrapped: rewrapping terminals join it to the next
    }
  }
  return false;
}

bool ParseCursorReport(std::string_view unit, int& row, int& column) {
  // Six bytes is the shortest possible report, ESC [ 1 ; 1 R.
  if (unit.size() < 6 || unit.substr(0, 2) != "\x1b[" || unit.back() != 'R') return false;
  std::size_t at = 2;
  if (!Number(unit, at, row) || at >= unit.size() || unit[at++] != ';') return false;
  if (!Number(unit, at, column)) return false;
  // The column must end right before the final R, so ESC [ 3 ; 4 x R is refused.
  return at == unit.size() - 1;
}

bool MayBeCursorReport(std::string_view unit) {
  // A lone ESC may still begin a report; an empty unit returns false.
  if (unit.size() < 2) return unit == "\x1b";
  if (unit.substr(0, 2) != "\x1b[") return false;
  int semicolons = 0;
  for (char c : unit.substr(2)) {
    if (c == ';') ++semicolons;
    else if (c < '0' || c > '9') return false;
  }
  // A unit already holding its final R fails the digit test above, since it is complete rather
  // than growing.
  return semicolons <= 1;
}

void NoteProgramAsked(CursorReports& reports, int count) {
  for (int k = 0; k < count; ++k)
    reports.owed.push_back({false, 0, 0, std::chrono::steady_clock::now() + kCursorReportWait});
  while (reports.owed.size() > kMaxOwedReports) reports.owed.pop_front();
}

void NoteRelayAsked(CursorReports& reports, int row, int column) {
  reports.owed.push_back({true, row, column, std::chrono::steady_clock::now() + kCursorReportWait});
  while (reports.owed.size() > kMaxOwedReports) reports.owed.pop_front();
}

bool TakeCursorReport(CursorReports& reports, CursorReportAsked& asked) {
  if (reports.owed.empty()) return false;
  asked = reports.owed.front();
  reports.owed.pop_front();
  // The oldest entry is removed whoever asked; on false the caller passes the report on to the
  // program.
  return asked.byRelay;
}

bool RelayAwaitsReport(const CursorReports& reports) {
  for (const CursorReportAsked& asked : reports.owed)
    if (asked.byRelay && !asked.lapsed) return true;
  return false;
}

bool RelayMayGetReport(const CursorReports& reports) {
  for (const CursorReportAsked& asked : reports.owed)
    if (asked.byRelay) return true;
  return false;
}

bool LapseReports(CursorReports& reports, std::chrono::steady_clock::time_point now) {
  bool relayLapsed = false;
  for (CursorReportAsked& asked : reports.owed) {
    if (asked.lapsed || asked.lapses > now) continue;
    asked.lapsed = true;
    relayLapsed |= asked.byRelay;
  }
  while (!reports.owed.empty() && reports.owed.front().lapses + kLateAnswerWait <= now) reports.owed.pop_front();
  return relayLapsed;
}
