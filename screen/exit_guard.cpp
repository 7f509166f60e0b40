#include "screen/exit_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "screen/write_all.h"

namespace {

constexpr int kEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGIO,   SIGSYS,  SIGXCPU, SIGXFSZ,   SIGPWR};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kResetSize = 256;
constexpr std::size_t kAlternateStackSize = 64 * 1024;
// Cancels whatever sequence or string the signal cut in two, so the
// terminal reads what follows as it is meant.
constexpr char kCancel = 0x18;

// ---- State the handlers share ----

volatile sig_atomic_t armed = 0;
pid_t owner = -1;  // a forked child inherits the handlers, not the terminal
int modeFd = -1;
int outputFd = -1;
int privateFd = -1;  // the terminal opened again, non-blocking for this descriptor only
termios savedMode{};
char resetBytes[kResetSize];
char restoreBytes[kResetSize];
volatile sig_atomic_t restoreLength = 0;
std::size_t resetLength = 0;
char giveBack[kExitGiveBackSize];
volatile sig_atomic_t giveBackLength = 0;
volatile sig_atomic_t child = -1;
volatile sig_atomic_t watchdogSignal = 0;  // the stop signal the watchdog runs for

struct sigaction previous[NSIG];
bool installed[NSIG];
bool alarmIgnored = false;
stack_t previousStack{};
bool stackInstalled = false;
alignas(16) char alternateStack[kAlternateStackSize];

bool Owns() { return armed && getpid() == owner; }

// Gives up on a terminal that takes nothing for a while.
void WriteBounded(int fd, const char* bytes, std::size_t length) { WriteAll(fd, std::string_view(bytes, length), 200); }

void HangUpChild() {
  pid_t target = child;
  if (target > 0) kill(target, SIGHUP);
}

[[noreturn]] void EndForStop(int signal) {
  if (Owns()) {
    RestoreGuardedTerminal();
    HangUpChild();
  }
  _exit(128 + signal);
}

void OnEndingSignal(int signal) {
  if (signal == SIGALRM) {
    if (watchdogSignal != 0) EndForStop(watchdogSignal);
    if (alarmIgnored) return;
  }
  DieOfSignal(signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void*) {
  int saved = errno;
  if (Owns()) {
    RestoreGuardedTerminal();
    HangUpChild();
  }
  // SA_RESETHAND has put the default action back.
  if (info == nullptr || info->si_code <= 0) {
    // Sent, not a fault: nothing comes back to meet the action, so raise it.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }
  // A fault: returning runs the faulting instruction again.
  errno = saved;
}

void Install(int signal, const struct sigaction& action) {
  if (installed[signal]) {
    sigaction(signal, &action, nullptr);
    return;
  }
  sigaction(signal, &action, &previous[signal]);
  installed[signal] = true;
}

void InstallHandlers() {
  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  sigfillset(&ending.sa_mask);  // one way out at a time
  for (int signal : kEndingSignals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (!installed[signal] && signal != SIGALRM && now.sa_handler != SIG_DFL) continue;  // ignored or taken
    if (signal == SIGALRM && !installed[signal]) alarmIgnored = now.sa_handler == SIG_IGN;
    Install(signal, ending);
  }
  struct sigaction crash {};
  crash.sa_sigaction = OnCrashSignal;
  crash.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigfillset(&crash.sa_mask);
  for (int signal : kCrashSignals) Install(signal, crash);
}

void RemoveHandlers() {
  for (int signal = 1; signal < NSIG; ++signal)
    if (installed[signal]) {
      sigaction(signal, &previous[signal], nullptr);
      installed[signal] = false;
    }
}

// A stack overflow leaves no stack for the handler: it runs on this one.
void InstallAlternateStack() {
  if (stackInstalled) return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  if (sigaltstack(&stack, &previousStack) == 0) stackInstalled = true;
}

void RemoveAlternateStack() {
  if (!stackInstalled) return;
  if (previousStack.ss_sp == nullptr) previousStack.ss_flags = SS_DISABLE;
  sigaltstack(&previousStack, nullptr);
  stackInstalled = false;
}

void ClosePrivate() {
  if (privateFd >= 0) close(privateFd);
  privateFd = -1;
}

}  // namespace

bool ArmExitGuard(const ExitGuardTerminal& terminal) {
  if (terminal.reset.size() > kResetSize) return false;
  armed = 0;
  std::memcpy(resetBytes, terminal.reset.data(), terminal.reset.size());
  resetLength = terminal.reset.size();
  modeFd = terminal.modeFd;
  outputFd = terminal.outputFd;
  savedMode = terminal.mode;
  ClosePrivate();
  char name[256];
  if (ttyname_r(outputFd, name, sizeof name) == 0)
    privateFd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  owner = getpid();
  giveBackLength = 0;
  child = -1;
  watchdogSignal = 0;
  InstallAlternateStack();
  InstallHandlers();
  armed = 1;
  return true;
}

void DisarmExitGuard() {
  if (!armed) return;
  if (watchdogSignal != 0) alarm(0);
  watchdogSignal = 0;
  armed = 0;
  RemoveHandlers();
  RemoveAlternateStack();
  ClosePrivate();
  giveBackLength = 0;
  child = -1;
}

bool ExitGuardArmed() { return armed != 0; }

void SetExitGuardChild(pid_t pid) { child = pid; }

bool SetExitGiveBack(std::string_view bytes) {
  // The length goes to zero first, so a handler never writes half-copied bytes.
  giveBackLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (bytes.size() > sizeof giveBack) return false;
  std::memcpy(giveBack, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  giveBackLength = static_cast<sig_atomic_t>(bytes.size());
  return true;
}

void ClearExitGiveBack() { giveBackLength = 0; }

bool SetExitRestore(std::string_view bytes) {
  restoreLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (bytes.size() > sizeof restoreBytes) return false;
  if (!bytes.empty()) std::memcpy(restoreBytes, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  restoreLength = static_cast<sig_atomic_t>(bytes.size());
  return true;
}

void RestoreGuardedTerminal() {
  if (!Owns()) return;
  int saved = errno;
  int fd = privateFd >= 0 ? privateFd : outputFd;
  WriteBounded(fd, &kCancel, 1);
  std::size_t length = static_cast<std::size_t>(giveBackLength);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (length > 0) WriteBounded(fd, giveBack, length);
  WriteBounded(fd, resetBytes, resetLength);
  std::size_t restore = static_cast<std::size_t>(restoreLength);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (restore > 0) WriteBounded(fd, restoreBytes, restore);
  // Now, not after the output drained: a terminal that reads nothing would hold us.
  tcsetattr(modeFd, TCSANOW, &savedMode);
  errno = saved;
}

void DieOfSignal(int signal) {
  if (Owns()) {
    RestoreGuardedTerminal();
    HangUpChild();
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal whose default is not to end
}

void NoteStopSignal(int signal) {
  if (!Owns()) return;
  if (watchdogSignal != 0) EndForStop(watchdogSignal);
  watchdogSignal = signal;
  alarm(kExitWatchdogSeconds);
}
