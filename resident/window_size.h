// A resize, as terminals carry it out differently. xterm cuts rows short
// and keeps the rest; kitty, foot, VTE, Alacritty and tmux rewrap long rows
// and, when the height changes, may pull rows back from the scroll-back.
// The copy (libvterm) does as xterm. So after a resize the screen stays
// known only where every terminal agrees, and the terminal is asked where
// its cursor is (a cursor position report) to be sure: a report that
// differs from the copy's cursor makes the screen unknown, as a lost copy
// does, until the program clears it.
#pragma once

#include <chrono>
#include <deque>
#include <string_view>

#include "resident/shadow_snapshot.h"

// Whether terminals may show `before` differently once `columns` wide:
// text would be cut or rewrapped, or rows joined. (A new height the
// cursor report tells.)
bool ResizeMayDiffer(const ShadowSnapshot& before, int columns);

// A cursor position report, "ESC [ row ; column R".
bool ParseCursorReport(std::string_view unit, int& row, int& column);
// Whether a unit not yet complete may grow into one.
bool MayBeCursorReport(std::string_view unit);

// Who asked for each report the terminal owes, oldest first: the terminal
// answers in the order it was asked, so each answer goes to its asker.
struct CursorReportAsked {
  bool byRelay = false;
  int row = 0, column = 0;  // where the copy had the cursor when the relay asked
  std::chrono::steady_clock::time_point lapses{};
  bool lapsed = false;  // waited for long enough; a late answer is still taken
};

struct CursorReports {
  std::deque<CursorReportAsked> owed;
  int programAsked = 0;  // the program's requests counted so far
};

// How long an unanswered request is waited for.
inline constexpr auto kCursorReportWait = std::chrono::milliseconds(1000);
// How long after that its answer is still taken as an answer (a slow link):
// later it would reach the program as if typed.
inline constexpr auto kLateAnswerWait = std::chrono::seconds(10);
// Requests older than this many are forgotten.
inline constexpr std::size_t kMaxOwedReports = 64;

// The program asked `count` more times (DSR 6 seen in its output).
void NoteProgramAsked(CursorReports& reports, int count);
void NoteRelayAsked(CursorReports& reports, int row, int column);
// A report arrived: true when it answers the relay, with what the relay
// expected in `asked`; false when it goes on to the program.
bool TakeCursorReport(CursorReports& reports, CursorReportAsked& asked);
// The relay is still owed an answer that has not lapsed.
bool RelayAwaitsReport(const CursorReports& reports);
// The relay may still be sent an answer, lapsed or not.
bool RelayMayGetReport(const CursorReports& reports);
// Marks requests lapsed and drops those past the late wait; true when one
// of the relay's lapsed unanswered just now.
bool LapseReports(CursorReports& reports, std::chrono::steady_clock::time_point now);
