/*
 * Tests for the resident relay's control socket: how its private directory and socket name are
 * chosen, how a listener claims, replaces and removes the socket file, how a relay serves requests
 * from connected clients, and how requests and replies are parsed. ListenTest owns a scratch
 * directory, a socket path inside it and one ControlSocket, and closes that socket when the test
 * ends. ServeTest builds on it: it listens for a Relay, arms it, and drives it through Turn, which
 * gathers poll entries with AppendControlPolls, bounds the wait with ControlTimeout and then hands
 * the results to ServeControl. ListenAt must succeed before any Turn.
 */
#include "resident/resident_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "control_peer.h"
#include "resident/relay.h"
#include "support/temp_dir.h"

namespace {

// What a program arms the relay with, named in every message.
constexpr std::string_view kTestIdentification = "-=- Test -=-";

// Uses lstat, so a symlink reports its own mode rather than its target's. A result of 0 means
// nothing is at the path, which the removal checks rely on.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// The directory: $XDG_RUNTIME_DIR when private, else <TMPDIR>/synorama-<uid>;
// anything not a private directory of this user is passed over.
TEST(ResidentDirectory, TakesOnlyADirectoryOfThisUserThatOthersCannotEnter) {
  uid_t me = geteuid();
  std::string fallback = "synorama-" + std::to_string(me);
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setUp;
    // The special value "relative" makes the test pass the bare relative name "run" instead of a
    // path under the scratch directory.
    const char* runtime;  // relative to the scratch directory; null for unset
    bool create;
    const char* expected;  // relative to the scratch directory; "" for none
  };
  // chmod after mkdir sets the exact bits whatever the umask, since mkdir's mode is masked by it;
  // a mode such as 0701 would otherwise lose bits under a umask of 077.
  auto dir = [](const TempDir& t, const char* name, mode_t mode) {
    mkdir((t / name).c_str(), mode);
    chmod((t / name).c_str(), mode);
  };
  // Each case whose runtime directory is rejected also makes the fallback, so the expected result
  // shows the runtime was passed over rather than that nothing was usable.
  const Case cases[] = {
      {"private runtime", [&](const TempDir& t) { dir(t, "run", 0700); }, "run", false, "run"},
      {"runtime with a trailing slash", [&](const TempDir& t) { dir(t, "run", 0700); }, "run/", false, "run"},
      {"runtime others may search", [&](const TempDir& t) { dir(t, "run", 0701); dir(t, fallback.c_str(), 0700); },
       "run", false, fallback.c_str()},
      {"runtime of the group", [&](const TempDir& t) { dir(t, "run", 0750); dir(t, fallback.c_str(), 0700); },
       "run", false, fallback.c_str()},
      {"runtime a symlink", [&](const TempDir& t) {
         dir(t, "real", 0700);
         dir(t, fallback.c_str(), 0700);
         symlink((t / "real").c_str(), (t / "run").c_str());
       }, "run", false, fallback.c_str()},
      {"runtime a symlink, named with a slash", [&](const TempDir& t) {
         dir(t, "real", 0700);
         dir(t, fallback.c_str(), 0700);
         symlink((t / "real").c_str(), (t / "run").c_str());
       }, "run/", false, fallback.c_str()},
      {"runtime relative", [&](const TempDir& t) { dir(t, "run", 0700); dir(t, fallback.c_str(), 0700); },
       "relative", false, fallback.c_str()},
      {"runtime missing", [&](const TempDir& t) { dir(t, fallback.c_str(), 0700); }, "run", false,
       fallback.c_str()},
      {"fallback missing, not made", [](const TempDir&) {}, nullptr, false, ""},
      {"fallback made", [](const TempDir&) {}, nullptr, true, fallback.c_str()},
      {"fallback of mode 0755", [&](const TempDir& t) { dir(t, fallback.c_str(), 0755); }, nullptr, true, ""},
      {"fallback of mode 0600", [&](const TempDir& t) { dir(t, fallback.c_str(), 0600); }, nullptr, true, ""},
      {"fallback a symlink", [&](const TempDir& t) {
         dir(t, "real", 0700);
         symlink((t / "real").c_str(), (t / fallback).c_str());
       }, nullptr, true, ""},
      {"fallback a file", [&](const TempDir& t) { WriteFileText(t / fallback, ""); }, nullptr, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    c.setUp(t);
    // An unset runtime maps to an empty string that is then not passed at all; a trailing slash in
    // the case name is kept, because appending "run/" to the scratch path preserves it.
    std::string runtime = c.runtime == nullptr                  ? ""
                          : std::string(c.runtime) == "relative" ? "run"
                                                                 : t / c.runtime;
    // An empty expected name means the function must return "" because no acceptable directory
    // exists.
    std::string expected = *c.expected ? t / c.expected : "";
    // Passing nullptr, not "", lets the function tell an unset variable apart from a set one.
    EXPECT_EQ(ResidentDirectoryFrom(c.runtime ? runtime.c_str() : nullptr, t.path.c_str(), me, c.create), expected);
  }
}

TEST(ResidentDirectory, AFallbackMadeUnderATightUmaskIsStillPrivate) {
  TempDir t;
  // Under umask 0277, a plain mkdir with mode 0700 would yield 0500, so this checks that the
  // function still ends with exactly 0700. The old mask is restored before any assertion so later
  // tests run under it.
  mode_t mask = umask(0277);
  std::string directory = ResidentDirectoryFrom(nullptr, t.path.c_str(), geteuid(), true);
  umask(mask);
  EXPECT_EQ(directory, t / ("synorama-" + std::to_string(geteuid())));
  EXPECT_EQ(ModeOf(directory) & 07777, 0700u);
}

TEST(ResidentDirectory, ADirectoryOfAnotherUserIsPassedOver) {
  // Another user's directories, as that user would see ours: made by us, asked for them.
  TempDir t;
  // The directories are owned by the real user but looked up for uid + 1, so an owner mismatch
  // must make both the runtime and the fallback unusable.
  uid_t other = geteuid() + 1;
  std::string runtime = t / "run";
  mkdir(runtime.c_str(), 0700);
  mkdir((t / ("synorama-" + std::to_string(other))).c_str(), 0700);
  EXPECT_EQ(ResidentDirectoryFrom(runtime.c_str(), t.path.c_str(), other, true), "");
  // A real one of nobody's, where we can make it.
  std::string mine = t / ("synorama-" + std::to_string(geteuid()));
  mkdir(mine.c_str(), 0700);
  // The test is skipped when the directories cannot be given away, which the message ties to
  // lacking root.
  if (!GiveToNobody(mine) || !GiveToNobody(runtime)) GTEST_SKIP() << "needs root to give a directory away";
  EXPECT_EQ(ResidentDirectoryFrom(runtime.c_str(), t.path.c_str(), geteuid(), true), "");
}

TEST(ResidentDirectory, TheSocketIsNamedAfterTheTerminal) {
  // The name is "synorama-" followed by the device's major and minor numbers joined by a dot, e.g.
  // 136 and 7 give "synorama-136.7".
  EXPECT_EQ(ResidentSocketPath("/run/user/1000", makedev(136, 7)), "/run/user/1000/synorama-136.7");
  EXPECT_EQ(ResidentSocketPath("", makedev(136, 7)), "");
  // A 101-character directory plus "/synorama-136.7" is 116 bytes, more than a Unix socket
  // address's sun_path holds (108 bytes on Linux), so no path is returned.
  EXPECT_EQ(ResidentSocketPath("/" + std::string(100, 'd'), makedev(136, 7)), "");  // no room in an address
}

class ListenTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "synorama-136.7";
  ControlSocket control;
  // Closing in the destructor keeps a failed assertion from leaving a listener or its file behind.
  ~ListenTest() override { CloseControl(control); }

  // A connection reaches our listener when it turns up in accept.
  bool ReachesUs() {
    // Connects as a client, waits up to 5 s for the listener to become readable, then accepts and
    // closes both ends; the result is true only if the connection both arrived and was accepted.
    int client = ConnectControl(path);
    if (client < 0) return false;
    pollfd wait{control.listener, POLLIN, 0};
    bool reached = poll(&wait, 1, 5000) == 1;
    int accepted = accept(control.listener, nullptr, nullptr);
    close(client);
    if (accepted >= 0) close(accepted);
    return reached && accepted >= 0;
  }
};

TEST_F(ListenTest, ListensOnAFileOnlyTheUserMayUseAndRemovesItAtTheEnd) {
  ASSERT_TRUE(ListenAt(control, path));
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
  // The socket file must carry mode 0600 exactly, so only its owner can connect.
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  EXPECT_TRUE(ReachesUs());
  CloseControl(control);
  // Closing must unlink the file, so ModeOf finds nothing, and must reset the listener to -1.
  EXPECT_EQ(ModeOf(path), 0u);
  EXPECT_EQ(control.listener, -1);
}

// Each case leaves something at the path that no relay answers on; ListenAt must take the path
// over and then accept connections.
TEST_F(ListenTest, ReplacesWhatNobodyAnswersOn) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> leave;
  } cases[] = {
      {"a dead relay's socket", [](const std::string& p) {
         ControlSocket dead;
         ASSERT_TRUE(ListenAt(dead, p));
         // Only the descriptor is closed and the file stays, so a connect to it is refused.
         close(dead.listener);  // died without removing its file
       }},
      {"a plain file", [](const std::string& p) { WriteFileText(p, "left over"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.leave(path);
    ASSERT_TRUE(ListenAt(control, path));
    EXPECT_TRUE(ReachesUs());
    CloseControl(control);
  }
}

TEST_F(ListenTest, LeavesALiveRelayOfOursAlone) {
  ControlSocket live;
  ASSERT_TRUE(ListenAt(live, path));
  // A second ListenAt on a path where a live listener answers must fail and leave its own listener
  // at -1.
  EXPECT_FALSE(ListenAt(control, path));
  EXPECT_EQ(control.listener, -1);
  CloseControl(control);  // the one that failed removes nothing
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
  // The swap moves the live listener into the fixture's control so ReachesUs checks it; the
  // fixture's destructor then closes it.
  std::swap(live, control);
  EXPECT_TRUE(ReachesUs());
  CloseControl(live);
}

TEST_F(ListenTest, TakesTheNameFromAnotherUsersListener) {
  ForeignListener squatter(path);
  // A negative pid means no listener could be started as another user, so the test is skipped.
  if (squatter.pid < 0) GTEST_SKIP() << "needs root to listen as another user";
  ASSERT_TRUE(ListenAt(control, path));
  EXPECT_TRUE(ReachesUs());
}

TEST_F(ListenTest, RemovesOnlyItsOwnFile) {
  ASSERT_TRUE(ListenAt(control, path));
  // Unlinking the file lets a later listener create a new socket file at the same path.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ControlSocket later;
  ASSERT_TRUE(ListenAt(later, path));
  CloseControl(control);
  // The file now at the path belongs to the later listener, so closing the first one must leave it
  // in place.
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));  // still the later one's
  CloseControl(later);
  EXPECT_EQ(ModeOf(path), 0u);
}

// The relay's side of the table, driven as its loops drive it.
class ServeTest : public ListenTest {
 protected:
  Relay relay;
  void SetUp() override {
    // The relay is listening, identified and armed before each test, so FIND gets the reply ARMED.
    ASSERT_TRUE(ListenAt(relay.control, path));
    relay.control.identification = kTestIdentification;
    relay.input.armed = true;
  }
  void TearDown() override { CloseControl(relay.control); }
  // One turn of a relay loop, waiting at most `timeout` ms.
  void Turn(int timeout = 0) {
    // ServeControl is given the same array and count that were polled, so it can see which
    // descriptors are ready.
    pollfd fds[kControlPolls];
    int count = AppendControlPolls(relay.control, fds);
    ASSERT_LE(count, kControlPolls);
    // ControlTimeout can shorten the wait to the nearest client deadline, as the timeout test
    // shows, so expired clients are dropped on time.
    poll(fds, static_cast<nfds_t>(count), ControlTimeout(relay.control, timeout));
    ServeControl(relay, fds, count);
  }
  int Clients() {
    int count = 0;
    // Free slots in the client table have fd -1; only occupied slots are counted.
    for (const ControlClient& client : relay.control.clients) count += client.fd >= 0;
    return count;
  }
  void AcceptAll(int expected) {
    // Up to 100 turns of 100 ms each, about 10 s, before the count is asserted.
    for (int turn = 0; turn < 100 && Clients() < expected; ++turn) Turn(100);
    ASSERT_EQ(Clients(), expected);
  }
};

TEST_F(ServeTest, AnswersWhileSilentClientsWait) {
  std::vector<int> silent;
  // The three clients connect and never send anything; the reply to the fourth must not wait on
  // them.
  for (int i = 0; i < 3; ++i) silent.push_back(ConnectControl(path));
  AcceptAll(3);
  int asking = ConnectControl(path);
  std::string request = "FIND " + std::string(kTestIdentification);
  ASSERT_EQ(send(asking, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  pollfd wait{asking, POLLIN, 0};
  // Turns run until the asking socket has data to read, or until 100 turns have passed.
  for (int turn = 0; turn < 100 && poll(&wait, 1, 0) == 0; ++turn) Turn(100);
  char reply[128];
  ssize_t count = recv(asking, reply, sizeof reply, MSG_DONTWAIT);
  ASSERT_GT(count, 0);
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(count)),
            "ARMED " + std::to_string(getpid()) + " " + std::string(kTestIdentification));
  // Answering the fourth client must neither drop nor answer the silent ones.
  for (int fd : silent) EXPECT_TRUE(StillWaiting(fd));
  EXPECT_EQ(Clients(), 3);
  close(asking);
  for (int fd : silent) close(fd);
}

TEST_F(ServeTest, TheOldestClientGoesWhenTheTableIsFull) {
  std::vector<int> clients;
  for (int i = 0; i < kControlClients; ++i) {
    clients.push_back(ConnectControl(path));
    // Accepting one connection per step fixes the order of arrival, so clients[0] is known to be
    // the oldest.
    AcceptAll(i + 1);  // one at a time, so their order is known
  }
  clients.push_back(ConnectControl(path));
  // The extra connection fills a table that is already full; the oldest client is then closed, and
  // StillWaiting on it turns false.
  for (int turn = 0; turn < 100 && StillWaiting(clients[0]); ++turn) Turn(100);
  EXPECT_FALSE(StillWaiting(clients[0]));
  for (std::size_t i = 1; i < clients.size(); ++i) EXPECT_TRUE(StillWaiting(clients[i])) << i;
  EXPECT_EQ(Clients(), kControlClients);
  for (int fd : clients) close(fd);
}

TEST_F(ServeTest, AClientWhoseTimeIsUpIsDroppedAndTheTimeoutCountsItsDeadline) {
  // With no clients and an infinite timeout (-1), the result stays -1.
  EXPECT_EQ(ControlTimeout(relay.control, -1), -1);
  int client = ConnectControl(path);
  AcceptAll(1);
  int timeout = ControlTimeout(relay.control, -1);
  EXPECT_GT(timeout, 0);
  // With one waiting client the timeout becomes that client's remaining time, at most about 2 s.
  EXPECT_LE(timeout, 2001);
  // A caller's timeout shorter than the deadline is returned unchanged.
  EXPECT_EQ(ControlTimeout(relay.control, 5), 5);
  for (ControlClient& waiting : relay.control.clients)
    if (waiting.fd >= 0) waiting.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // A deadline already past gives 0, so the next Turn does not block, and that turn then drops the
  // client.
  EXPECT_EQ(ControlTimeout(relay.control, -1), 0);
  Turn();
  EXPECT_EQ(Clients(), 0);
  EXPECT_FALSE(StillWaiting(client));
  close(client);
}

TEST_F(ServeTest, DisarmAndArmChangeTheRelay) {
  std::string id(kTestIdentification);
  std::string pid = std::to_string(getpid());
  // The steps share one relay and run in order, so each one sees the state left by the step before
  // it.
  struct Step {
    std::string request, reply;
    bool armed;
  } steps[] = {
      {"DISARM " + id, "DONE " + pid + " " + id, false},
      {"FIND " + id, "DISARMED " + pid + " " + id, false},
      {"DISARM " + id, "DISARMED " + pid + " " + id, false},
      {"ARM " + id + "\n1112\nsecond", "DONE " + pid + " " + id, true},
      {"FIND " + id, "ARMED " + pid + " " + id, true},
      {"FIND someone else", "", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    int fd = ConnectControl(path);
    ASSERT_EQ(send(fd, step.request.data(), step.request.size(), 0), static_cast<ssize_t>(step.request.size()));
    for (int turn = 0; turn < 100 && StillWaiting(fd); ++turn) Turn(100);
    char reply[128];
    ssize_t count = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
    EXPECT_EQ(std::string(reply, static_cast<std::size_t>(count > 0 ? count : 0)), step.reply);
    EXPECT_EQ(relay.input.armed, step.armed);
    close(fd);
  }
  EXPECT_EQ(relay.input.hotKey, 1112);
  EXPECT_EQ(relay.popup.pendingOptions, "second");
}

// Keys a later start read from the terminal go on to the shell, armed or not.
TEST_F(ServeTest, TypedKeysGoToTheProgram) {
  int program[2];
  ASSERT_EQ(pipe(program), 0);
  // The pipe's write end serves as the program's master, so keys the relay passes on can be read
  // back from program[0].
  relay.program.master = program[1];
  std::string id(kTestIdentification);
  // Both states are tried, because TYPE must pass keys on whether or not the relay is armed.
  for (bool armed : {true, false}) {
    relay.input.armed = armed;
    std::string request = "TYPE " + id + "\nls\r\x1b[A";
    int fd = ConnectControl(path);
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    for (int turn = 0; turn < 100 && StillWaiting(fd); ++turn) Turn(100);
    char reply[128];
    ssize_t count = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
    EXPECT_EQ(std::string(reply, static_cast<std::size_t>(count > 0 ? count : 0)),
              "DONE " + std::to_string(getpid()) + " " + id);
    close(fd);
    char typed[64];
    count = read(program[0], typed, sizeof typed);
    EXPECT_EQ(std::string(typed, static_cast<std::size_t>(count > 0 ? count : 0)), "ls\r\x1b[A");
  }
  close(program[0]);
  close(program[1]);
}

// Both the identification and the layout must match exactly: no trailing newline or space after
// FIND, an unknown verb is rejected, and ARM needs a hot-key line of decimal digits from 0 to
// 65535 ("65536", "12x" and an empty line are refused). The keys of TYPE are kept byte for byte,
// including a final newline, but TYPE with no keys is refused. For cases that should fail, the
// verb and payload fields are not checked.
TEST(ControlMessages, RequestsAreReadStrictly) {
  std::string id(kTestIdentification);
  struct Case {
    std::string message;
    bool ok;
    ControlVerb verb;
    std::uint16_t hotKey;
    std::string payload;  // the options, or the keys of TYPE
  } cases[] = {
      {"FIND " + id, true, ControlVerb::kFind, 0, ""},
      {"DISARM " + id, true, ControlVerb::kDisarm, 0, ""},
      {"ARM " + id + "\n1066\n/NC\nmore", true, ControlVerb::kArm, 1066, "/NC\nmore"},
      {"ARM " + id + "\n65535", true, ControlVerb::kArm, 65535, ""},
      {"ARM " + id + "\n65536\n", false, ControlVerb::kFind, 0, ""},
      {"ARM " + id + "\n12x\n", false, ControlVerb::kFind, 0, ""},
      {"ARM " + id + "\n\n", false, ControlVerb::kFind, 0, ""},
      {"ARM " + id, false, ControlVerb::kFind, 0, ""},
      {"FIND " + id + "\n", false, ControlVerb::kFind, 0, ""},
      {"FIND " + id + " ", false, ControlVerb::kFind, 0, ""},
      {"FIND", false, ControlVerb::kFind, 0, ""},
      {"STOP " + id, false, ControlVerb::kFind, 0, ""},
      {"TYPE " + id + "\nls\r\x1b[A\n", true, ControlVerb::kType, 0, "ls\r\x1b[A\n"},
      {"TYPE " + id + "\n", false, ControlVerb::kFind, 0, ""},
      {"TYPE " + id, false, ControlVerb::kFind, 0, ""},
      {"", false, ControlVerb::kFind, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ControlRequest request;
    ASSERT_EQ(ParseControlRequest(c.message, id, request), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(request.verb, c.verb);
    EXPECT_EQ(request.hotKey, c.hotKey);
    // The payload is compared with the keys for TYPE and with the options for every other verb.
    EXPECT_EQ(c.verb == ControlVerb::kType ? request.keys : request.options, c.payload);
  }
}

// The pid must be a positive number that fits in an int: 2147483647 is accepted, while 2147483648,
// 0, -3 and an empty field are refused. The status must be a known word, and the identification
// must match exactly.
TEST(ControlMessages, RepliesAreReadStrictly) {
  std::string id(kTestIdentification);
  struct Case {
    std::string message;
    bool ok;
    std::string status;
    int pid;
  } cases[] = {
      {"ARMED 42 " + id, true, "ARMED", 42},
      {"DISARMED 7 " + id, true, "DISARMED", 7},
      {"DONE 2147483647 " + id, true, "DONE", 2147483647},
      {"DONE 2147483648 " + id, false, "", 0},
      {"DONE 0 " + id, false, "", 0},
      {"DONE -3 " + id, false, "", 0},
      {"DONE  " + id, false, "", 0},
      {"BUSY 42 " + id, false, "", 0},
      {"ARMED 42 someone else", false, "", 0},
      {"ARMED 42", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ResidentAnswer answer;
    ASSERT_EQ(ParseControlReply(c.message, id, answer), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.pid, c.pid);
  }
}

}  // namespace
