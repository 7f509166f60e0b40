/*
 * Keeps one screen-copy child per ShadowLink alive from the relay's side. Plain output collects in
 * the PlainBacklog and leaves as 'P' frames, while verbatim output first flushes that backlog and
 * goes as 'V' frames, with NoteScreenChanges tracking which screens the copy truly holds. Frames
 * accumulate in the outbox and are written without blocking through ServeShadow and PumpShadow,
 * which also ping a fed copy, watch its resident memory and replace it through LoseShadow.
 * SnapshotShadow is the only place that waits, polling until its 'S' request is answered. Pings
 * and snapshots draw from the same link.sequence, so their numbers never collide.
 */
#include "resident/shadow_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "resident/shadow_child.h"
#include "resident/shadow_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMemoryCheckEvery = std::chrono::seconds(1);
constexpr int kChannelBuffer = 1 << 20;

// The copy said it is still there: the next ping is due a while from now.
void PingAnswered(ShadowLink& link) {
  // A ping of 0 means none is outstanding; ShadowTimeout then waits on nextPing.
  link.ping = 0;
  link.nextPing = Clock::now() + kShadowPingEvery;
}

// Kills and reaps the child, retrying waitpid on EINTR, and drops every unsent frame. The restart
// counters and screen knowledge are left for the caller to handle.
void EndChild(ShadowLink& link) {
  if (link.fd >= 0) close(link.fd);
  link.fd = -1;
  if (link.pid > 0) {
    kill(link.pid, SIGKILL);
    while (waitpid(link.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  link.pid = -1;
  link.outbox.clear();
  link.outboxSent = 0;
  link.ping = 0;
  link.fedSincePing = false;
}

bool StartChild(ShadowLink& link) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  // The child never returns from RunShadowChild, so only the parent goes on to close the child's
  // end.
  if (child == 0) RunShadowChild(ends[1], link.rows, link.columns);
  close(ends[1]);
  link.fd = ends[0];
  link.pid = child;
  // Non-blocking, so WriteSome and ServeShadow never stall the relay. The larger send buffer lets
  // more output queue in the kernel before EAGAIN.
  fcntl(link.fd, F_SETFL, fcntl(link.fd, F_GETFL) | O_NONBLOCK);
  setsockopt(link.fd, SOL_SOCKET, SO_SNDBUF, &kChannelBuffer, sizeof kChannelBuffer);
  // The first memory check comes one second after the start.
  link.nextMemoryCheck = Clock::now() + kMemoryCheckEvery;
  return true;
}

// A fresh copy, unless too many were started lately: a stream that keeps
// killing copies must not keep the relay forking.
bool Restart(ShadowLink& link) {
  auto now = Clock::now();
  // Starts are counted per window: with 4 per 10 s, a fifth start within 10 s of windowStart is
  // refused, and the link stays without a copy until the window passes. The default windowStart
  // lies far in the past, so the first call always opens a fresh window.
  if (now - link.windowStart > kShadowRestartWindow) {
    link.windowStart = now;
    link.restarts = 0;
  }
  if (link.restarts >= kShadowRestartsPerWindow) return false;
  ++link.restarts;
  // Whatever came while there was no copy, the fresh one has not seen.
  link.knowledge.mainKnown = false;
  link.knowledge.alternateKnown = false;
  return StartChild(link);  // of the size last given
}

// Without a copy every screen is unknown; a fresh one is tried when the
// output next comes.
bool EnsureChild(ShadowLink& link) { return link.fd >= 0 || Restart(link); }

void Send(ShadowLink& link, char type, std::string_view payload) {
  // If no copy can be started, the frame is dropped.
  if (!EnsureChild(link)) return;
  // A copy this far behind is hung; its successor gets what comes now.
  if (link.outbox.size() - link.outboxSent > kShadowBacklogBound) {
    // LoseShadow tries a restart; when the restart is refused, fd stays -1 and this frame goes
    // nowhere.
    LoseShadow(link);
    if (link.fd < 0) return;
  }
  link.fedSincePing = true;
  // Frames stay well below the bound however large a stretch is.
  constexpr std::size_t kPiece = 1u << 20;
  // Splits the payload into frames of at most 1 MiB: 2.5 MiB gives 1, 1 and 0.5 MiB. The do-while
  // still sends one frame for an empty payload.
  do {
    std::string_view piece = payload.substr(0, kPiece);
    AppendFrame(link.outbox, type, piece);
    payload.remove_prefix(piece.size());
  } while (!payload.empty());
}

// Writes without waiting; false when the copy is gone.
bool WriteSome(ShadowLink& link) {
  // On EAGAIN the rest waits for the next POLLOUT. A zero-byte send or any other error means the
  // copy is gone.
  while (link.outboxSent < link.outbox.size()) {
    ssize_t count = send(link.fd, link.outbox.data() + link.outboxSent, link.outbox.size() - link.outboxSent,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      link.outboxSent += static_cast<std::size_t>(count);
      // What went is dropped in large steps, not a memmove per write.
      if (link.outboxSent == link.outbox.size()) {
        link.outbox.clear();
        link.outboxSent = 0;
      } else if (link.outboxSent > link.outbox.size() / 2) {
        // Erasing only once more than half has gone keeps the copying cost in proportion to the
        // data sent.
        link.outbox.erase(0, link.outboxSent);
        link.outboxSent = 0;
      }
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// The second field of statm counts resident pages, so it is multiplied by the page size. Any
// failure gives 0, which never triggers a replacement.
long ResidentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  FILE* file = std::fopen(path, "re");
  if (!file) return 0;
  long size = 0, resident = 0;
  int fields = std::fscanf(file, "%ld %ld", &size, &resident);
  std::fclose(file);
  return fields == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

void SendPlain(void* context, const char* bytes, std::size_t length) {
  Send(*static_cast<ShadowLink*>(context), 'P', std::string_view(bytes, length));
}

// What the backlog holds goes before anything that is not plain.
void FlushBacklog(ShadowLink& link) { FlushPlain(link.backlog, PassOn{&link, SendPlain}); }

void SinkPlain(void* context, const char* bytes, std::size_t length) {
  ShadowLink& link = *static_cast<ShadowLink*>(context);
  // The backlog may keep the bytes or pass plain output on through SendPlain as 'P' frames.
  AddPlain(link.backlog, bytes, length, PassOn{&link, SendPlain});
}

void SinkVerbatim(void* context, const char* bytes, std::size_t length) {
  ShadowLink& link = *static_cast<ShadowLink*>(context);
  // The backlog is flushed first so the 'V' frame follows all plain output that came before it.
  FlushBacklog(link);
  Send(link, 'V', std::string_view(bytes, length));
  // Only a copy that got the clear knows the screen from here.
  if (link.fd >= 0) NoteScreenChanges(link.knowledge, std::string_view(bytes, length));
}

// Returns a reference, so callers can mark the current screen known.
bool& CurrentKnown(ScreenKnowledge& knowledge) {
  return knowledge.inAlternate ? knowledge.alternateKnown : knowledge.mainKnown;
}

// One private mode set or reset, as far as it switches screens.
void NoteMode(ScreenKnowledge& knowledge, int mode, bool set) {
  if (mode == 1049) {  // enters a cleared alternate screen; leaving restores the main one
    knowledge.inAlternate = set;
    if (set) knowledge.alternateKnown = true;
  } else if (mode == 1047 || mode == 47) {
    // 47 and 1047 switch screens without clearing, so what is known of the entered screen stays as
    // it was.
    knowledge.inAlternate = set;
  }
}

}  // namespace

// Any byte other than ESC ends a home position, so ESC[H followed by text and then ESC[J does not
// count as a clear. An ESC in the last byte is not examined.
void NoteScreenChanges(ScreenKnowledge& knowledge, std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      knowledge.homed = false;
      continue;
    }
    // The home flag is read before it is reset, so only a sequence directly after the home sees
    // it.
    bool homed = knowledge.homed;
    knowledge.homed = false;
    if (bytes[i + 1] == 'c') {  // RIS: the main screen, cleared
      knowledge.inAlternate = false;
      knowledge.mainKnown = true;
      continue;
    }
    // Other escapes are skipped one byte at a time.
    if (bytes[i + 1] != '[') continue;
    std::size_t j = i + 2;
    bool isPrivate = j < bytes.size() && bytes[j] == '?';
    if (isPrivate) ++j;
    int modes[16];
    int count = 0;
    int value = 0;
    bool any = false;
    // At most 16 parameters are kept, each capped near 100000, and an empty one counts as 0.
    for (; j < bytes.size(); ++j) {
      char c = bytes[j];
      if (c >= '0' && c <= '9') {
        value = value > 100000 ? value : value * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        if (count < 16) modes[count++] = any ? value : 0;
        value = 0;
        any = false;
      } else {
        break;
      }
    }
    // A sequence cut off by the end of the stretch is not counted at all.
    if (j >= bytes.size()) break;
    if (count < 16) modes[count++] = any ? value : 0;
    char final = bytes[j];
    if (isPrivate && (final == 'h' || final == 'l')) {
      for (int k = 0; k < count; ++k) NoteMode(knowledge, modes[k], final == 'h');
    } else if (!isPrivate && final == 'J' && count == 1 && (modes[0] == 2 || (modes[0] == 0 && homed))) {
      // ED 2 clears the whole screen. ED 0 (or a bare ESC[J) clears only from the cursor on, so it
      // counts only right after a home: "ESC[HESC[J" marks the current screen known.
      CurrentKnown(knowledge) = true;
    } else if (!isPrivate && final == 'H' && count <= 2 && modes[0] <= 1 && (count < 2 || modes[1] <= 1)) {
      // A cursor move to row 1 and column 1 homes the cursor: ESC[H, ESC[1;1H and ESC[;H all
      // count.
      knowledge.homed = true;
    }
    // Scanning resumes after the final byte.
    i = j;
  }
}

bool OpenShadowLink(ShadowLink& link, int rows, int columns) {
  // Ends any previous copy. Starting through StartChild rather than Restart uses none of the
  // restart budget, and knowledge starts with both screens known.
  CloseShadowLink(link);
  link.rows = std::clamp(rows, 1, kMaxCopyRows);
  link.columns = std::clamp(columns, 1, kMaxCopyColumns);
  link.knowledge = ScreenKnowledge{};
  link.backlog = PlainBacklog{};
  link.backlog.rows = link.rows;
  return StartChild(link);
}

void CloseShadowLink(ShadowLink& link) { EndChild(link); }

OutputSink ShadowLinkSink(ShadowLink& link) { return OutputSink{&link, SinkPlain, SinkVerbatim}; }

void ResizeShadowLink(ShadowLink& link, int rows, int columns) {
  // Plain output held under the old row count goes out ahead of the resize frame.
  FlushBacklog(link);
  link.rows = std::clamp(rows, 1, kMaxCopyRows);
  link.backlog.rows = link.rows;
  link.columns = std::clamp(columns, 1, kMaxCopyColumns);
  Send(link, 'Z', EncodeResize(link.rows, link.columns));
}

int ShadowPollFd(const ShadowLink& link) { return link.fd; }

short ShadowPollEvents(const ShadowLink& link) {
  return static_cast<short>(POLLIN | (link.outboxSent < link.outbox.size() ? POLLOUT : 0));
}

int ShadowTimeout(const ShadowLink& link) {
  if (link.fd < 0) return -1;
  // With a ping outstanding, wake at its deadline; if the copy was fed since the last ping, wake
  // for the next one; otherwise there is no limit, so an idle copy is never pinged.
  auto due = link.ping ? link.pingSent + kShadowPingBound : link.fedSincePing ? link.nextPing : Clock::time_point::max();
  if (due == Clock::time_point::max()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
  // Adds 1 because duration_cast truncates: 2.4 ms left gives 3, so the loop wakes after the
  // deadline rather than just before it.
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void ServeShadow(ShadowLink& link, short revents) {
  if (link.fd < 0) return;
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    // The copy speaks only when asked: an answer to the ping is all it may say here.
    char buffer[kFrameHeader + 4 + 1];
    ssize_t count = recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    std::uint32_t sequence = 0;
    // If nothing is readable yet, this call returns without pumping.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Frame frame;
    std::size_t offset = 0;
    bool bad = false;
    if (count != static_cast<ssize_t>(kFrameHeader + 4) ||
        !NextFrame(std::string_view(buffer, static_cast<std::size_t>(count)), offset, frame, bad) ||
        frame.type != 'h' || !DecodeSequence(frame.payload, sequence) || sequence != link.ping) {
      LoseShadow(link);
      return;
    }
    PingAnswered(link);
  }
  PumpShadow(link);
}

void PumpShadow(ShadowLink& link) {
  if (link.fd < 0) return;
  auto now = Clock::now();
  // A copy busy for ever (an emulator caught in a loop) answers no ping.
  if (link.ping && now > link.pingSent + kShadowPingBound) {
    LoseShadow(link);
    return;
  }
  // Pings only a copy fed since its last answer, and only once nextPing is due.
  if (!link.ping && link.fedSincePing && now >= link.nextPing) {
    link.ping = ++link.sequence;
    link.pingSent = now;
    link.fedSincePing = false;
    AppendFrame(link.outbox, 'H', EncodeSequence(link.ping));
  }
  if (!WriteSome(link)) {
    LoseShadow(link);
    return;
  }
  // Reads /proc at most once per second.
  if (now >= link.nextMemoryCheck) {
    link.nextMemoryCheck = now + kMemoryCheckEvery;
    if (ResidentBytes(link.pid) > kShadowMemoryBound) LoseShadow(link);
  }
}

void LoseShadow(ShadowLink& link) {
  // The rate limit may refuse the restart. Then fd stays -1, and the next Send or snapshot tries
  // again through EnsureChild.
  EndChild(link);
  ++link.lost;
  link.knowledge.mainKnown = false;
  link.knowledge.alternateKnown = false;
  Restart(link);
}

void ForgetScreens(ShadowLink& link) {
  link.knowledge.mainKnown = false;
  link.knowledge.alternateKnown = false;
}

bool ScreenKnown(const ShadowLink& link) {
  // Without a copy, nothing counts as known.
  return link.fd >= 0 &&
         (link.knowledge.inAlternate ? link.knowledge.alternateKnown : link.knowledge.mainKnown);
}

ShadowSnapshot SnapshotShadow(ShadowLink& link) {
  ShadowSnapshot blank = BlankSnapshot(link.rows, link.columns);
  blank.known = false;
  // The backlog is flushed so the copy holds all plain output before the 'S' request reaches it.
  FlushBacklog(link);
  if (!EnsureChild(link)) return blank;
  std::uint32_t sequence = ++link.sequence;
  AppendFrame(link.outbox, 'S', EncodeSequence(sequence));
  std::string inbox;
  std::size_t offset = 0;
  auto deadline = Clock::now() + kShadowAnswerBound;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) break;
    // Polling with ShadowPollEvents also drains the outbox, so the request is written behind
    // everything already queued.
    pollfd wait{link.fd, ShadowPollEvents(link), 0};
    int ready = poll(&wait, 1, static_cast<int>(left) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (wait.revents & POLLOUT) {
      std::size_t before = link.outbox.size() - link.outboxSent;
      if (!WriteSome(link)) break;
      if (link.outbox.size() - link.outboxSent < before) deadline = Clock::now() + kShadowAnswerBound;  // catching up
    }
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[64 * 1024];
      ssize_t count = read(link.fd, buffer, sizeof buffer);
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count <= 0) break;
      inbox.append(buffer, static_cast<std::size_t>(count));
      Frame frame;
      bool bad = false;
      while (NextFrame(inbox, offset, frame, bad)) {
        std::uint32_t answered = 0;
        // An answer to the outstanding ping may arrive ahead of the snapshot and is accepted here.
        if (frame.type == 'h' && DecodeSequence(frame.payload, answered) && answered == link.ping) {
          PingAnswered(link);
          continue;
        }
        ShadowSnapshot snapshot;
        // Any other frame, or a snapshot that does not decode, is treated as corruption.
        if (frame.type != 's' || !DecodeSnapshot(frame.payload, answered, snapshot)) {
          bad = true;
          break;
        }
        // A snapshot answering an older request is skipped.
        if (answered == sequence) {
          // The copy can answer while its screen is still unknown, for instance after a restart
          // before any clear; the blank is returned then.
          snapshot.known = ScreenKnown(link);
          if (!snapshot.known) {
            blank.known = false;
            return blank;
          }
          return snapshot;
        }
      }
      if (bad) break;
    }
  }
  // A timeout, hang-up, read error or corrupt frame all end the copy.
  LoseShadow(link);
  return blank;
}
