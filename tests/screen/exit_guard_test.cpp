// The exit guard on its own: a child process arms it on a pseudo-terminal
// held raw and dies; the test reads what reached the terminal and the mode
// the terminal is left in.
#include "screen/exit_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// A marker given to the guard as its reset bytes, so each test can see where they fall in what was
// written.
constexpr std::string_view kReset = "<reset>";

// status is the child's waitpid status. modeBack tells whether the terminal's local, input and
// output flags match the cooked settings again after the child died.
struct Death {
  int status = 0;
  std::string written;  // what reached the terminal
  bool modeBack = false;
};

// Runs `body` in a child whose terminal is a fresh pty put in raw mode,
// the guard armed on it.
Death DieInChild(const std::function<void(int slave)>& body) {
  Death death;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // If the pty cannot be opened, the empty Death is returned and the expectations on it fail.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return death;
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The settings before the child makes the terminal raw; the guard is given them to put back.
  termios cooked{};
  tcgetattr(slave, &cooked);
  pid_t child = fork();
  if (child == 0) {
    termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The slave is passed twice, alongside the cooked settings and the reset marker.
    ArmExitGuard({slave, slave, cooked, kReset});
    body(slave);
    // A body that returns ends the child here without running inherited atexit handlers or
    // flushing stdio buffers.
    _exit(0);
  }
  waitpid(child, &death.status, 0);
  // Nonblocking, so the read loop stops at the first empty read instead of waiting. The child has
  // already exited, so everything it wrote is waiting in the pty.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) death.written.append(buffer, static_cast<std::size_t>(n));
  termios now{};
  tcgetattr(slave, &now);
  // Raw mode changes all three of these flag words, so a match means the guard restored the cooked
  // mode.
  death.modeBack = now.c_lflag == cooked.c_lflag && now.c_iflag == cooked.c_iflag && now.c_oflag == cooked.c_oflag;
  close(slave);
  close(master);
  return death;
}

// True only when the child was ended by that signal, not when it exited.
bool DiedOf(const Death& death, int signal) { return WIFSIGNALED(death.status) && WTERMSIG(death.status) == signal; }

// The guard writes CAN, then the give-back, then the reset, and the child still dies of the signal
// rather than exiting.
TEST(ExitGuard, WritesTheGiveBackThenTheResetAndDiesOfTheSignal) {
  Death death = DieInChild([](int) {
    SetExitGiveBack("<painted back>");
    raise(SIGUSR1);
  });
  EXPECT_TRUE(DiedOf(death, SIGUSR1)) << death.status;
  EXPECT_EQ(death.written, "\x18<painted back><reset>");
  EXPECT_TRUE(death.modeBack);
}

TEST(ExitGuard, AGiveBackTooLargeLeavesOnlyTheReset) {
  Death death = DieInChild([](int) {
    SetExitGiveBack("<old>");
    // The oversized give-back must be refused; exit status 3 would show it was taken. The earlier
    // "<old>" is not written either, so a refused set also drops the previous give-back.
    if (SetExitGiveBack(std::string(kExitGiveBackSize + 1, 'x'))) _exit(3);
    raise(SIGXFSZ);
  });
  EXPECT_TRUE(DiedOf(death, SIGXFSZ)) << death.status;
  EXPECT_EQ(death.written, "\x18<reset>");
  EXPECT_TRUE(death.modeBack);
}

TEST(ExitGuard, AClearedGiveBackIsNotWritten) {
  Death death = DieInChild([](int) {
    SetExitGiveBack("<painted back>");
    ClearExitGiveBack();
    raise(SIGSEGV);
  });
  EXPECT_TRUE(DiedOf(death, SIGSEGV)) << death.status;
  EXPECT_EQ(death.written, "\x18<reset>");
}

// read on the pipe returns 0 only once every write end is closed. The sleeper keeps its end open
// while it pauses, so the guard handling SIGPWR must have ended the child registered with
// SetExitGuardChild.
TEST(ExitGuard, TheChildIsHungUp) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Death death = DieInChild([&](int) {
    pid_t sleeper = fork();
    if (sleeper == 0) {
      close(ends[0]);
      for (;;) pause();  // holds the pipe open until hung up
    }
    close(ends[1]);
    SetExitGuardChild(sleeper);
    raise(SIGPWR);
  });
  // The test closes its own write end so that only the sleeper holds one.
  close(ends[1]);
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), 0) << "the sleeper still holds the pipe";
  close(ends[0]);
  EXPECT_TRUE(DiedOf(death, SIGPWR));
}

// A forked process inherits the handlers but not the terminal.
TEST(ExitGuard, AForkedProcessDiesWithoutTouchingTheTerminal) {
  Death death = DieInChild([](int) {
    pid_t copy = fork();
    if (copy == 0) raise(SIGUSR2);
    int status = 0;
    waitpid(copy, &status, 0);
    _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR2 ? 7 : 8);
  });
  // The forked copy died of SIGUSR2 with nothing written and the terminal left raw, and its parent
  // reports that with exit status 7.
  EXPECT_TRUE(WIFEXITED(death.status) && WEXITSTATUS(death.status) == 7) << death.status;
  EXPECT_EQ(death.written, "");
  EXPECT_FALSE(death.modeBack);
}

// Once disarmed, the signal's default action kills the child, leaving nothing written and the
// terminal raw.
TEST(ExitGuard, DisarmedItLeavesTheSignalsAlone) {
  Death death = DieInChild([](int) {
    DisarmExitGuard();
    raise(SIGUSR1);
  });
  EXPECT_TRUE(DiedOf(death, SIGUSR1));
  EXPECT_EQ(death.written, "");
  EXPECT_FALSE(death.modeBack);
}

// The second stop signal makes the guard restore the terminal and exit at once with 128 plus the
// first signal's number, before the body reaches _exit(1).
TEST(ExitGuard, AStopSignalNoticedTwiceEndsWithItsStatusAtOnce) {
  Death death = DieInChild([](int) {
    NoteStopSignal(SIGTERM);
    NoteStopSignal(SIGHUP);
    _exit(1);
  });
  EXPECT_TRUE(WIFEXITED(death.status) && WEXITSTATUS(death.status) == 128 + SIGTERM) << death.status;
  EXPECT_EQ(death.written, "\x18<reset>");
  EXPECT_TRUE(death.modeBack);
}

// A single stop signal on a program that only waits still ends it: the give-back and reset are
// written, and the exit status is 128 plus SIGHUP.
TEST(ExitGuard, TheWatchdogEndsAProgramThatDoesNotObey) {
  Death death = DieInChild([](int) {
    SetExitGiveBack("<painted back>");
    NoteStopSignal(SIGHUP);
    for (;;) pause();
  });
  EXPECT_TRUE(WIFEXITED(death.status) && WEXITSTATUS(death.status) == 128 + SIGHUP) << death.status;
  EXPECT_EQ(death.written, "\x18<painted back><reset>");
  EXPECT_TRUE(death.modeBack);
}

}  // namespace
