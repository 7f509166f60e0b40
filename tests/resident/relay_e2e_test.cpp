// The relay end to end: relay_demo on a pseudo-terminal whose other end is
// libvterm, a shell inside it, and screen_script drawing a known screen.
#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "common/running_program.h"
#include "control_peer.h"
#include "common/running_program.h"
#include "harness/pty_program.h"
#include "resident/resident.h"
#include "resident/resident_socket.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "synorama/messages.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";  // Ctrl+F12, armed for the default hot key

class RelayTest : public ::testing::Test {
 protected:
  TempDir dir;
  PtyProgram term;
  std::string bin = ProgramDirectory();
  std::string log = dir / "keys.log";
  std::string run = dir / "run";  // the session's private directory, where the relay is found

  // `env` comes after the defaults and may replace them.
  void StartRelay(int rows = 25, int columns = 80, std::vector<std::string> arguments = {},
                  std::vector<std::string> env = {}) {
    mkdir(run.c_str(), 0700);
    std::vector<std::string> argv = {bin + "relay_demo"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {
        "SHELL=/bin/sh",          "PS1=sh$ ",           "ENV=",
        "XDG_RUNTIME_DIR=" + run, "TMPDIR=" + dir.path, "XDG_DATA_HOME=" + dir.path};
    environment.insert(environment.end(), env.begin(), env.end());
    ASSERT_TRUE(StartProgram(term, argv, rows, columns, environment));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  }
  // The relay's socket file in `directory`: the one there, named after the
  // pseudo-terminal of the shell, which the test cannot see.
  std::string SocketPath(const std::string& directory);
  void Type(const std::string& line) { SendKeys(term, line + "\r"); }
  void StartScript() {
    Type(bin + "screen_script " + log);
    ASSERT_TRUE(WaitFor(term, [&] {
      TermSnapshot s = Snapshot(term);
      return ScreenText(term).find("READY") != std::string::npos && s.cursorRow == 22 && s.cursorColumn == 10;
    })) << ScreenText(term);
  }
  // The program has received everything sent so far when this key comes back in its log.
  void Sync(char key) {
    std::size_t before = ReadFileText(log).size();
    SendKeys(term, std::string(1, key));
    ASSERT_TRUE(WaitFor(term, [&] {
      std::string text = ReadFileText(log);
      return text.size() > before && text.back() == key;
    }));
  }
  void PopUp(std::string_view word, int number) {
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, "WORD: " + std::string(word))) << ScreenText(term);
    ASSERT_TRUE(WaitForText(term, "POPUP " + std::to_string(number))) << ScreenText(term);
  }
  // A relay nobody can find: /U says so and a second start nests its own.
  void ExpectUnfindable() {
  Type("clear; " + bin + "relay_demo /U");
  ASSERT_TRUE(WaitForText(term, "Synorama is not resident in memory.")) << ScreenText(term);
  Type("clear; " + bin + "relay_demo; echo back $?");
  ASSERT_TRUE(WaitForText(term, "to activate Synorama")) << ScreenText(term);
  Type("exit 4");
  ASSERT_TRUE(WaitForText(term, "back 4")) << ScreenText(term);
  }
  void PopDownTo(const TermSnapshot& before) {
    SendKeys(term, "\x1b");
    bool same = WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); });
    EXPECT_TRUE(same) << FirstDifference(Snapshot(term), before) << "\n" << ScreenText(term);
  }
};

TEST_F(RelayTest, HotKeyPopsUpWithTheWordAndEscGivesEveryCellBack) {
  StartRelay();
  StartScript();
  Sync('a');
  TermSnapshot before = Snapshot(term);
  PopUp("HAPPY", 1);
  SendKeys(term, "x");  // a key for the pop-up, not for the program
  ASSERT_TRUE(WaitForText(term, "KEYS: 120/45/0"));
  PopDownTo(before);
  Sync('b');
  PopUp("HAPPY", 2);  // a second pop-up over the same screen
  PopDownTo(before);
  Sync('c');
  EXPECT_EQ(ReadFileText(log), "abc");  // never the hot key, never the pop-up's keys

  // The program's pen came back too: its next character is bold magenta.
  Sync('p');
  ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 22).find("happyX") != std::string::npos; }));
  TermCell x = Snapshot(term).at(22, 10);
  EXPECT_TRUE(x.bold);
  EXPECT_EQ(x.fgIndex, 5);
}

TEST_F(RelayTest, OtherKeysReachTheProgramUnchanged) {
  StartRelay();
  StartScript();
  std::string keys = "hello\x1b[A\x1b[1;5D\x1bx\x7f\t\xc3\xa9\x1b[15~";
  SendKeys(term, keys);
  Sync('.');
  EXPECT_EQ(ReadFileText(log), keys + ".");
}

// rxvt-unicode sends Ctrl+F12 as CSI 24 ^: it pops up, and the program
// sees none of it.
TEST_F(RelayTest, TheHotKeyAsRxvtUnicodeSendsIt) {
  StartRelay();
  StartScript();
  Sync('a');
  SendKeys(term, "\x1b[24^");
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("POPUP") == std::string::npos; }));
  Sync('b');
  EXPECT_EQ(ReadFileText(log), "ab");
}

// The Linux console's F1, st's Del and rxvt-unicode's Shift+F12 are one
// key each for the pop-up; outside it the program gets their bytes as they
// came, with the keys typed after them.
TEST_F(RelayTest, OtherTerminalsKeysAreWholeKeys) {
  StartRelay();
  StartScript();
  Sync('a');
  TermSnapshot before = Snapshot(term);
  PopUp("HAPPY", 1);
  SendKeys(term, "\x1b[[A\x1b[P\x1b[24$x");
  ASSERT_TRUE(WaitForText(term, "KEYS: 0/59/0 0/83/0 0/136/2 120/45/0")) << ScreenText(term);
  PopDownTo(before);
  std::string keys = "\x1b[24$b\x1b[[Ac\x1b[Pd";
  SendKeys(term, keys);
  Sync('.');
  EXPECT_EQ(ReadFileText(log), "a" + keys + ".");
}

TEST_F(RelayTest, TheHotKeyInsideAPasteIsText) {
  StartRelay();
  StartScript();
  std::string paste = "\x1b[200~" + std::string(kHotKey) + "\x1b[201~";
  SendKeys(term, paste);
  Sync('.');
  EXPECT_EQ(ReadFileText(log), paste + ".");
}

TEST_F(RelayTest, PopsUpOverTheAlternateScreenAndKeepsTheMainOne) {
  StartRelay();
  StartScript();
  TermSnapshot main = Snapshot(term);
  Sync('\x14');
  ASSERT_TRUE(WaitForText(term, "ALT SCREEN"));
  ASSERT_TRUE(WaitFor(term, [&] { return Snapshot(term).cursorColumn == 5; }));
  TermSnapshot alternate = Snapshot(term);
  PopUp("GLAD", 1);
  PopDownTo(alternate);
  Sync('\x19');
  ASSERT_TRUE(WaitForText(term, "READY"));
  PopUp("HAPPY", 2);
  PopDownTo(main);
}

TEST_F(RelayTest, PopsUpDuringALongStreamAndLosesNothing) {
  StartRelay();
  StartScript();
  SendKeys(term, "\x0f");
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  EXPECT_EQ(ScreenText(term).find("BURST DONE"), std::string::npos);  // over the stream, not after it
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitForText(term, "BURST DONE glad", 60000)) << ScreenText(term);
  // Every line arrived whole and in order, as the program wrote them.
  EXPECT_EQ(RowText(term, 24), "020000 café ─ word and some more text to fill the line up");
  EXPECT_EQ(RowText(term, 23), "019999 café ─ word and some more text to fill the line up");
  // The shadow went through the stream too: a pop-up now gives back the same screen.
  TermSnapshot after = Snapshot(term);
  PopUp("GLAD", 2);
  PopDownTo(after);
}

TEST_F(RelayTest, ARequestStuckBehindAnUnfinishedSequenceLapses) {
  StartRelay();
  StartScript();
  Sync('\x18');  // the program has written ESC [ 3 and waits
  SendKeys(term, kHotKey);
  // The request lapses after about a second; wait for it to be gone.
  Pump(term, 1600);
  Sync('\x16');  // the sequence completes
  ASSERT_TRUE(WaitForText(term, "LATE"));
  Sync('z');     // reached the program: no pop-up took the keyboard
  EXPECT_EQ(ScreenText(term).find("WORD:"), std::string::npos);
  EXPECT_EQ(ReadFileText(log), std::string("\x18\x16z"));
}

TEST_F(RelayTest, ARequestWaitsForTheSequenceToComplete) {
  StartRelay();
  StartScript();
  Sync('\x18');
  SendKeys(term, kHotKey);
  Sync('\x16');  // completed well within the second
  ASSERT_TRUE(WaitForText(term, "POPUP 1")) << ScreenText(term);
  SendKeys(term, "\x1b");
}

TEST_F(RelayTest, TerminalRepliesReachTheProgramDuringAPopUp) {
  StartRelay();
  StartScript();
  term.holdReplies = true;
  Sync('\x12');  // the program asks for the device attributes; the answer is held
  ASSERT_TRUE(WaitFor(term, [&] { return !term.heldReplies.empty(); }));
  TermSnapshot before = Snapshot(term);
  PopUp("HAPPY", 1);
  ReleaseReplies(term);  // the answer arrives while popped up
  std::string reply = std::string("\x12") + "\x1b[?";
  ASSERT_TRUE(WaitFor(term, [&] { return ReadFileText(log).find(reply) != std::string::npos; }));
  EXPECT_EQ(ScreenText(term).find("KEYS:"), std::string::npos);  // the pop-up saw no key
  PopDownTo(before);
}

// Whatever arrives in the same read as the key that closes the pop-up was
// typed after it: it reaches the program, in order, as if typed later.
TEST_F(RelayTest, KeysAfterTheClosingKeyReachTheProgramInOrder) {
  struct Case {
    const char* name;
    std::string burst;  // the closing key and what follows it
    std::string log;    // what the program receives
  } cases[] = {
      {"a letter", "qX", "X"},
      {"keys and a sequence", "q\x1b[Ayz", "\x1b[Ayz"},
      {"a character in UTF-8", "q\xc3\xa9", "\xc3\xa9"},
      {"a lone ESC, held a moment as a possible hot key", "q\x1b", "\x1b"},
      {"the hot key inside a paste", "q\x1b[200~" + std::string(kHotKey) + "\x1b[201~",
       "\x1b[200~" + std::string(kHotKey) + "\x1b[201~"},
  };
  StartRelay();
  StartScript();
  Sync('a');
  TermSnapshot before = Snapshot(term);
  int popups = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t logged = ReadFileText(log).size();
    PopUp("HAPPY", ++popups);
    SendKeys(term, c.burst);
    ASSERT_TRUE(WaitFor(term, [&] { return FirstDifference(Snapshot(term), before).empty(); }))
        << FirstDifference(Snapshot(term), before);
    Sync('.');
    EXPECT_EQ(ReadFileText(log).substr(logged), c.log + ".");
  }
}

// The armed hot key does nothing while the window is up: it is neither a
// key for the pop-up nor a second request.
TEST_F(RelayTest, TheHotKeyInsideThePopUpIsSwallowed) {
  StartRelay();
  StartScript();
  Sync('a');
  TermSnapshot before = Snapshot(term);
  PopUp("HAPPY", 1);
  SendKeys(term, std::string(kHotKey) + "x");
  ASSERT_TRUE(WaitForText(term, "KEYS: 120/45/0")) << ScreenText(term);
  EXPECT_EQ(RowText(term, 10).find("KEYS: 120/45/0 "), RowText(term, 10).find("KEYS:")) << RowText(term, 10);
  PopDownTo(before);
  Sync('b');  // would be a key of a second pop-up
  EXPECT_EQ(ReadFileText(log), "ab");
  EXPECT_EQ(ScreenText(term).find("POPUP 2"), std::string::npos);
}

// The cursor is shown after every pop-up, also over a program that hid it,
// and the next pop-up finds it shown too.
TEST_F(RelayTest, ThePopDownShowsAHiddenCursor) {
  StartRelay();
  StartScript();
  Sync('\x17');
  ASSERT_TRUE(WaitFor(term, [&] { return !Snapshot(term).cursorVisible; }));
  TermSnapshot shown = Snapshot(term);
  shown.cursorVisible = true;
  for (const char* cursor : {"CURSOR HIDDEN", "CURSOR SHOWN"}) {
    SCOPED_TRACE(cursor);
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, cursor)) << ScreenText(term);
    PopDownTo(shown);
  }
}

// A $SHELL that cannot be run is named with the reason on the terminal,
// and the session goes on with the next shell.
TEST_F(RelayTest, AShellThatCannotBeRunIsNamedAndTheNextOneRuns) {
  mkdir(run.c_str(), 0700);
  std::string notExecutable = dir / "not-executable";
  std::ofstream(notExecutable) << "echo never\n";
  struct Case {
    std::string shell;
    std::string reason;
  } cases[] = {
      {"/nonexistent/shell", "No such file or directory"},
      {dir.path, "Permission denied"},  // a directory
      {notExecutable, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    PtyProgram session;
    ASSERT_TRUE(StartProgram(session, {bin + "relay_demo"}, 25, 80,
                             {"SHELL=" + c.shell, "PS1=sh$ ", "ENV=", "XDG_RUNTIME_DIR=" + run, "TMPDIR=" + dir.path}));
    ASSERT_TRUE(WaitForText(session, "Cannot run " + c.shell + ": " + c.reason + "; trying ")) << ScreenText(session);
    SendKeys(session, "echo $((6 * 7))\r");
    ASSERT_TRUE(WaitFor(session, [&] { return ScreenText(session).find("\n42\n") != std::string::npos; }))
        << ScreenText(session);
    SendKeys(session, "exit 4\r");
    ASSERT_TRUE(WaitForExit(session));
    EXPECT_EQ(ExitCode(session), 4);
  }
}

TEST_F(RelayTest, ACommandThatCannotBeRunIsNamedAndEndsTheSession) {
  mkdir(run.c_str(), 0700);
  ASSERT_TRUE(StartProgram(term, {bin + "relay_demo", "--", "/nonexistent/command"}, 25, 80,
                           {"SHELL=/bin/sh", "XDG_RUNTIME_DIR=" + run, "TMPDIR=" + dir.path}));
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(ExitCode(term), 127);
  EXPECT_NE(term.output.find("Cannot run /nonexistent/command: No such file or directory"), std::string::npos)
      << ScreenText(term);
}

TEST_F(RelayTest, ATerminalTooSmallRingsTheBell) {
  StartRelay(25, 74);
  StartScript();
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitFor(term, [&] { return term.terminal->bells > 0; }));
  Sync('q');
  EXPECT_EQ(ReadFileText(log), "q");
  EXPECT_EQ(ScreenText(term).find("WORD:"), std::string::npos);
}

TEST_F(RelayTest, SecondStartRemoveAndReArm) {
  StartRelay();
  Type("clear; " + bin + "relay_demo");
  ASSERT_TRUE(WaitForText(term, "Use SYNORAMA /U to remove from memory")) << ScreenText(term);
  EXPECT_NE(ScreenText(term).find(
                "Synorama already in memory\n  Use Control - F12 to activate\n  Use SYNORAMA /U to remove from memory"),
            std::string::npos)
      << ScreenText(term);

  Type("clear; " + bin + "relay_demo /U");
  ASSERT_TRUE(WaitForText(term, "Synorama successfully removed from memory.")) << ScreenText(term);
  EXPECT_NE(ScreenText(term).find("Attempting to remove Synorama from memory.\nSynorama successfully removed"),
            std::string::npos);
  Type("clear; " + bin + "relay_demo /u");
  ASSERT_TRUE(WaitForText(term, "Synorama is not resident in memory.")) << ScreenText(term);

  // Disarmed: the hot key goes to the program (the shell's line shows it).
  Type("clear");
  ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 1) == "sh$"; }));
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "[24;5~")) << ScreenText(term);
  SendKeys(term, "\x15");  // the shell's line is killed

  // A later start arms the same relay again, with its own options.
  Type("clear; " + bin + "relay_demo /NC; echo started $?");
  ASSERT_TRUE(WaitForText(term, "started 0")) << ScreenText(term);
  EXPECT_NE(ScreenText(term).find("Use Control - F12 to activate"), std::string::npos);
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1 NO COLOUR")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("POPUP") == std::string::npos; }));
  Type("exit 7");
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(ExitCode(term), 7);  // one shell: the re-arm started none of its own
}

TEST_F(RelayTest, EndsWithTheShellsStatusAndRestoresTheTerminal) {
  termios before{};
  StartRelay();
  ASSERT_EQ(tcgetattr(term.master, &before), 0);
  EXPECT_FALSE(before.c_lflag & ICANON);  // the relay holds the terminal raw
  Type("exit 3");
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(ExitCode(term), 3);
  termios after{};
  ASSERT_EQ(tcgetattr(term.master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

class RelaySignalTest : public RelayTest, public ::testing::WithParamInterface<int> {};

TEST_P(RelaySignalTest, ASignalRestoresTheTerminal) {
  StartRelay();
  StartScript();
  PopUp("HAPPY", 1);
  kill(term.pid, GetParam());
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(ExitCode(term), 128 + GetParam());
  termios after{};
  ASSERT_EQ(tcgetattr(term.master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(term.terminal->cursor.visible);
}

INSTANTIATE_TEST_SUITE_P(TermAndHup, RelaySignalTest, ::testing::Values(SIGTERM, SIGHUP));

// A way out the relay's own ending does not take: a signal that ends it by
// default, a crash, a stop signal while the pop-up body hangs.
struct WayOut {
  const char* name;
  int signal;        // sent, or the one the relay dies of
  bool popup;        // popped up first
  char key = 0;      // then this key to the pop-up body: h hangs it, o overflows its stack
  int sent = 1;      // how many times the signal is sent
  bool diesOfIt = true;  // killed by the signal; else it exits with 128 + signal
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

// Whether `signal` waits to be delivered to the process.
bool Pending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  unsigned long long pending = 0;
  while (std::getline(status, line))
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      pending |= std::stoull(line.substr(7), nullptr, 16);
  return pending & (1ULL << (signal - 1));
}

class RelayWayOutTest : public RelayTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(RelayWayOutTest, GivesTheTerminalBack) {
  const WayOut& way = GetParam();
  StartRelay();
  StartScript();
  TermSnapshot before = Snapshot(term);
  if (way.popup) PopUp("HAPPY", 1);
  if (way.key) SendKeys(term, std::string(1, way.key));
  if (way.key == 'h') {
    ASSERT_TRUE(WaitForText(term, "HANGING")) << ScreenText(term);
  }
  for (int i = 0; i < way.sent; ++i) {
    // A signal sent again before the first was taken would be the same one.
    ASSERT_TRUE(WaitFor(term, [&] { return !Pending(term.pid, way.signal); }));
    kill(term.pid, way.signal);
  }
  ASSERT_TRUE(WaitForExit(term)) << ScreenText(term);
  Pump(term, 0);
  EXPECT_EQ(ExitCode(term), 128 + way.signal);
  EXPECT_EQ(WIFSIGNALED(term.exitStatus), way.diesOfIt);
  EXPECT_TRUE(ModeAsAtStart(term));
  TermSnapshot after = Snapshot(term);
  EXPECT_TRUE(after.cursorVisible);
  EXPECT_FALSE(SynchronizedUpdateOpen(term));
  // Every cell as before the pop-up, the cursor where the program had it;
  // its shape is the terminal's default again.
  before.cursorShape = after.cursorShape;
  EXPECT_EQ(FirstDifference(after, before), "") << ScreenText(term);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RelayWayOutTest,
    ::testing::Values(WayOut{"Usr1", SIGUSR1, false}, WayOut{"Usr2", SIGUSR2, false},
                      WayOut{"Alrm", SIGALRM, false}, WayOut{"Vtalrm", SIGVTALRM, false},
                      WayOut{"Prof", SIGPROF, false}, WayOut{"Io", SIGIO, false}, WayOut{"Sys", SIGSYS, false},
                      WayOut{"Xcpu", SIGXCPU, false}, WayOut{"Xfsz", SIGXFSZ, false},
                      WayOut{"Pwr", SIGPWR, false}, WayOut{"Segv", SIGSEGV, false},
                      WayOut{"Bus", SIGBUS, false}, WayOut{"Fpe", SIGFPE, false}, WayOut{"Ill", SIGILL, false},
                      WayOut{"Abrt", SIGABRT, false}, WayOut{"Term", SIGTERM, false, 0, 1, false},
                      WayOut{"Usr1InAPopUp", SIGUSR1, true}, WayOut{"AlrmInAPopUp", SIGALRM, true},
                      WayOut{"XfszInAPopUp", SIGXFSZ, true}, WayOut{"SegvInAPopUp", SIGSEGV, true},
                      WayOut{"AbrtInAPopUp", SIGABRT, true},
                      WayOut{"StackOverflowInAPopUp", SIGSEGV, true, 'o', 0},
                      WayOut{"TermWhileThePopUpHangs", SIGTERM, true, 'h', 1, false},
                      WayOut{"HupWhileThePopUpHangs", SIGHUP, true, 'h', 1, false},
                      WayOut{"SecondTermWhileThePopUpHangs", SIGTERM, true, 'h', 2, false}),
    [](const ::testing::TestParamInfo<WayOut>& param) { return std::string(param.param.name); });

// A terminal that reads nothing more (the relay is held in a write to it)
// does not keep the relay from obeying TERM and giving the mode back.
TEST_F(RelayTest, EndsOnTermWhileTheTerminalReadsNothing) {
  StartRelay();
  StartScript();
  SendKeys(term, "\x0f");  // a long burst of output, never read from here on
  pollfd waiting{term.master, POLLIN, 0};
  ASSERT_GT(poll(&waiting, 1, 15000), 0);
  kill(term.pid, SIGTERM);
  int status = 0;
  for (int round = 0; round < 1500 && waitpid(term.pid, &status, WNOHANG) != term.pid; ++round)
    usleep(10000);  // a generous limit, not a timing
  ASSERT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
  term.exited = true;
  term.exitStatus = status;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_TRUE(ModeAsAtStart(term));
}


// What a directory holds, "" for each entry it cannot list.
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (!directory) return {""};
  while (dirent* entry = readdir(directory))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  closedir(directory);
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

std::string RelayTest::SocketPath(const std::string& directory) {
  std::vector<std::string> names = Entries(directory);
  bool one = names.size() == 1 && names[0].rfind("synorama-", 0) == 0;
  return one ? directory + "/" + names[0] : "";
}

const std::string kFind = "FIND " + std::string(kIdentification);

TEST_F(RelayTest, TheSocketFileIsTheUsersAloneAndGoesWithTheRelay) {
  StartRelay();
  std::string path = SocketPath(run);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  EXPECT_EQ(AskControl(path, kFind), "ARMED " + std::to_string(term.pid) + " " + std::string(kIdentification));
  Type("exit 0");
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(Entries(run), std::vector<std::string>{});
}

// A client that connects and says nothing holds up neither the relaying
// nor the pop-up: keys reach the program, and other clients are answered,
// while it is still connected and unanswered.
TEST_F(RelayTest, ASilentClientHoldsNothingUp) {
  StartRelay();
  StartScript();
  std::string path = SocketPath(run);
  int silent = ConnectControl(path);
  ASSERT_GE(silent, 0);
  Sync('a');
  EXPECT_TRUE(StillWaiting(silent));
  EXPECT_EQ(AskControl(path, kFind).substr(0, 6), "ARMED ");
  EXPECT_TRUE(StillWaiting(silent));
  close(silent);

  TermSnapshot before = Snapshot(term);
  PopUp("HAPPY", 1);
  silent = ConnectControl(path);
  ASSERT_GE(silent, 0);
  SendKeys(term, "x");
  ASSERT_TRUE(WaitForText(term, "KEYS: 120/45/0"));
  EXPECT_TRUE(StillWaiting(silent));
  EXPECT_EQ(AskControl(path, kFind).substr(0, 6), "ARMED ");
  EXPECT_TRUE(StillWaiting(silent));
  close(silent);
  PopDownTo(before);
  Sync('b');
  EXPECT_EQ(ReadFileText(log), "ab");
}

TEST_F(RelayTest, AnUnsafeRuntimeDirectoryFallsBackToThePrivateOne) {
  mkdir(run.c_str(), 0700);
  chmod(run.c_str(), 0750);
  StartRelay();
  EXPECT_EQ(Entries(run), std::vector<std::string>{});
  std::string fallback = dir / ("synorama-" + std::to_string(geteuid()));
  EXPECT_EQ(ModeOf(fallback) & 07777, 0700u);
  EXPECT_TRUE(S_ISSOCK(ModeOf(SocketPath(fallback))));
  Type("clear; " + bin + "relay_demo");
  ASSERT_TRUE(WaitForText(term, "Synorama already in memory")) << ScreenText(term);
}

// Where no directory can be trusted the relay runs unfindable: /U finds
// nothing, and a second start runs a relay of its own inside, which ends
// back at the first one's shell.
struct HostileDirectories {
  const char* name;
  // Makes them in `dir` for the relay in `run`; the directories that must stay empty.
  std::vector<std::string> (*make)(const TempDir& dir, const std::string& run, std::vector<std::string>& env);
};

std::string Fallback(const TempDir& dir) { return dir / ("synorama-" + std::to_string(geteuid())); }

const HostileDirectories kHostile[] = {
    {"OpenModes",
     [](const TempDir& dir, const std::string& run, std::vector<std::string>&) {
       mkdir(run.c_str(), 0700);
       chmod(run.c_str(), 0755);
       mkdir(Fallback(dir).c_str(), 0700);
       chmod(Fallback(dir).c_str(), 0777);
       return std::vector<std::string>{run, Fallback(dir)};
     }},
    {"Symlinks",
     [](const TempDir& dir, const std::string& run, std::vector<std::string>&) {
       mkdir((dir / "real-run").c_str(), 0700);
       mkdir((dir / "real-tmp").c_str(), 0700);
       symlink((dir / "real-run").c_str(), run.c_str());
       symlink((dir / "real-tmp").c_str(), Fallback(dir).c_str());
       return std::vector<std::string>{dir / "real-run", dir / "real-tmp"};
     }},
    {"AnotherOwner",
     [](const TempDir& dir, const std::string&, std::vector<std::string>& env) {
       env.push_back("XDG_RUNTIME_DIR=");
       mkdir(Fallback(dir).c_str(), 0700);
       if (!GiveToNobody(Fallback(dir))) return std::vector<std::string>{""};
       return std::vector<std::string>{Fallback(dir)};
     }},
};

void PrintTo(const HostileDirectories& directories, std::ostream* out) { *out << directories.name; }

class RelayHostileTest : public RelayTest, public ::testing::WithParamInterface<HostileDirectories> {};

TEST_P(RelayHostileTest, TheRelayRunsUnfindableAndTheStartsStaySane) {
  std::vector<std::string> env;
  std::vector<std::string> empty = GetParam().make(dir, run, env);
  if (empty == std::vector<std::string>{""}) GTEST_SKIP() << "needs root to give a directory away";
  std::vector<mode_t> modes;
  for (const std::string& path : empty) modes.push_back(ModeOf(path));
  StartRelay(25, 80, {}, env);
  ExpectUnfindable();
  if (HasFatalFailure()) return;
  for (std::size_t i = 0; i < empty.size(); ++i) {
    EXPECT_EQ(Entries(empty[i]), std::vector<std::string>{}) << empty[i];  // nothing made in them
    EXPECT_EQ(ModeOf(empty[i]), modes[i]) << empty[i];                      // nor changed
  }
  // The first relay goes on as before.
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "POPUP 1 COLOUR")) << ScreenText(term);
  SendKeys(term, "\x1b");
}

INSTANTIATE_TEST_SUITE_P(Directories, RelayHostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& test) { return std::string(test.param.name); });

// Another user listening on the relay's name is never taken for it: /U
// finds nothing and a second start runs a relay of its own inside.
TEST_F(RelayTest, AnotherUsersListenerOnTheNameIsNeverTrusted) {
  StartRelay();
  std::string path = SocketPath(run);
  ForeignListener squatter(path);
  if (squatter.pid < 0) GTEST_SKIP() << "needs root to listen as another user";
  ExpectUnfindable();
  if (HasFatalFailure()) return;
  Type("exit 0");
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));  // the relay removes only its own file
}

// What the relay sends before the shell's first byte: resets every
// terminal knows, nothing newer (some log a soft reset as an error).
TEST_F(RelayTest, StartsWithResetsEveryTerminalKnows) {
  StartRelay();
  std::string start = term.output.substr(0, term.output.find("to activate Synorama"));
  EXPECT_EQ(start.find("\x1b[!p"), std::string::npos);
  for (std::string_view reset : {"\x1b[0m", "\x1b[r", "\x1b[4l", "\x1b[?6l", "\x1b[?7h", "\x1b[?25h", "\x1b(B"})
    EXPECT_NE(start.find(reset), std::string::npos) << reset.substr(1);
}

TEST(RelayStart, WithoutATerminalSaysSoAndEndsWithStatusOne) {
  ProgramRun run = RunProgram(ProgramDirectory() + "relay_demo", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Synorama needs a terminal on standard input and output.\n");
}

}  // namespace


// Output that brings libvterm 0.1.4 down (or sets it spinning) unless the
// tracker and the shadow keep it from it. Each is typed into the relay's
// shell as a command; the session must live on: the shell answers and a
// pop-up still takes the word at the cursor.
struct Resize {
  int rows, columns;
};
struct OutputFault {
  const char* name;
  std::string command;
  std::vector<Resize> before;  // terminal sizes gone through before the command
  std::vector<Resize> after;   // and after it
};

class RelayOutputFaultTest : public RelayTest, public ::testing::WithParamInterface<OutputFault> {
 protected:
  void ResizeTo(const Resize& size) {
    ResizeTerminal(term, size.rows, size.columns);
    Pump(term, 50);
  }
};

TEST_P(RelayOutputFaultTest, TheSessionLivesOn) {
  const OutputFault& fault = GetParam();
  StartRelay();
  for (const Resize& size : fault.before) ResizeTo(size);
  Type(fault.command);
  Pump(term, 200);
  for (const Resize& size : fault.after) ResizeTo(size);
  ResizeTo({25, 80});
  Type("clear; echo alive$((40 + 2))");
  // The next prompt first: typed before it, "happy" is echoed ahead of it.
  ASSERT_TRUE(WaitForText(term, "alive42\nsh$")) << ScreenText(term);
  ASSERT_TRUE(Running(term));
  SendKeys(term, "happy");
  ASSERT_TRUE(WaitForText(term, "sh$ happy")) << ScreenText(term);
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "WORD: HAPPY")) << ScreenText(term);
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term).find("WORD:") == std::string::npos; }));
  SendKeys(term, "\x15");
  Type("exit 0");
  ASSERT_TRUE(WaitForExit(term));
  EXPECT_EQ(ExitCode(term), 0);
}

const OutputFault kOutputFaults[] = {
    {"SixteenSeparatorsCutByCan", R"(printf 'x\033[;;;;;;;;;;;;;;;;\030X\n')", {}, {}},
    {"ArgumentsOverwritingACallback", R"(printf 'x\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4660\030X\n')", {}, {}},
    {"SeparatorsCutByEscAndByAHighByte", R"(printf 'x\033[;;;;;;;;;;;;;;;;;;\033[;;;;;;;;;;;;;;;;;;\303\251\n')", {}, {}},
    {"ASequenceHeldPastItsLimit",
     R"(printf '\033['; head -c 6000 /dev/zero | tr '\0' ';'; printf '4660\030X\n')", {}, {}},
    {"RepeatAfterAC1Control", R"(printf 'A\302\205\033[5b\n')", {}, {}},
    {"InsertModeAndAC1Control", R"(printf '\033[4h\302\205A\033[4l\n')", {}, {}},
    {"AControlInsideAUtf8Character", R"(printf 'x\342\202\aA\n')", {}, {}},
    {"BadUtf8Forms", R"(printf '\300\200\355\240\200\364\220\200\200\340\200\257\377\n')", {}, {}},
    {"AWideCharacterInOneColumn", R"(sleep 0.3; printf '\346\226\207\346\226\207\033[H\n'; sleep 0.3)", {{25, 1}}, {}},
    {"LongNumbers", R"(printf '\033[99999999999999999999C\033[99999999999;99999999999999H\033[4294967297Ax\n')", {}, {}},
    {"ShrinkWithTextBelowTheCursor", R"(printf '\033[20;1Htext below\033[5;1H'; sleep 0.3; printf 'after\n')",
     {}, {{3, 80}}},
    {"ShrinkWithAScrollRegionOutside", R"(printf '\033[10;20r\033[15;1H'; sleep 0.3; printf 'abc\n\n\n\033M\033M\033[L\033[M\n')",
     {}, {{5, 80}}},
    {"ResizeStorm", R"(printf '\033[?1049h\033[5;20r\033[30;1Hxyz\033[?69h\033[3;9s\346\226\207')",
     {}, {{1, 1}, {3, 2}, {200, 300}, {1, 80}, {40, 1}, {2, 2}, {60, 120}, {1, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Faults, RelayOutputFaultTest, ::testing::ValuesIn(kOutputFaults),
                         [](const ::testing::TestParamInfo<OutputFault>& param) { return std::string(param.param.name); });
