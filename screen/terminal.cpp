// The terminal seam: raw mode, signals and the one write per frame.
//
// Signal handlers may only do async-signal-safe work, so what they need
// (descriptor, saved modes, raw modes, the reset bytes) is copied into
// plain static storage when the terminal is opened, and the handlers only
// set flags that the key loop acts on, or give the terminal back and die.
#include "screen/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "screen/exit_guard.h"
#include "screen/key_decoder.h"
#include "screen/write_all.h"

namespace {

// ---- State the signal handlers share ----

Terminal* active = nullptr;
int activeFd = -1;
termios savedModes{};
termios rawModes{};
char resetBytes[64];
std::size_t resetLength = 0;
char enterBytes[32];
std::size_t enterLength = 0;
volatile sig_atomic_t repaintRequested = 0;
volatile sig_atomic_t resizeNoticed = 0;
bool atExitInstalled = false;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction previous[NSIG];


// Async-signal-safe: gives the terminal back its modes and looks.
void GiveBack() {
  if (activeFd < 0) return;
  WriteAll(activeFd, std::string_view(resetBytes, resetLength));
  tcsetattr(activeFd, TCSADRAIN, &savedModes);
}

void TakeAgain() {
  if (activeFd < 0) return;
  tcsetattr(activeFd, TCSADRAIN, &rawModes);
  WriteAll(activeFd, std::string_view(enterBytes, enterLength));
}

// Dies of the same signal, as the shell expects, the terminal given back
// by the exit guard (which has the crash signals and the rest too).
void OnEndingSignal(int signal) { DieOfSignal(signal); }

void OnStop(int) {
  int saved = errno;
  GiveBack();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  TakeAgain();
  repaintRequested = 1;
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  TakeAgain();  // also after a stop the terminal was not given back for (SIGSTOP)
  repaintRequested = 1;
  errno = saved;
}

void OnResize(int) { resizeNoticed = 1; }

void AtExit() {
  GiveBack();
  activeFd = -1;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &previous[signal]);
}

void InstallHandlers() {
  for (int s : kEndingSignals) Install(s, OnEndingSignal, 0);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGCONT, OnContinue, 0);
  Install(SIGWINCH, OnResize, 0);  // no SA_RESTART: the key wait wakes up and repaints
}

void RemoveHandlers() {
  for (int s : kEndingSignals) sigaction(s, &previous[s], nullptr);
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaction(s, &previous[s], nullptr);
}

void SetBytes(char* target, std::size_t& length, const std::string& bytes) {
  std::memcpy(target, bytes.data(), bytes.size());
  length = bytes.size();
}

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// ---- The Console ----

void Send(Terminal& t, const std::string& bytes) {
  if (!WriteAll(t.fd, bytes)) t.ended = true;  // a terminal that cannot be written is gone
}

void Repaint(Terminal& t) {
  TextScreen last = t.presenter.shown;
  bool known = t.presenter.shownKnown;
  ForgetTerminal(t.presenter);
  if (known) Send(t, PresentFrame(t.presenter, last));
}

// Acts on what the signal handlers noticed.
void HandleNotices(Terminal& t) {
  if (resizeNoticed) {
    resizeNoticed = 0;
    TerminalSize(t.fd, t.rows, t.columns);
    t.presenter.rows = t.rows > 0 ? t.rows : kRows;
    t.presenter.columns = t.columns > 0 ? t.columns : kColumns;
    repaintRequested = 1;
  }
  if (repaintRequested) {
    repaintRequested = 0;
    Send(t, "\x1b[0m\x1b[2J");
    Repaint(t);
  }
}

// Reads what the terminal has; waitMs -1 blocks. False on end of input or error.
bool ReadInput(Terminal& t, int waitMs) {
  pollfd in{t.fd, POLLIN, 0};
  int ready = poll(&in, 1, waitMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[256];
  ssize_t n = read(t.fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  if (t.pending.empty()) t.pendingSinceMs = NowMs();
  t.pending.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Decodes the next key from the pending bytes. False when none is complete
// yet; `waitMs` then says how long the rest may still take.
bool NextPendingKey(Terminal& t, KeyEvent& key, int& waitMs) {
  while (!t.pending.empty()) {
    int elapsed = t.ended ? kEscapeTimeoutMs : static_cast<int>(NowMs() - t.pendingSinceMs);
    DecodedKey decoded = DecodeKey(t.pending, elapsed);
    if (decoded.status == DecodeStatus::kIncomplete) {
      waitMs = std::max(0, kEscapeTimeoutMs - elapsed);
      return false;
    }
    t.pending.erase(0, decoded.consumed);
    if (decoded.status == DecodeStatus::kRefused) Send(t, "\a");
    if (decoded.status == DecodeStatus::kKey) {
      key = decoded.key;
      return true;
    }
  }
  waitMs = -1;
  return false;
}

KeyEvent TerminalReadKey(void* context) {
  Terminal& t = *static_cast<Terminal*>(context);
  for (;;) {
    HandleNotices(t);
    KeyEvent key;
    int waitMs = -1;
    if (NextPendingKey(t, key, waitMs)) return key;
    if (t.ended) return kEscKey;
    if (!ReadInput(t, waitMs)) t.ended = true;
  }
}

bool TerminalKeyWaiting(void* context) {
  Terminal& t = *static_cast<Terminal*>(context);
  HandleNotices(t);
  if (!t.ended && !ReadInput(t, 0)) t.ended = true;
  // Decode without taking the key: a copy of the pending bytes is cheap.
  std::string pending = t.pending;
  while (!pending.empty()) {
    DecodedKey decoded = DecodeKey(pending, t.ended ? kEscapeTimeoutMs : static_cast<int>(NowMs() - t.pendingSinceMs));
    if (decoded.status == DecodeStatus::kIncomplete) return false;
    if (decoded.status == DecodeStatus::kKey) return true;
    pending.erase(0, decoded.consumed);
  }
  return false;
}

void TerminalPresent(void* context, const TextScreen& screen) {
  Terminal& t = *static_cast<Terminal*>(context);
  HandleNotices(t);
  std::string bytes = PresentFrame(t.presenter, screen);
  if (!bytes.empty()) Send(t, bytes);
}

void TerminalBell(void* context) { Send(*static_cast<Terminal*>(context), "\a"); }

}  // namespace

bool TerminalSize(int fd, int& rows, int& columns) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool OpenTerminal(Terminal& terminal, const TerminalOptions& options) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!OpenTerminalOn(terminal, fd, options)) {
    close(fd);
    return false;
  }
  terminal.ownsFd = true;
  return true;
}

bool OpenTerminalOn(Terminal& t, int fd, const TerminalOptions& options) {
  if (active != nullptr || !isatty(fd) || tcgetattr(fd, &t.saved) != 0) return false;
  t.fd = fd;
  t.ownsFd = false;
  t.options = options;
  t.ended = false;
  t.pending.clear();
  t.presenter = Presenter{};
  if (TerminalSize(fd, t.rows, t.columns)) {
    t.presenter.rows = t.rows;
    t.presenter.columns = t.columns;
  }

  termios raw = t.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  active = &t;
  activeFd = fd;
  savedModes = t.saved;
  rawModes = raw;
  std::string enter = options.alternateScreen ? "\x1b[?1049h\x1b[0m\x1b[2J" : "\x1b[0m";
  std::string reset = kPresenterReset;
  if (options.alternateScreen) reset += "\x1b[?1049l";
  SetBytes(enterBytes, enterLength, enter);
  SetBytes(resetBytes, resetLength, reset);
  repaintRequested = 0;
  resizeNoticed = 0;
  ArmExitGuard({fd, fd, t.saved, reset});
  InstallHandlers();
  if (!atExitInstalled) {
    std::atexit(AtExit);
    atExitInstalled = true;
  }
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
    CloseTerminal(t);
    return false;
  }
  WriteAll(fd, std::string_view(enterBytes, enterLength));
  return true;
}

void CloseTerminal(Terminal& t) {
  if (active != &t) return;
  GiveBack();
  RemoveHandlers();
  DisarmExitGuard();
  activeFd = -1;
  active = nullptr;
  if (t.ownsFd) close(t.fd);
  t.fd = -1;
}

Console TerminalConsole(Terminal& terminal) {
  return Console{&terminal, TerminalReadKey, TerminalKeyWaiting, TerminalPresent, TerminalBell};
}
