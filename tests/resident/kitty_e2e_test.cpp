// The real synorama on a terminal that speaks the progressive keyboard
// protocol (the test terminal, scripted to answer the flags query and to
// keep the flags it is given): the default hot key Ctrl with left Shift is
// armed as it is, every key reaches the programs as a legacy terminal sends
// it, a program that asks for the protocol gets it from the relay, and no
// way out leaves the protocol on the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "database/records.h"
#include "harness/pty_program.h"
#include "support/run_program.h"
#include "support/thesaurus_fixture.h"

namespace {

const std::string kCtrlDown = "\x1b[57442;5u";
const std::string kLeftShiftDown = "\x1b[57441;5u";  // kitty before 0.32: the state before the event
const std::string kLetGo = "\x1b[57441;6:3u\x1b[57442;5:3u";
const std::string kEsc = "\x1b[27u\x1b[27;1:3u";

// Each character pressed and let go, with its text, as the terminal reports it.
std::string Typed(std::string_view text) {
  std::string out;
  for (char c : text) {
    std::string code = std::to_string(c == '\r' ? 13 : static_cast<unsigned char>(c));
    if (c == '\r') out += "\x1b[13u";
    else out += "\x1b[" + code + ";;" + code + "u";
    out += "\x1b[" + code + ";1:3u";
  }
  return out;
}

struct KittyTerminal : testing::Test {
  TempDir dir;
  std::string synorama = InstallSynorama(dir);
  PtyProgram term;

  void Start() {
    term.keyEvents = true;
    ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
    ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 27; })) << term.keyFlags[0];
  }
  // Runs a command typed as key events and waits for its mark.
  void Run(const std::string& command, const std::string& mark) {
    SendKeys(term, Typed(command + "\r"));
    ASSERT_TRUE(WaitForText(term, mark)) << ScreenText(term);
  }
  void ExpectFlagsGivenBack() {
    EXPECT_EQ(term.keyFlags[0], 0);
    EXPECT_EQ(term.keyFlags[1], 0);
    EXPECT_FALSE(term.keyFlagsAlternate);
  }
};

TEST_F(KittyTerminal, TheBannerNamesTheKeyAndTheShellGetsItsKeys) {
  Start();
  EXPECT_NE(ScreenText(term).find("Use Control - Left Shift to activate Synorama"), std::string::npos)
      << ScreenText(term);
  // Releases, a modifier alone, Shift with a letter, Ctrl+U clearing the line.
  SendKeys(term, Typed("echo x") + "\x1b[117;5u\x1b[117;5:3u" + kCtrlDown + "\x1b[57442;5:3u");
  SendKeys(term, "\x1b[57441u\x1b[104;2;72u\x1b[104;2:3u\x1b[57441;2:3u" + Typed("i there") + "\x1b[A\x1b[1;1:3A");
  Run("", "sh$ Hi there");  // Up did nothing in sh: it reached it as CSI A, not as the protocol
  Run("echo \"[$((6*7))]\"", "[42]");
  // A key cut by a slow link: held whole, never half of it to the shell.
  SendKeys(term, "\x1b[104;;1");
  Pump(term, 40);
  SendKeys(term, "04u" + Typed("i\r"));
  ASSERT_TRUE(WaitForText(term, " hi: not found")) << ScreenText(term);
  Run("exit", "");
  ASSERT_TRUE(WaitForExit(term)) << ScreenText(term);
  Pump(term, 50);
  ExpectFlagsGivenBack();
}

TEST_F(KittyTerminal, CtrlWithLeftShiftPopsUpAndEscClosesIt) {
  Start();
  SendKeys(term, Typed("happy"));  // the word at the cursor
  ASSERT_TRUE(WaitForText(term, "sh$ happy")) << ScreenText(term);
  std::string before = ScreenText(term);
  SendKeys(term, kCtrlDown + kLeftShiftDown);
  ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
  SendKeys(term, std::string(kLetGo) + std::string(kEsc));
  ASSERT_TRUE(WaitFor(term, [&] { return ScreenText(term) == before; })) << ScreenText(term);
  // Right Shift is not the hot key; nothing reaches the shell for it.
  SendKeys(term, std::string(kCtrlDown) + "\x1b[57447;5u\x1b[57447;6:3u\x1b[57442;5:3u");
  Run(" done", "happy: not found");
  EXPECT_EQ(ScreenText(term).find("( 1 of"), std::string::npos);
}

// A program in application cursor and keypad mode, and one that asks for
// the protocol itself, each get what they asked for; the terminal keeps the
// relay's flags all along.
TEST_F(KittyTerminal, EachProgramGetsTheKeysOfItsModes) {
  Start();
  std::string file = dir / "got";
  Run("printf '\\033[?1h\\033='; stty raw -echo; echo go1; head -c 12 > " + file +
          "; stty sane; printf '\\033[?1l\\033>'; echo ok$((0+1))",
      "\ngo1");
  SendKeys(term, "\x1b[A\x1b[1;1:3A\x1b[57406u\x1b[57406;1:3u\x1b[1;5A");  // Up, keypad 7, Ctrl+Up
  // The prompt too: the next command is typed only once the shell reads again.
  ASSERT_TRUE(WaitForText(term, "ok1\nsh$")) << ScreenText(term);
  EXPECT_EQ(ReadFileText(file), "\x1bOA\x1bOw\x1b[1;5A");

  Run("stty raw -echo; printf '\\033[>1u\\033[?u'; echo go2; head -c 11 > " + file +
          "; stty sane; printf '\\033[<u'; echo ok$((1+1))",
      "\ngo2");
  SendKeys(term, std::string(kEsc) + Typed("a"));
  ASSERT_TRUE(WaitForText(term, "ok2\nsh$")) << ScreenText(term);  // the prompt: the next command comes
  EXPECT_EQ(ReadFileText(file), "\x1b[?1u\x1b[27ua");
  EXPECT_EQ(term.keyFlags[0], 27);
  EXPECT_EQ(term.output.find("\x1b[>1u"), std::string::npos);
  EXPECT_EQ(term.output.find("\x1b[<u"), std::string::npos);

  // Alternate keys: the terminal reports them while the program asks for them.
  Run("stty raw -echo; printf '\\033[>5u'; echo go3; head -c 10 > " + file +
          "; stty sane; printf '\\033[<u'; echo ok$((2+1))",
      "\ngo3");
  ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 31; })) << term.keyFlags[0];
  SendKeys(term, "\x1b[97:65;6u\x1b[97:65;6:3u");  // Ctrl+Shift+a
  ASSERT_TRUE(WaitForText(term, "ok3")) << ScreenText(term);
  EXPECT_EQ(ReadFileText(file), "\x1b[97:65;6u");
  EXPECT_EQ(term.keyFlags[0], 27);
}

// Keys typed behind the Enter that closes the window reach the program as
// it asked for them: Esc in the protocol's own form to one that asked for it.
TEST_F(KittyTerminal, KeysBehindThePopDownComeAsTheProgramAskedForThem) {
  Start();
  std::string file = dir / "got";
  Run("stty raw -echo; printf '\\033[>1u'; echo go; head -c 6 > " + file +
          "; stty sane; printf '\\033[<u'; echo ok$((0+1))",
      "\ngo");
  SendKeys(term, kCtrlDown + kLeftShiftDown);
  ASSERT_TRUE(WaitForText(term, "Enter Word")) << ScreenText(term);
  // Esc empties the word field and Enter on it leaves; Esc and x, in the same burst, are the program's.
  SendKeys(term, std::string(kLetGo) + kEsc + Typed("\r") + kEsc + Typed("x"));
  ASSERT_TRUE(WaitForText(term, "ok1")) << ScreenText(term);
  EXPECT_EQ(ReadFileText(file), "\x1b[27ux");
}

// vim puts the cursor keys in application mode and may ask for the
// protocol itself: it edits with the keys as a legacy terminal sends them.
TEST_F(KittyTerminal, VimGetsItsKeys) {
  if (access("/usr/bin/vim", X_OK) != 0) GTEST_SKIP() << "no vim";
  Start();
  std::string file = dir / "edited";
  Run("vim -u NONE -N -i NONE " + file, "~");
  SendKeys(term, Typed("ihello") + kEsc);
  Pump(term, 1500);  // vim's wait for a key sequence behind Esc
  SendKeys(term, "[D[1;1:3D" + Typed("iX") + kEsc);
  Pump(term, 1500);
  SendKeys(term, Typed(":wq\r"));
  ASSERT_TRUE(WaitFor(term, [&] { return ReadFileText(file) == "helXlo\n"; })) << ReadFileText(file) << ScreenText(term);
  EXPECT_EQ(term.keyFlags[0], 27);
}

TEST_F(KittyTerminal, RemovingTheResidentCopyGivesTheFlagsBack) {
  Start();
  Run(synorama + " /U", "successfully removed from memory.\nsh$");
  ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 0; })) << term.keyFlags[0];
  // The terminal sends legacy bytes again, and they go on as they are.
  SendKeys(term, "echo back\r");
  ASSERT_TRUE(WaitForText(term, "\nback\nsh$")) << ScreenText(term);  // the prompt too: it is counted below
  // A later start arms it again, asking the terminal through the session.
  auto prompts = [&] {
    std::string text = ScreenText(term);
    int count = 0;
    for (std::size_t at = text.find("sh$"); at != std::string::npos; at = text.find("sh$", at + 1)) ++count;
    return count;
  };
  int before = prompts();
  SendKeys(term, synorama + "\r");
  ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 27 && prompts() > before; })) << ScreenText(term);
  EXPECT_NE(ScreenText(term).find("Use Control - Left Shift to activate"), std::string::npos) << ScreenText(term);
  SendKeys(term, Typed("happy"));
  ASSERT_TRUE(WaitForText(term, "sh$ happy")) << ScreenText(term);
  SendKeys(term, kCtrlDown + kLeftShiftDown);
  ASSERT_TRUE(WaitForText(term, "( 1 of  2)")) << ScreenText(term);
  SendKeys(term, kLetGo + kEsc + "\x1b[117;5u" + Typed("exit\r"));  // Ctrl+U clears the line
  ASSERT_TRUE(WaitForExit(term)) << ScreenText(term);
  Pump(term, 50);
  ExpectFlagsGivenBack();
}

// A later start asks the terminal through the session; keys typed before
// the answer come reach the shell, though that start never relays.
TEST_F(KittyTerminal, KeysTypedWhileALaterStartAsksReachTheShell) {
  Start();
  auto asked = [&] {
    int count = 0;
    const std::string& out = term.output;
    for (std::size_t at = out.find("\x1b[c"); at != std::string::npos; at = out.find("\x1b[c", at + 1)) ++count;
    return count;
  };
  int before = asked();
  term.holdReplies = true;
  SendKeys(term, Typed(synorama + "\r"));
  ASSERT_TRUE(WaitFor(term, [&] { return asked() > before; })) << ScreenText(term);
  SendKeys(term, Typed("echo typed"));
  Pump(term, 50);
  ReleaseReplies(term);
  ASSERT_TRUE(WaitForText(term, "Use SYNORAMA /U to remove from memory")) << ScreenText(term);
  SendKeys(term, Typed("\r"));
  // On a slow machine the check may end first: the keys then come to the
  // shell as ever, echoed before the start's lines.
  ASSERT_TRUE(WaitFor(term, [&] {
    std::string text = ScreenText(term);
    return text.find("\ntyped\nsh$") != std::string::npos || text.find("sh$ typed\nsh$") != std::string::npos;
  })) << ScreenText(term);
}

TEST_F(KittyTerminal, TheShellEndingAfterARemovalLeavesNoFlags) {
  Start();
  Run(synorama + " /U", "successfully removed from memory.\nsh$");
  ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 0; })) << term.keyFlags[0];
  SendKeys(term, "exit\r");
  ASSERT_TRUE(WaitForExit(term));
  Pump(term, 50);
  ExpectFlagsGivenBack();
}

TEST_F(KittyTerminal, AStoppedRelayGivesTheFlagsBackUntilContinued) {
  Start();
  // The relay leads its own session here, where the system drops the stop
  // itself: the flags are given back all the same, and set again after.
  std::size_t from = term.output.size();
  kill(term.pid, SIGTSTP);
  ASSERT_TRUE(WaitFor(term, [&] { return term.output.find("\x1b[=0;1u", from) != std::string::npos; }));
  kill(term.pid, SIGCONT);
  ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlags[0] == 27; })) << term.keyFlags[0];
  Run("echo on$((1+1))", "on2");
  // A stop it could not see coming (SIGSTOP) finds the flags as they were.
  kill(term.pid, SIGSTOP);
  Pump(term, 50);
  kill(term.pid, SIGCONT);
  Run("echo on$((1+2))", "on3");
  EXPECT_EQ(term.keyFlags[0], 27);
}

TEST(KittyTerminalSignals, EveryCatchableSignalGivesTheFlagsBack) {
  TempDir dir;
  std::string synorama = InstallSynorama(dir);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                         SIGIO,   SIGSYS, SIGXCPU, SIGXFSZ, SIGPWR, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL, SIGABRT};
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    PtyProgram term;
    term.keyEvents = true;
    ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
    // On the alternate screen, whose flags are its own.
    SendKeys(term, Typed("printf '\\033[?1049h'; echo alt\r"));
    ASSERT_TRUE(WaitFor(term, [&] { return term.keyFlagsAlternate && term.keyFlags[1] == 27; }));
    kill(term.pid, signal);
    ASSERT_TRUE(WaitForExit(term));
    Pump(term, 50);
    EXPECT_EQ(term.keyFlags[0], 0);
    EXPECT_EQ(term.keyFlags[1], 0);
  }
}

}  // namespace

namespace {

// Over a slow link the terminal answers the start-up's questions (key
// events, device attributes, cursor style) after the relay stopped waiting:
// the answers are taken all the same and never typed into the shell.
TEST(SlowLink, AnswersThatComeLateAreNeverTyped) {
  TempDir dir;
  std::string synorama = InstallSynorama(dir);
  PtyProgram term;
  term.keyEvents = true;
  term.holdReplies = true;
  ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}));
  ASSERT_TRUE(WaitForText(term, "Use Control - F12 to activate")) << ScreenText(term);  // no answer in time
  ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
  ReleaseReplies(term);
  Pump(term, 100);
  SendKeys(term, "echo o''k\r");
  ASSERT_TRUE(WaitForText(term, "\nsh$ echo o''k\nok\nsh$")) << ScreenText(term);
}

}  // namespace
