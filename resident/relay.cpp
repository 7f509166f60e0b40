#include "resident/relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "resident/cursor_style.h"
#include "resident/resident_socket.h"
#include "resident/shell_exec.h"
#include "screen/exit_guard.h"
#include "screen/write_all.h"

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

int signalWriteEnd = -1;

void NoteSignal(int signal) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  WriteAll(signalWriteEnd, std::string_view(reinterpret_cast<const char*>(&byte), 1), 0);  // a full pipe holds enough
  // The loop acts on it; should the loop be stuck, the watchdog does.
  if (signal != SIGCHLD && signal != SIGWINCH && signal != SIGTSTP && signal != SIGCONT) NoteStopSignal(signal);
  errno = saved;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool InstallSignals(Relay& relay) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  relay.signalPipe = ends[0];
  signalWriteEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked write must come back to look at the signal
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  sigaction(SIGCHLD, &action, nullptr);
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGTSTP, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void RestoreSignals() {
  for (int signal : kStopSignals) ::signal(signal, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
}

// Raw mode, as script does it: every byte goes to the shell untouched.
bool SetRawAgain(Relay& relay) {
  termios raw = relay.savedMode;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(relay.terminalIn, TCSADRAIN, &raw) == 0;
}

// A stop asked for (SIGTSTP): the terminal as it was found while stopped,
// the relay's modes again once continued.
void Suspend(Relay& relay) {
  bool keyEvents = relay.keyEvents.active;
  StopKeyEvents(relay);
  if (relay.modeSaved) tcsetattr(relay.terminalIn, TCSADRAIN, &relay.savedMode);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  if (relay.modeSaved) SetRawAgain(relay);
  if (keyEvents) StartKeyEvents(relay);
}

bool SetRawMode(Relay& relay) {
  if (tcgetattr(relay.terminalIn, &relay.savedMode) != 0) return false;
  relay.modeSaved = true;
  ArmExitGuard({relay.terminalIn, relay.terminalOut, relay.savedMode, kPresenterReset});
  return SetRawAgain(relay);
}

void RestoreTerminal(Relay& relay) {
  if (relay.popupActive)  // ended in the middle of a pop-up: no trace of it stays
    WriteTerminal(relay, "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h\r\n");
  StopKeyEvents(relay);
  if (relay.modeSaved) tcsetattr(relay.terminalIn, TCSADRAIN, &relay.savedMode);
  relay.modeSaved = false;
  DisarmExitGuard();
}

void ReadWindowSize(Relay& relay) { TerminalSize(relay, relay.rows, relay.columns); }

// The shell in a new session on the pseudo-terminal's slave side.
bool StartShell(Relay& relay, std::string_view banner, char* const* argv) {
  relay.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (relay.master < 0 || grantpt(relay.master) != 0 || unlockpt(relay.master) != 0) return false;
  const char* name = ptsname(relay.master);
  if (!name) return false;
  std::string slaveName = name;
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  if (relay.modeSaved) tcsetattr(slave, TCSANOW, &relay.savedMode);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(relay.rows);
  size.ws_col = static_cast<unsigned short>(relay.columns);
  ioctl(slave, TIOCSWINSZ, &size);
  OpenResidentListener(relay, slave);
  // The banner goes the shell's way, so the shadow screen sees it too.
  WriteAll(slave, banner);

  ShellChoices shells = UserShells();
  // Lets a start-up file tell that it runs inside a session already, so
  // `exec synorama` in it never nests.
  const std::string session = std::to_string(getpid());
  pid_t child = fork();
  if (child < 0) {
    close(slave);
    return false;
  }
  if (child == 0) {
    RestoreSignals();
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    setenv("SYNORAMA", session.c_str(), 1);
    ExecSession(shells, argv);
  }
  close(slave);
  relay.shell = child;
  SetExitGuardChild(child);
  SetNonBlocking(relay.master);
  return true;
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// The program's own cursor report requests, so their answers go back to it.
void NoteProgramReports(Relay& relay) {
  int asked = relay.tracker.cursorReportsAsked - relay.reports.programAsked;
  if (asked == 0) return;
  NoteProgramAsked(relay.reports, asked);
  relay.reports.programAsked = relay.tracker.cursorReportsAsked;
}

// With key events on, the program's requests of the protocol are the
// relay's to answer, and its flags go back on behind whatever clears them.
void WriteProgramOutput(Relay& relay, std::string_view bytes) {
  if (!relay.keyEvents.active) {
    WriteTerminal(relay, bytes);
    return;
  }
  bool alternate = relay.keyEvents.alternate;
  std::string out, replies;
  FilterKittyOutput(relay.keyEvents, bytes, out, replies);
  // Known to the guard before the terminal has the screen switched.
  if (relay.keyEvents.alternate != alternate) SetExitRestore(KittyRestoreBytes(relay.keyEvents));
  WriteTerminal(relay, out);
  relay.toProgram += replies;
}

// The program's output: walked by the tracker, sent on up to the last
// complete unit, the rest held for the next read.
void RelayOutput(Relay& relay, const char* bytes, std::size_t length) {
  if (relay.output.empty()) {  // nothing held back: walk the bytes where they are
    std::size_t ready = TrackOutput(relay.tracker, bytes, 0, length, ShadowLinkSink(relay.shadow));
    NoteProgramReports(relay);
    WriteProgramOutput(relay, std::string_view(bytes, ready));
    relay.output.assign(bytes + ready, length - ready);
    return;
  }
  std::size_t from = relay.output.size();
  relay.output.append(bytes, length);
  std::size_t ready = TrackOutput(relay.tracker, relay.output.data(), from, relay.output.size(),
                                  ShadowLinkSink(relay.shadow));
  NoteProgramReports(relay);
  WriteProgramOutput(relay, std::string_view(relay.output).substr(0, ready));
  relay.output.erase(0, ready);
}

// A cursor report the relay asked for after a resize: a cursor elsewhere
// than in the copy means the terminal did the resize its own way.
bool TakeRelayReport(Relay& relay, std::string_view unit) {
  int row = 0, column = 0;
  if (relay.reports.owed.empty() || !ParseCursorReport(unit, row, column)) return false;
  CursorReportAsked asked;
  if (!TakeCursorReport(relay.reports, asked)) return false;
  if (row != asked.row || column != asked.column) ForgetScreens(relay.shadow);
  return true;
}

bool ReadProgram(Relay& relay) {
  char buffer[kReadSize];
  ssize_t count = read(relay.master, buffer, sizeof buffer);
  if (count > 0) {
    RelayOutput(relay, buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) relay.shellEnded = true;
  return false;
}

struct InputContext {
  Relay& relay;
  int hotKeys = 0;
};

void OnInputUnit(void* context, std::string_view unit, std::string_view fresh, bool complete) {
  InputContext& input = *static_cast<InputContext*>(context);
  Relay& relay = input.relay;
  // Only a unit none of which has gone on yet can be kept from the program.
  bool whole = complete && fresh.size() == unit.size();
  if (!whole) {
    relay.toProgram.append(fresh);
    return;
  }
  if (relay.armed && !relay.scanner.inPaste && IsHotKey(relay.hotKeyForms, unit)) {
    ++input.hotKeys;  // swallowed: the program never sees it
    return;
  }
  if (TakeRelayReport(relay, unit)) return;
  if (IsKittyProbeAnswer(unit) && Clock::now() < relay.lateProbeAnswers) return;  // the start-up's question, answered late
  int style = relay.awaitingCursorStyle ? ParseCursorStyleReply(unit) : -1;
  if (style >= 0) {
    relay.terminalCursorStyle = style;
    relay.awaitingCursorStyle = false;
    return;
  }
  bool hotKey = false;
  if (TranslateKeyEvent(relay, unit, ProgramKittyFlags(relay.keyEvents), hotKey, relay.toProgram)) {
    if (hotKey) ++input.hotKeys;
    return;
  }
  relay.toProgram.append(unit);
}

// The unit a read ended inside goes on at once, unless it may still grow
// into the hot key: then it waits a moment for the rest.
void PassOnOpenUnit(Relay& relay) {
  if (!HasOpenUnit(relay.scanner)) return;
  bool mayBeHotKey = relay.armed && !relay.scanner.inPaste && IsHotKeyPrefix(relay.hotKeyForms, relay.scanner.unit);
  bool mayBeReport = (RelayMayGetReport(relay.reports) && MayBeCursorReport(relay.scanner.unit)) ||
                     (relay.awaitingCursorStyle && MayBeCursorStyleReply(relay.scanner.unit));
  bool mayBeKeyEvent = relay.keyEvents.active && !relay.scanner.inPaste;  // never half a key to the program
  if (relay.scanner.unitSent == 0 && (mayBeHotKey || mayBeReport || mayBeKeyEvent)) {
    relay.holdUntil = Clock::now() + (mayBeKeyEvent ? kKeyEventHold : kHotKeyHold);
  } else {
    relay.toProgram.append(relay.scanner.unit, relay.scanner.unitSent);
    MarkOpenUnitSent(relay.scanner);
  }
}

void FileRequest(Relay& relay) {
  if (relay.popupActive) return;  // a hot key during a pop-up is dropped
  if (!relay.requestPending) relay.requestLapses = Clock::now() + kRequestLapse;
  relay.requestPending = true;
}

void ReadTerminal(Relay& relay) {
  char buffer[4096];
  ssize_t count = read(relay.terminalIn, buffer, sizeof buffer);
  if (count <= 0) {
    if (count == 0 || (errno != EAGAIN && errno != EINTR)) relay.terminalGone = true;
    return;
  }
  InputContext input{relay};
  ScanInput(relay.scanner, buffer, static_cast<std::size_t>(count), OnInputUnit, &input);
  PassOnOpenUnit(relay);
  for (int i = 0; i < input.hotKeys; ++i) FileRequest(relay);
  SendToProgram(relay);
}

// A held possible start of the hot key that did not grow into it goes on.
void ReleaseHeldInput(Relay& relay) {
  if (!HasOpenUnit(relay.scanner) || relay.scanner.unitSent == relay.scanner.unit.size()) return;
  if (Clock::now() < relay.holdUntil) return;
  relay.toProgram.append(relay.scanner.unit, relay.scanner.unitSent);
  MarkOpenUnitSent(relay.scanner);
  SendToProgram(relay);
}

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

int PollTimeout(const Relay& relay) {
  int timeout = -1;
  if (relay.requestPending) timeout = MillisecondsUntil(relay.requestLapses);
  if (HasOpenUnit(relay.scanner) && relay.scanner.unitSent < relay.scanner.unit.size()) {
    int hold = MillisecondsUntil(relay.holdUntil);
    if (timeout < 0 || hold < timeout) timeout = hold;
  }
  int shadow = ShadowTimeout(relay.shadow);
  if (shadow >= 0 && (timeout < 0 || shadow < timeout)) timeout = shadow;
  for (const CursorReportAsked& asked : relay.reports.owed) {
    int lapse = MillisecondsUntil(asked.lapsed ? asked.lapses + kLateAnswerWait : asked.lapses);
    if (timeout < 0 || lapse < timeout) timeout = lapse;
  }
  return timeout;
}

// After the shell has ended, what it wrote last still goes to the screen.
void DrainProgram(Relay& relay) {
  for (int round = 0; round < 1000; ++round) {
    char buffer[kReadSize];
    ssize_t count = read(relay.master, buffer, sizeof buffer);
    if (count <= 0) break;
    RelayOutput(relay, buffer, static_cast<std::size_t>(count));
  }
  // An incomplete tail will never be completed now.
  WriteTerminal(relay, relay.output);
  relay.output.clear();
}

void ServeActivation(Relay& relay) {
  if (!relay.requestPending) return;
  // After a resize the pop-up waits to know whether the screen is still known.
  if (AtSafePoint(relay.tracker) && !RelayAwaitsReport(relay.reports)) {
    relay.requestPending = false;
    if (relay.columns < kMinimumColumns || relay.rows < kMinimumRows) {
      WriteTerminal(relay, "\a");  // no room for the window
      return;
    }
    RunPopup(relay);
    return;
  }
  if (Clock::now() >= relay.requestLapses) relay.requestPending = false;
}

}  // namespace

Relay& TheRelay() {
  static Relay relay;
  return relay;
}

void WriteTerminal(Relay& relay, std::string_view bytes) {
  while (!bytes.empty() && !relay.terminalGone) {
    ssize_t count = write(relay.terminalOut, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      HandleSignals(relay);
      if (relay.stopSignal) return;
    } else if (count < 0 && errno == EAGAIN) {
      pollfd wait{relay.terminalOut, POLLOUT, 0};
      poll(&wait, 1, 100);
    } else {
      relay.terminalGone = true;
    }
  }
}

void SendToProgram(Relay& relay) {
  while (!relay.toProgram.empty()) {
    ssize_t count = write(relay.master, relay.toProgram.data(), relay.toProgram.size());
    if (count > 0) {
      relay.toProgram.erase(0, static_cast<std::size_t>(count));
    } else {
      if (count < 0 && errno != EAGAIN && errno != EINTR) relay.toProgram.clear();
      return;
    }
  }
}

bool TerminalSize(const Relay& relay, int& rows, int& columns) {
  winsize size{};
  if (ioctl(relay.terminalIn, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool WindowSizeChanged(const Relay& relay) {
  int rows = relay.rows, columns = relay.columns;
  return TerminalSize(relay, rows, columns) && (rows != relay.rows || columns != relay.columns);
}

void ApplyWindowSize(Relay& relay, bool check) {
  check = check && WindowSizeChanged(relay) && ScreenKnown(relay.shadow);
  ShadowSnapshot before;
  if (check) before = SnapshotShadow(relay.shadow);
  ReadWindowSize(relay);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(relay.rows);
  size.ws_col = static_cast<unsigned short>(relay.columns);
  ioctl(relay.master, TIOCSWINSZ, &size);
  ResizeShadowLink(relay.shadow, relay.rows, relay.columns);
  relay.tracker.rows = relay.rows;
  if (!check) return;
  if (ResizeMayDiffer(before, relay.columns) || !BetweenUnits(relay.tracker)) {
    ForgetScreens(relay.shadow);
    return;
  }
  ShadowSnapshot after = SnapshotShadow(relay.shadow);
  if (!after.known) return;
  NoteRelayAsked(relay.reports, after.cursorRow, after.cursorColumn);
  WriteTerminal(relay, "\x1b[6n");
}

void StartKeyEvents(Relay& relay) {
  KittyBridge& bridge = relay.keyEvents;
  if (bridge.active || !bridge.available || !relay.armed || HotKeyBytes(relay.hotKey).count > 0) return;
  bridge.active = true;
  bridge.held = HeldModifiers{};
  bridge.screens[0] = bridge.screens[1] = KittyStack{};
  bridge.alternate = false;
  SetExitRestore(KittyRestoreBytes(bridge));
  WriteTerminal(relay, KittyStartBytes());
}

void StopKeyEvents(Relay& relay) {
  KittyBridge& bridge = relay.keyEvents;
  if (!bridge.active) return;
  bridge.active = false;
  WriteTerminal(relay, KittyRestoreBytes(bridge));
  bridge.alternate = false;
  SetExitRestore({});
}

bool TranslateKeyEvent(Relay& relay, std::string_view unit, int flags, bool& hotKey, std::string& bytes) {
  KittyKey key;
  if (!relay.keyEvents.active || relay.scanner.inPaste || !ParseKittyKey(unit, key)) return false;
  hotKey = TrackKeyEvent(relay.keyEvents.held, key, relay.hotKey) && relay.armed;
  if (hotKey) return true;  // swallowed: the program never sees it
  const TerminalModes& modes = relay.tracker.modes;
  LegacyKeyModes legacy{modes.applicationCursor, modes.applicationKeypad, modes.newLineMode, modes.modifyOtherKeys};
  EncodeKittyKey(key, flags, legacy, bytes);
  return true;
}

void PassOnUnreadInput(Relay& relay) {
  bool hotKey = false;
  for (const PopupKey& key : relay.view.keys) {
    bool again = false;
    if (key.hotKey) hotKey = true;
    // A key event is written again in the program's own modes, not the pop-up's.
    else if (key.event.empty() ||
             !TranslateKeyEvent(relay, key.event, ProgramKittyFlags(relay.keyEvents), again, relay.toProgram))
      relay.toProgram.append(key.unit);
  }
  relay.view.keys.clear();
  PassOnOpenUnit(relay);
  if (hotKey) FileRequest(relay);
  SendToProgram(relay);
}

void HandleSignals(Relay& relay) {
  unsigned char signals[64];
  ssize_t count;
  while ((count = read(relay.signalPipe, signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      int signal = signals[i];
      // Applied from the loop, never from inside a write; a pop-up ends on it.
      if (signal == SIGWINCH && WindowSizeChanged(relay)) relay.resizePending = true;
      if (signal == SIGCHLD) {
        int status = 0;
        if (waitpid(relay.shell, &status, WNOHANG) == relay.shell) {
          relay.shellEnded = true;
          relay.shellStatus = StatusOf(status);
        }
      }
      if (signal == SIGTSTP) Suspend(relay);
      if (signal == SIGCONT) {  // also after a stop nothing was given back for (SIGSTOP)
        SetRawAgain(relay);
        if (relay.keyEvents.active) WriteTerminal(relay, KittyStartBytes());
      }
      if (signal != SIGWINCH && signal != SIGCHLD && signal != SIGTSTP && signal != SIGCONT) relay.stopSignal = signal;
    }
  }
}

int RunRelay(Relay& relay, std::string_view banner, char* const* argv) {
  if (!InstallSignals(relay)) return 1;
  ReadWindowSize(relay);
  if (!SetRawMode(relay)) {
    RestoreTerminal(relay);
    return 1;
  }
  // Everything on the screen goes to the scroll-back and the cursor home,
  // so the screen is known to be blank, as the shadow starts.
  // The modes a copy starts with, each with the oldest sequence for it
  // (a soft reset is unknown to some terminals, which complain of it):
  // pen, margins, insert and origin off, autowrap and cursor on, ASCII in G0.
  std::string clear = "\x1b[0m\x1b[r\x1b[4l\x1b[?6l\x1b[?7h\x1b[?25h\x1b(B\x0f\x1b[" + std::to_string(relay.rows) + ";1H";
  clear.append(static_cast<std::size_t>(relay.rows), '\n');
  clear += "\x1b[H";
  if (MayAskCursorStyle(getenv("TERM"))) {
    clear += kCursorStyleQuery;
    relay.awaitingCursorStyle = true;
    relay.cursorStyleLapses = Clock::now() + kCursorReportWait + kLateAnswerWait;  // a slow link answers late
  }
  WriteTerminal(relay, clear);
  ResetTracker(relay.tracker, relay.rows);
  StartKeyEvents(relay);
  if (!OpenShadowLink(relay.shadow, relay.rows, relay.columns) || !StartShell(relay, banner, argv)) {
    RestoreTerminal(relay);
    return 1;
  }

  while (!relay.stopSignal && !relay.terminalGone) {
    pollfd fds[4 + kControlPolls] = {
        {relay.signalPipe, POLLIN, 0},
        {relay.terminalIn, POLLIN, 0},
        {relay.master, static_cast<short>(POLLIN | (relay.toProgram.empty() ? 0 : POLLOUT)), 0},
        {ShadowPollFd(relay.shadow), ShadowPollEvents(relay.shadow), 0},
    };
    int count = 4 + AppendControlPolls(relay.control, fds + 4);
    int ready = poll(fds, static_cast<nfds_t>(count), ControlTimeout(relay.control, PollTimeout(relay)));
    if (ready < 0 && errno != EINTR) break;
    if (ready < 0 || (fds[0].revents & POLLIN)) HandleSignals(relay);
    if (relay.stopSignal) break;
    if (relay.resizePending) {
      relay.resizePending = false;
      ApplyWindowSize(relay);
    }
    if (fds[2].revents & POLLOUT) SendToProgram(relay);
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadProgram(relay);
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadTerminal(relay);
    if (fds[3].revents) ServeShadow(relay.shadow, fds[3].revents);
    ServeControl(relay, fds + 4, count - 4);
    ReleaseHeldInput(relay);
    if (LapseReports(relay.reports, Clock::now())) ForgetScreens(relay.shadow);  // no answer: cannot be sure
    if (relay.awaitingCursorStyle && Clock::now() >= relay.cursorStyleLapses) relay.awaitingCursorStyle = false;
    PumpShadow(relay.shadow);
    ServeActivation(relay);
    if (relay.shellEnded) {
      HandleSignals(relay);
      DrainProgram(relay);
      if (relay.shellStatus == 0 && relay.shell > 0) {
        int status = 0;
        if (waitpid(relay.shell, &status, 0) == relay.shell) relay.shellStatus = StatusOf(status);
      }
      break;
    }
  }

  int status = relay.shellStatus;
  if (relay.stopSignal || relay.terminalGone) {
    status = 128 + (relay.stopSignal ? relay.stopSignal : SIGHUP);
    if (relay.shell > 0) kill(relay.shell, SIGHUP);
  }
  RestoreTerminal(relay);
  CloseResidentListener(relay);
  close(relay.master);
  relay.master = -1;
  CloseShadowLink(relay.shadow);
  RestoreSignals();
  return status;
}
