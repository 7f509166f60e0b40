// The screen copy in its own process: the frames both ends exchange, the
// checks the relay makes on what the copy sends, and the copy's life.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "resident/shadow_child.h"
#include "resident/shadow_process.h"
#include "resident/shadow_protocol.h"

namespace {

// Reads a row as ASCII, with empty and non-ASCII cells as spaces, trailing spaces cut; for an
// all-blank row find_last_not_of gives npos, npos + 1 wraps to 0, and the result is "".
std::string Text(const ShadowSnapshot& snapshot, int row) {
  std::string text;
  for (int column = 1; column <= snapshot.columns; ++column) {
    const SnapshotCell& cell = SnapshotCellAt(snapshot, row, column);
    text += cell.count && cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0]) : ' ';
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What the relay does with output: the tracker sorts it into the link.
void Output(ShadowLink& link, OutputTracker& tracker, std::string_view bytes) {
  // The sink only queues into the link; PumpShadow is what moves the queued bytes towards the
  // copy.
  TrackOutput(tracker, bytes.data(), 0, bytes.size(), ShadowLinkSink(link));
  PumpShadow(link);
}

TEST(ShadowProtocol, FramesAreCutWhereTheyEndAndNotBefore) {
  std::string stream;
  AppendFrame(stream, 'P', "hello");
  AppendFrame(stream, 'S', EncodeSequence(7));
  // Every prefix of the stream is parsed: a 'P' frame is a 5-byte header plus "hello", 10 bytes,
  // so a cut below 10 yields nothing, and only the full stream yields both frames.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string_view part = std::string_view(stream).substr(0, cut);
    std::size_t offset = 0;
    Frame frame;
    bool bad = false;
    int frames = 0;
    while (NextFrame(part, offset, frame, bad)) ++frames;
    // A frame that is merely incomplete must leave bad false, because it is waited for rather than
    // refused.
    EXPECT_FALSE(bad);
    EXPECT_EQ(frames, cut < 10 ? 0 : cut < stream.size() ? 1 : 2) << "cut " << cut;
  }
  // The header declares a payload length near 2^31, read little-endian as in the 'h' reply below;
  // such a length is reported as bad instead of being waited for.
  std::string huge = "P\xff\xff\xff\x7f";
  std::size_t offset = 0;
  Frame frame;
  bool bad = false;
  EXPECT_FALSE(NextFrame(huge, offset, frame, bad));
  EXPECT_TRUE(bad);
}

TEST(ShadowProtocol, SnapshotRoundTripsAndHostileOnesAreTamed) {
  ShadowSnapshot snapshot = BlankSnapshot(2, 3);
  snapshot.cursorRow = 2;
  snapshot.cursorColumn = 3;
  snapshot.pen.bold = true;
  snapshot.pen.foreground = SnapshotColour{false, true, 196, 255, 0, 0};
  SnapshotCell& cell = snapshot.cells[1];
  cell.count = 2;
  cell.chars[0] = U'e';
  // A combining accent as the second character checks that cells with more than one code point
  // survive the round trip.
  cell.chars[1] = U'\u0301';
  cell.pen.background = SnapshotColour{false, false, 0, 1, 2, 3};
  snapshot.cells[4].continuation = true;
  std::uint32_t sequence = 0;
  ShadowSnapshot back;
  ASSERT_TRUE(DecodeSnapshot(EncodeSnapshot(41, snapshot), sequence, back));
  EXPECT_EQ(sequence, 41u);
  EXPECT_EQ(back.rows, 2);
  EXPECT_EQ(back.columns, 3);
  EXPECT_EQ(back.cursorRow, 2);
  EXPECT_EQ(back.cursorColumn, 3);
  EXPECT_EQ(back.pen, snapshot.pen);
  EXPECT_EQ(back.cells[1].count, 2);
  EXPECT_EQ(back.cells[1].chars[1], U'\u0301');
  EXPECT_EQ(back.cells[1].pen, cell.pen);
  EXPECT_TRUE(back.cells[4].continuation);

  // A copy gone bad: controls in a cell, the cursor off the screen, a cut payload.
  snapshot.cells[0].count = 1;
  snapshot.cells[0].chars[0] = U'\x1b';
  snapshot.cursorRow = 9;
  std::string bytes = EncodeSnapshot(1, snapshot);
  ASSERT_TRUE(DecodeSnapshot(bytes, sequence, back));
  // An escape stored in a cell comes back as U+FFFD, and the cursor row of 9 is pulled back onto
  // the 2-row screen.
  EXPECT_EQ(back.cells[0].chars[0], U'\uFFFD');
  EXPECT_EQ(back.cursorRow, 2);
  // A payload one byte short fails as a whole, with no partial snapshot accepted.
  EXPECT_FALSE(DecodeSnapshot(std::string_view(bytes).substr(0, bytes.size() - 1), sequence, back));
  bytes[4] = '\xff';  // rows past the bound
  bytes[5] = '\xff';
  EXPECT_FALSE(DecodeSnapshot(bytes, sequence, back));
}

TEST(ShadowProtocol, RepaintNeverCarriesAControl) {
  ShadowSnapshot snapshot = BlankSnapshot(1, 2);
  snapshot.cells[0].count = 1;
  // In UTF-8 U+009B is C2 9B, so finding no C2 byte shows it never went out as-is; it is replaced
  // by EF BF BD, the encoding of U+FFFD.
  snapshot.cells[0].chars[0] = U'\x9b';  // would start a sequence on some terminals
  std::string out;
  AppendRepaint(snapshot, out, 1, 1, 1, 2);
  EXPECT_EQ(out.find('\xc2'), std::string::npos) << out;
  EXPECT_NE(out.find("\xef\xbf\xbd"), std::string::npos);
}

TEST(ScreenKnowledge, ClearsAndSwitchesMakeTheScreenKnownAgain) {
  struct Case {
    std::string_view bytes;
    bool mainKnown, alternateKnown, inAlternate;
  } cases[] = {
      {"\x1b[J", false, false, false},
      {"\x1b[2J", true, false, false},
      {"\x1b" "c", true, false, false},
      {"\x1b[?1049h", false, true, true},
      {"\x1b[?1049h\x1b[?1049l", false, true, false},  // back on the screen it never saw
      {"\x1b[?1047h", false, false, true},
      {"\x1b[?1047h\x1b[2J\x1b[?1047l", false, true, false},
      {"\x1b[?1;1049h", false, true, true},
      {"\x1b[2;2H\x1b[2J", true, false, false},
      {"\x1b[H\x1b[J", true, false, false},  // what clear(1) sends
      {"\x1b[1;1H\x1b[0J", true, false, false},
      {"\x1b[2;1H\x1b[J", false, false, false},
      {"\x1b[Hx\x1b[J", false, false, false},
  };
  // Each case starts with nothing known; the leading escape is dropped from the failure message so
  // that it prints readably.
  for (const Case& c : cases) {
    // An erase to the end counts as a full clear only when the cursor is at home with nothing
    // written since; 1049 clears the alternate screen when it switches and 1047 does not, so the
    // 1047 cases need 2J.
    ScreenKnowledge knowledge{false, false, false};
    NoteScreenChanges(knowledge, c.bytes);
    EXPECT_EQ(knowledge.mainKnown, c.mainKnown) << c.bytes.substr(1);
    EXPECT_EQ(knowledge.alternateKnown, c.alternateKnown) << c.bytes.substr(1);
    EXPECT_EQ(knowledge.inAlternate, c.inAlternate) << c.bytes.substr(1);
  }
}

TEST(ShadowChild, CarriesOutFramesAndRefusesUnknownOnes) {
  ShadowScreen shadow;
  ASSERT_TRUE(OpenShadow(shadow, 3, 10));
  std::string reply;
  // 'P' and 'V' bytes are both carried out, as the snapshot below shows: "ab" on row 1 and the
  // cursor moved to 3,2 by V.
  EXPECT_TRUE(HandleShadowFrame(shadow, Frame{'P', "ab\r\n"}, reply));
  EXPECT_TRUE(HandleShadowFrame(shadow, Frame{'V', "\x1b[3;2H"}, reply));
  std::string size = EncodeResize(4, 12);
  EXPECT_TRUE(HandleShadowFrame(shadow, Frame{'Z', size}, reply));
  // A one-byte resize payload, a resize to zero rows and an unknown frame type are all refused,
  // and none of them writes a reply.
  EXPECT_FALSE(HandleShadowFrame(shadow, Frame{'Z', "\x01"}, reply));
  EXPECT_FALSE(HandleShadowFrame(shadow, Frame{'Z', EncodeResize(0, 5)}, reply));
  EXPECT_FALSE(HandleShadowFrame(shadow, Frame{'x', ""}, reply));
  EXPECT_TRUE(reply.empty());
  EXPECT_TRUE(HandleShadowFrame(shadow, Frame{'H', EncodeSequence(9)}, reply));
  // The explicit length keeps the embedded NULs: an 'h' frame with a 4-byte length, then sequence
  // 9 echoed back in little-endian order.
  EXPECT_EQ(reply, std::string("h\x04\0\0\0\x09\0\0\0", 9));
  reply.clear();
  std::string sequence = EncodeSequence(5);
  // 'S' replies with a full frame whose payload is a snapshot tagged with the asked sequence,
  // taken after the resize to 4 by 12.
  EXPECT_TRUE(HandleShadowFrame(shadow, Frame{'S', sequence}, reply));
  std::size_t offset = 0;
  Frame frame;
  bool bad = false;
  ASSERT_TRUE(NextFrame(reply, offset, frame, bad));
  std::uint32_t answered = 0;
  ShadowSnapshot snapshot;
  ASSERT_TRUE(DecodeSnapshot(frame.payload, answered, snapshot));
  EXPECT_EQ(answered, 5u);
  EXPECT_EQ(snapshot.rows, 4);
  EXPECT_EQ(snapshot.columns, 12);
  EXPECT_EQ(Text(snapshot, 1), "ab");
  EXPECT_EQ(snapshot.cursorRow, 3);
  EXPECT_EQ(snapshot.cursorColumn, 2);
  CloseShadow(shadow);
}

TEST(ShadowChild, KnowsWhenTheTerminalWaitsToWrap) {
  const std::string row(80, 'x');
  struct Case {
    const char* name;
    std::string output;
    bool waits;
  } cases[] = {
      {"a full row", row, true},
      {"one short", row.substr(1), false},
      {"then a carriage return", row + "\r", false},
      {"then a colour", row + "\x1b[31m", true},
      {"then a move", row + "\x1b[2;1H", false},
      {"a wide glyph at the end", row.substr(2) + "\xe6\x96\x87", true},
      {"wrapped on to the next row", row + "y", false},
  };
  // Each case gets its own 80-column copy, so one case's pending wrap cannot carry into the next.
  for (const Case& c : cases) {
    ShadowScreen shadow;
    ASSERT_TRUE(OpenShadow(shadow, 3, 80));
    OutputTracker tracker;
    ResetTracker(tracker, 3);
    TrackOutput(tracker, c.output.data(), 0, c.output.size(), ShadowSink(shadow));
    FlushShadow(shadow);
    EXPECT_EQ(TakeSnapshot(shadow).pendingWrap, c.waits) << c.name;
    CloseShadow(shadow);
  }
}

// Each test gets a copy process on a 5 by 20 screen and a tracker for 5 rows, and TearDown closes
// the link.
class ShadowLinkTest : public ::testing::Test {
 protected:
  ShadowLink link;
  OutputTracker tracker;
  void SetUp() override {
    ResetTracker(tracker, 5);
    ASSERT_TRUE(OpenShadowLink(link, 5, 20));
  }
  void TearDown() override { CloseShadowLink(link); }
};

TEST_F(ShadowLinkTest, TheCopyHoldsNothingButItsSocketAndRunsConfined) {
  std::string proc = "/proc/" + std::to_string(link.pid);
  // Writing and reading back first shows the copy has finished its set-up, so the checks below see
  // its final confinement and descriptors.
  Output(link, tracker, "x");
  EXPECT_EQ(Text(SnapshotShadow(link), 1), "x");  // it is past its set-up
  std::ifstream status(proc + "/status");
  std::string line, seccomp;
  while (std::getline(status, line))
    if (line.rfind("Seccomp:", 0) == 0) seccomp = line;
  // In /proc, Seccomp 2 means a seccomp filter is in force.
  EXPECT_EQ(seccomp, "Seccomp:\t2");
  // Standard error may stay for a sanitizer's report; nothing else of the relay's.
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
    std::string fd = entry.path().filename().string();
    std::string target = std::filesystem::read_symlink(entry.path()).string();
    // Descriptors 0 and 1 must lead to /dev/null and 3 to a socket, and any other descriptor must
    // be 2.
    if (fd == "0" || fd == "1") EXPECT_EQ(target, "/dev/null");
    else if (fd == "3") EXPECT_EQ(target.rfind("socket:", 0), 0u) << target;
    else EXPECT_EQ(fd, "2") << target;
  }
}

TEST_F(ShadowLinkTest, SnapshotShowsEverythingSentAndTheCursor) {
  Output(link, tracker, "\x1b[31mred\x1b[0m plain\r\nline two\x1b[4;7H");
  ShadowSnapshot snapshot = SnapshotShadow(link);
  EXPECT_TRUE(snapshot.known);
  EXPECT_EQ(Text(snapshot, 1), "red plain");
  EXPECT_EQ(Text(snapshot, 2), "line two");
  EXPECT_EQ(snapshot.cursorRow, 4);
  EXPECT_EQ(snapshot.cursorColumn, 7);
  EXPECT_EQ(ShadowCellAt(snapshot, 1, 1).attribute, 0x04);
  // After a resize, the next snapshot reports the new size.
  ResizeShadowLink(link, 3, 10);
  snapshot = SnapshotShadow(link);
  EXPECT_EQ(snapshot.rows, 3);
  EXPECT_EQ(snapshot.columns, 10);
}

TEST_F(ShadowLinkTest, ACopyThatDiesIsReplacedAndTheScreenIsUnknownUntilCleared) {
  Output(link, tracker, "before");
  ASSERT_TRUE(SnapshotShadow(link).known);
  pid_t first = link.pid;
  kill(first, SIGKILL);
  // The snapshot call finds the copy dead, starts a new one and counts the loss; the new copy has
  // seen nothing, so the screen is unknown and blank.
  ShadowSnapshot snapshot = SnapshotShadow(link);  // finds it gone
  EXPECT_FALSE(snapshot.known);
  EXPECT_EQ(Text(snapshot, 1), "");
  EXPECT_NE(link.pid, first);
  EXPECT_EQ(link.lost, 1);
  // Plain text does not make the screen known again; only the home and 2J that follow do.
  Output(link, tracker, "still unknown");
  EXPECT_FALSE(SnapshotShadow(link).known);
  Output(link, tracker, "\x1b[H\x1b[2Jafter");
  snapshot = SnapshotShadow(link);
  EXPECT_TRUE(snapshot.known);
  EXPECT_EQ(Text(snapshot, 1), "after");
}

TEST_F(ShadowLinkTest, AHungCopyIsReplacedAfterTheBound) {
  kill(link.pid, SIGSTOP);
  pid_t stopped = link.pid;
  // The stopped copy never answers, so the snapshot gives up after its bound and returns an
  // unknown screen; the old process is ended and reaped, which makes kill with signal 0 fail.
  ShadowSnapshot snapshot = SnapshotShadow(link);
  EXPECT_FALSE(snapshot.known);
  EXPECT_NE(link.pid, stopped);
  EXPECT_NE(kill(stopped, 0), 0);  // ended and reaped
}

TEST_F(ShadowLinkTest, ACopyThatStopsAnsweringWhileRelayingIsReplaced) {
  Output(link, tracker, "text");
  pid_t stuck = link.pid;
  kill(stuck, SIGSTOP);
  // The relay's loop: output keeps coming, and the loop wakes when the copy's health is due.
  for (int round = 0; round < 1000 && link.lost == 0; ++round) {
    Output(link, tracker, "\x1b[H.");  // a move: it goes to the copy at once, not held with plain text
    pollfd wait{ShadowPollFd(link), ShadowPollEvents(link), 0};
    int timeout = ShadowTimeout(link);
    if (poll(&wait, 1, timeout < 0 ? 100 : timeout) > 0) ServeShadow(link, wait.revents);
    PumpShadow(link);
  }
  EXPECT_EQ(link.lost, 1);
  EXPECT_NE(link.pid, stuck);
  EXPECT_NE(kill(stuck, 0), 0);
}

TEST_F(ShadowLinkTest, ACopyFarBehindIsReplacedAndTheRelayNeverWaitsForIt) {
  pid_t stuck = link.pid;
  kill(stuck, SIGSTOP);
  // Moves among the text: what scrolls away is not held back, all of it goes to the copy.
  std::string lines;
  // Each round sends 4096 lines with moves to the stopped copy, so its socket fills; the loss must
  // be found while Output keeps returning, within 10000 rounds.
  for (int i = 0; i < 4096; ++i) lines += "\x1b[Ha line of text that stays\r\n";
  for (int round = 0; round < 10000 && link.lost == 0; ++round)
    Output(link, tracker, lines);  // returns at once each time: nothing waits for the copy
  EXPECT_EQ(link.lost, 1);
  EXPECT_NE(link.pid, stuck);
  // The new copy becomes known only through this clear, after which it shows the text written
  // after the clear.
  Output(link, tracker, "\x1b[H\x1b[2Jfresh");
  EXPECT_EQ(Text(SnapshotShadow(link), 1), "fresh");
}

TEST_F(ShadowLinkTest, RestartsAreRationedWhenCopiesKeepDying) {
  // Losing the copy more often than the window allows leaves no copy at all, shown by a negative
  // descriptor.
  for (int i = 0; i < kShadowRestartsPerWindow + 2; ++i) LoseShadow(link);
  EXPECT_LT(link.fd, 0);  // no copy: the relay relays on without one
  Output(link, tracker, "\x1b[2Jtext");
  EXPECT_FALSE(SnapshotShadow(link).known);
  // A copy started later has not seen that clear.
  link.windowStart = {};
  Output(link, tracker, "\x1b[Hmore");
  EXPECT_GE(link.fd, 0);
  EXPECT_FALSE(SnapshotShadow(link).known);
}

TEST_F(ShadowLinkTest, NoticesADeadCopyWhileRelaying) {
  kill(link.pid, SIGKILL);
  pollfd wait{ShadowPollFd(link), ShadowPollEvents(link), 0};
  // Waiting up to 10 seconds, the dead copy's socket becomes ready; ServeShadow counts the loss
  // and starts a new copy, so the descriptor is valid again.
  ASSERT_EQ(poll(&wait, 1, 10000), 1);
  ServeShadow(link, wait.revents);
  EXPECT_EQ(link.lost, 1);
  EXPECT_GE(link.fd, 0);
}

}  // namespace
