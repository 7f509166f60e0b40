// The relay's end of the screen copy. The copy (libvterm) runs in a child
// process (shadow_child.h); the relay sends it the program's output as the
// tracker sorts it, never waits for it while relaying, and asks it for a
// snapshot only when a pop-up needs one.
//
// A copy that dies, stops answering, falls too far behind or grows past its
// memory bound is ended and a fresh one started. The fresh copy has not
// seen what is on the screen, so the screen counts as unknown until the
// program clears it (ED 2, ED from the home position, RIS, or entering the
// alternate screen with ?1049) and stays unknown on a screen it had not
// cleared.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "resident/output_tracker.h"
#include "resident/plain_backlog.h"
#include "resident/shadow_snapshot.h"

// How long the pop-up waits for the copy without seeing it make progress.
inline constexpr auto kShadowAnswerBound = std::chrono::milliseconds(1000);
// How long a copy given output may take to say it is still there: longer
// than any backlog it may be working through.
inline constexpr auto kShadowPingBound = std::chrono::milliseconds(5000);
inline constexpr auto kShadowPingEvery = std::chrono::milliseconds(1000);
// Output the copy may lag behind by before it counts as hung.
inline constexpr std::size_t kShadowBacklogBound = 64u << 20;
// Resident memory past which the copy is replaced.
inline constexpr long kShadowMemoryBound = 256l << 20;
// Fresh copies started within one restart window at most.
inline constexpr int kShadowRestartsPerWindow = 4;
inline constexpr auto kShadowRestartWindow = std::chrono::seconds(10);

// Which screens the copy holds truly.
struct ScreenKnowledge {
  bool mainKnown = true;
  bool alternateKnown = true;
  bool inAlternate = false;
  bool homed = false;  // the last sequence put the cursor home
};

struct ShadowLink {
  pid_t pid = -1;
  int fd = -1;
  int rows = 0;     // the size the copy was last given
  int columns = 0;
  std::string outbox;  // frames for the copy; the first outboxSent bytes have gone
  std::size_t outboxSent = 0;
  PlainBacklog backlog;  // plain output not yet framed: what scrolls away never crosses
  std::uint32_t sequence = 0;
  ScreenKnowledge knowledge;
  int restarts = 0;
  std::chrono::steady_clock::time_point windowStart{};
  std::chrono::steady_clock::time_point nextMemoryCheck{};
  std::uint32_t ping = 0;  // the 'H' awaiting its answer, 0 for none
  std::chrono::steady_clock::time_point pingSent{};
  std::chrono::steady_clock::time_point nextPing{};
  bool fedSincePing = false;
  int lost = 0;  // copies ended so far, for tests and diagnostics
};

// Starts the first copy of the size; false when no process can be made.
bool OpenShadowLink(ShadowLink& link, int rows, int columns);
void CloseShadowLink(ShadowLink& link);

// Where the tracker hands the output for the copy.
OutputSink ShadowLinkSink(ShadowLink& link);
void ResizeShadowLink(ShadowLink& link, int rows, int columns);

// The main loop's part: the descriptor to poll (-1 for none) with its
// events, how long the loop may sleep before the copy's health is due
// (-1: no limit), and what to do when it is ready. PumpShadow writes what
// the copy takes now and checks its health; it never waits.
int ShadowPollFd(const ShadowLink& link);
short ShadowPollEvents(const ShadowLink& link);
int ShadowTimeout(const ShadowLink& link);
void ServeShadow(ShadowLink& link, short revents);
void PumpShadow(ShadowLink& link);

// The copy once it has caught up with everything sent. A copy that does not
// answer is replaced, and the snapshot is then blank with `known` false.
ShadowSnapshot SnapshotShadow(ShadowLink& link);
bool ScreenKnown(const ShadowLink& link);

// The terminal may show something else than the copy (after a resize):
// every screen counts as unknown until the program clears it.
void ForgetScreens(ShadowLink& link);

// Ends the copy as if it had failed; for tests.
void LoseShadow(ShadowLink& link);

// Follows the screen switches and clears in a verbatim stretch of output.
void NoteScreenChanges(ScreenKnowledge& knowledge, std::string_view bytes);
