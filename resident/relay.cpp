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
constexpr int kReadsPerPoll = 4;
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
  termios raw = relay.terminal.savedMode;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(relay.terminal.in, TCSADRAIN, &raw) == 0;
}

// A stop asked for (SIGTSTP): the terminal as it was found while stopped,
// the relay's modes again once continued.
void Suspend(Relay& relay) {
  bool keyEvents = relay.terminal.keyEvents.active;
  StopKeyEvents(relay);
  if (relay.terminal.modeSaved) tcsetattr(relay.terminal.in, TCSADRAIN, &relay.terminal.savedMode);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  if (relay.terminal.modeSaved) SetRawAgain(relay);
  if (keyEvents) StartKeyEvents(relay);
}

bool SetRawMode(Relay& relay) {
  if (tcgetattr(relay.terminal.in, &relay.terminal.savedMode) != 0) return false;
  relay.terminal.modeSaved = true;
  ArmExitGuard({relay.terminal.in, relay.terminal.out, relay.terminal.savedMode, kPresenterReset});
  return SetRawAgain(relay);
}

void RestoreTerminal(Relay& relay) {
  if (relay.popup.active)  // ended in the middle of a pop-up: no trace of it stays
    WriteTerminal(relay, "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h\r\n");
  StopKeyEvents(relay);
  if (relay.terminal.modeSaved) tcsetattr(relay.terminal.in, TCSADRAIN, &relay.terminal.savedMode);
  relay.terminal.modeSaved = false;
  DisarmExitGuard();
}

void ReadWindowSize(Relay& relay) { TerminalSize(relay, relay.terminal.rows, relay.terminal.columns); }

// The shell in a new session on the pseudo-terminal's slave side.
bool StartShell(Relay& relay, std::string_view banner, char* const* argv) {
  relay.program.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (relay.program.master < 0 || grantpt(relay.program.master) != 0 || unlockpt(relay.program.master) != 0)
    return false;
  const char* name = ptsname(relay.program.master);
  if (!name) return false;
  std::string slaveName = name;
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  if (relay.terminal.modeSaved) tcsetattr(slave, TCSANOW, &relay.terminal.savedMode);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(relay.terminal.rows);
  size.ws_col = static_cast<unsigned short>(relay.terminal.columns);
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
  relay.program.shell = child;
  SetExitGuardChild(child);
  SetNonBlocking(relay.program.master);
  return true;
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// The program's own cursor report requests, so their answers go back to it.
void NoteProgramReports(Relay& relay) {
  int asked = relay.output.tracker.cursorReportsAsked - relay.terminal.reports.programAsked;
  if (asked == 0) return;
  NoteProgramAsked(relay.terminal.reports, asked);
  relay.terminal.reports.programAsked = relay.output.tracker.cursorReportsAsked;
}

// With key events on, the program's requests of the protocol are the
// relay's to answer, and its flags go back on behind whatever clears them.
void WriteProgramOutput(Relay& relay, std::string_view bytes) {
  if (!relay.terminal.keyEvents.active) {
    WriteTerminal(relay, bytes);
    return;
  }
  bool alternate = relay.terminal.keyEvents.alternate;
  std::string out, replies;
  FilterKittyOutput(relay.terminal.keyEvents, bytes, out, replies);
  // Known to the guard before the terminal has the screen switched.
  if (relay.terminal.keyEvents.alternate != alternate) SetExitRestore(KittyRestoreBytes(relay.terminal.keyEvents));
  WriteTerminal(relay, out);
  relay.program.input += replies;
}

// The program's output: walked by the tracker, sent on up to the last
// complete unit, the rest held for the next read.
void RelayOutput(Relay& relay, const char* bytes, std::size_t length) {
  if (relay.output.held.empty()) {  // nothing held back: walk the bytes where they are
    std::size_t ready = TrackOutput(relay.output.tracker, bytes, 0, length, ShadowLinkSink(relay.output.shadow));
    NoteProgramReports(relay);
    WriteProgramOutput(relay, std::string_view(bytes, ready));
    relay.output.held.assign(bytes + ready, length - ready);
    return;
  }
  std::size_t from = relay.output.held.size();
  relay.output.held.append(bytes, length);
  std::size_t ready = TrackOutput(relay.output.tracker, relay.output.held.data(), from, relay.output.held.size(),
                                  ShadowLinkSink(relay.output.shadow));
  NoteProgramReports(relay);
  WriteProgramOutput(relay, std::string_view(relay.output.held).substr(0, ready));
  relay.output.held.erase(0, ready);
}

// A cursor report the relay asked for after a resize: a cursor elsewhere
// than in the copy means the terminal did the resize its own way.
bool TakeRelayReport(Relay& relay, std::string_view unit) {
  int row = 0, column = 0;
  if (relay.terminal.reports.owed.empty() || !ParseCursorReport(unit, row, column)) return false;
  CursorReportAsked asked;
  if (!TakeCursorReport(relay.terminal.reports, asked)) return false;
  if (row != asked.row || column != asked.column) ForgetScreens(relay.output.shadow);
  return true;
}

bool ReadProgram(Relay& relay) {
  char buffer[kReadSize];
  ssize_t count = read(relay.program.master, buffer, sizeof buffer);
  if (count > 0) {
    RelayOutput(relay, buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) relay.program.ended = true;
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
    relay.program.input.append(fresh);
    return;
  }
  if (relay.input.armed && !relay.input.scanner.inPaste && IsHotKey(relay.input.hotKeyForms, unit)) {
    ++input.hotKeys;  // swallowed: the program never sees it
    return;
  }
  if (TakeRelayReport(relay, unit)) return;
  if (IsKittyProbeAnswer(unit) && Clock::now() < relay.terminal.lateProbeAnswers)
    return;  // the start-up's question, answered late
  int style = relay.terminal.awaitingCursorStyle ? ParseCursorStyleReply(unit) : -1;
  if (style >= 0) {
    relay.terminal.cursorStyle = style;
    relay.terminal.awaitingCursorStyle = false;
    return;
  }
  bool hotKey = false;
  if (TranslateKeyEvent(relay, unit, ProgramKittyFlags(relay.terminal.keyEvents), hotKey, relay.program.input)) {
    if (hotKey) ++input.hotKeys;
    return;
  }
  relay.program.input.append(unit);
}

// The unit a read ended inside goes on at once, unless it may still grow
// into the hot key: then it waits a moment for the rest.
void PassOnOpenUnit(Relay& relay) {
  if (!HasOpenUnit(relay.input.scanner)) return;
  bool mayBeHotKey = relay.input.armed && !relay.input.scanner.inPaste &&
                     IsHotKeyPrefix(relay.input.hotKeyForms, relay.input.scanner.unit);
  bool mayBeReport = (RelayMayGetReport(relay.terminal.reports) && MayBeCursorReport(relay.input.scanner.unit)) ||
                     (relay.terminal.awaitingCursorStyle && MayBeCursorStyleReply(relay.input.scanner.unit));
  bool mayBeKeyEvent =
      relay.terminal.keyEvents.active && !relay.input.scanner.inPaste;  // never half a key to the program
  if (relay.input.scanner.unitSent == 0 && (mayBeHotKey || mayBeReport || mayBeKeyEvent)) {
    relay.input.holdUntil = Clock::now() + (mayBeKeyEvent ? kKeyEventHold : kHotKeyHold);
  } else {
    relay.program.input.append(relay.input.scanner.unit, relay.input.scanner.unitSent);
    MarkOpenUnitSent(relay.input.scanner);
  }
}

void FileRequest(Relay& relay) {
  if (relay.popup.active) return;  // a hot key during a pop-up is dropped
  if (!relay.popup.requestPending) relay.popup.requestLapses = Clock::now() + kRequestLapse;
  relay.popup.requestPending = true;
}

void ReadTerminal(Relay& relay) {
  char buffer[4096];
  ssize_t count = read(relay.terminal.in, buffer, sizeof buffer);
  if (count <= 0) {
    if (count == 0 || (errno != EAGAIN && errno != EINTR)) relay.terminal.gone = true;
    return;
  }
  InputContext input{relay};
  ScanInput(relay.input.scanner, buffer, static_cast<std::size_t>(count), OnInputUnit, &input);
  PassOnOpenUnit(relay);
  for (int i = 0; i < input.hotKeys; ++i) FileRequest(relay);
  SendToProgram(relay);
}

// A held possible start of the hot key that did not grow into it goes on.
void ReleaseHeldInput(Relay& relay) {
  if (!HasOpenUnit(relay.input.scanner) || relay.input.scanner.unitSent == relay.input.scanner.unit.size()) return;
  if (Clock::now() < relay.input.holdUntil) return;
  relay.program.input.append(relay.input.scanner.unit, relay.input.scanner.unitSent);
  MarkOpenUnitSent(relay.input.scanner);
  SendToProgram(relay);
}

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

int PollTimeout(const Relay& relay) {
  int timeout = -1;
  if (relay.popup.requestPending) timeout = MillisecondsUntil(relay.popup.requestLapses);
  if (HasOpenUnit(relay.input.scanner) && relay.input.scanner.unitSent < relay.input.scanner.unit.size()) {
    int hold = MillisecondsUntil(relay.input.holdUntil);
    if (timeout < 0 || hold < timeout) timeout = hold;
  }
  int shadow = ShadowTimeout(relay.output.shadow);
  if (shadow >= 0 && (timeout < 0 || shadow < timeout)) timeout = shadow;
  for (const CursorReportAsked& asked : relay.terminal.reports.owed) {
    int lapse = MillisecondsUntil(asked.lapsed ? asked.lapses + kLateAnswerWait : asked.lapses);
    if (timeout < 0 || lapse < timeout) timeout = lapse;
  }
  return timeout;
}

// After the shell has ended, what it wrote last still goes to the screen.
void DrainProgram(Relay& relay) {
  for (int round = 0; round < 1000; ++round) {
    char buffer[kReadSize];
    ssize_t count = read(relay.program.master, buffer, sizeof buffer);
    if (count <= 0) break;
    RelayOutput(relay, buffer, static_cast<std::size_t>(count));
  }
  // An incomplete tail will never be completed now.
  WriteTerminal(relay, relay.output.held);
  relay.output.held.clear();
}

void ServeActivation(Relay& relay) {
  if (!relay.popup.requestPending) return;
  // After a resize the pop-up waits to know whether the screen is still known.
  if (AtSafePoint(relay.output.tracker) && !RelayAwaitsReport(relay.terminal.reports)) {
    relay.popup.requestPending = false;
    if (relay.terminal.columns < kMinimumColumns || relay.terminal.rows < kMinimumRows) {
      WriteTerminal(relay, "\a");  // no room for the window
      return;
    }
    RunPopup(relay);
    return;
  }
  if (Clock::now() >= relay.popup.requestLapses) relay.popup.requestPending = false;
}

}  // namespace

void WriteTerminal(Relay& relay, std::string_view bytes) {
  while (!bytes.empty() && !relay.terminal.gone) {
    ssize_t count = write(relay.terminal.out, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      HandleSignals(relay);
      if (relay.stopSignal) return;
    } else if (count < 0 && errno == EAGAIN) {
      pollfd wait{relay.terminal.out, POLLOUT, 0};
      poll(&wait, 1, 100);
    } else {
      relay.terminal.gone = true;
    }
  }
}

void SendToProgram(Relay& relay) {
  while (!relay.program.input.empty()) {
    ssize_t count = write(relay.program.master, relay.program.input.data(), relay.program.input.size());
    if (count > 0) {
      relay.program.input.erase(0, static_cast<std::size_t>(count));
    } else {
      if (count < 0 && errno != EAGAIN && errno != EINTR) relay.program.input.clear();
      return;
    }
  }
}

bool TerminalSize(const Relay& relay, int& rows, int& columns) {
  winsize size{};
  if (ioctl(relay.terminal.in, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool WindowSizeChanged(const Relay& relay) {
  int rows = relay.terminal.rows, columns = relay.terminal.columns;
  return TerminalSize(relay, rows, columns) && (rows != relay.terminal.rows || columns != relay.terminal.columns);
}

void ApplyWindowSize(Relay& relay, bool check) {
  check = check && WindowSizeChanged(relay) && ScreenKnown(relay.output.shadow);
  ShadowSnapshot before;
  if (check) before = SnapshotShadow(relay.output.shadow);
  ReadWindowSize(relay);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(relay.terminal.rows);
  size.ws_col = static_cast<unsigned short>(relay.terminal.columns);
  ioctl(relay.program.master, TIOCSWINSZ, &size);
  ResizeShadowLink(relay.output.shadow, relay.terminal.rows, relay.terminal.columns);
  relay.output.tracker.rows = relay.terminal.rows;
  if (!check) return;
  if (ResizeMayDiffer(before, relay.terminal.columns) || !BetweenUnits(relay.output.tracker)) {
    ForgetScreens(relay.output.shadow);
    return;
  }
  ShadowSnapshot after = SnapshotShadow(relay.output.shadow);
  if (!after.known) return;
  NoteRelayAsked(relay.terminal.reports, after.cursorRow, after.cursorColumn);
  WriteTerminal(relay, "\x1b[6n");
}

void StartKeyEvents(Relay& relay) {
  KittyBridge& bridge = relay.terminal.keyEvents;
  if (bridge.active || !bridge.available || !relay.input.armed || HotKeyBytes(relay.input.hotKey).count > 0) return;
  bridge.active = true;
  bridge.held = HeldModifiers{};
  bridge.screens[0] = bridge.screens[1] = KittyStack{};
  bridge.alternate = false;
  SetExitRestore(KittyRestoreBytes(bridge));
  WriteTerminal(relay, KittyStartBytes(bridge));
}

void StopKeyEvents(Relay& relay) {
  KittyBridge& bridge = relay.terminal.keyEvents;
  if (!bridge.active) return;
  bridge.active = false;
  WriteTerminal(relay, KittyRestoreBytes(bridge));
  bridge.alternate = false;
  SetExitRestore({});
}

bool TranslateKeyEvent(Relay& relay, std::string_view unit, int flags, bool& hotKey, std::string& bytes) {
  KittyKey key;
  if (!relay.terminal.keyEvents.active || relay.input.scanner.inPaste || !ParseKittyKey(unit, key)) return false;
  hotKey = TrackKeyEvent(relay.terminal.keyEvents.held, key, relay.input.hotKey) && relay.input.armed;
  if (hotKey) return true;  // swallowed: the program never sees it
  const TerminalModes& modes = relay.output.tracker.modes;
  LegacyKeyModes legacy{modes.applicationCursor, modes.applicationKeypad, modes.newLineMode, modes.modifyOtherKeys};
  EncodeKittyKey(key, flags, legacy, bytes);
  return true;
}

void PassOnUnreadInput(Relay& relay) {
  bool hotKey = false;
  for (const PopupKey& key : relay.popup.view.keys) {
    bool again = false;
    if (key.hotKey) hotKey = true;
    // A key event is written again in the program's own modes, not the pop-up's.
    else if (key.event.empty() || !TranslateKeyEvent(relay, key.event, ProgramKittyFlags(relay.terminal.keyEvents),
                                                     again, relay.program.input))
      relay.program.input.append(key.unit);
  }
  relay.popup.view.keys.clear();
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
      if (signal == SIGWINCH && WindowSizeChanged(relay)) relay.terminal.resizePending = true;
      if (signal == SIGCHLD) {
        int status = 0;
        if (waitpid(relay.program.shell, &status, WNOHANG) == relay.program.shell) {
          relay.program.ended = true;
          relay.program.status = StatusOf(status);
        }
      }
      if (signal == SIGTSTP) Suspend(relay);
      if (signal == SIGCONT) {  // also after a stop nothing was given back for (SIGSTOP)
        SetRawAgain(relay);
        if (relay.terminal.keyEvents.active) WriteTerminal(relay, KittyStartBytes(relay.terminal.keyEvents));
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
  std::string clear =
      "\x1b[0m\x1b[r\x1b[4l\x1b[?6l\x1b[?7h\x1b[?25h\x1b(B\x0f\x1b[" + std::to_string(relay.terminal.rows) + ";1H";
  clear.append(static_cast<std::size_t>(relay.terminal.rows), '\n');
  clear += "\x1b[H";
  if (MayAskCursorStyle(getenv("TERM"))) {
    clear += kCursorStyleQuery;
    relay.terminal.awaitingCursorStyle = true;
    relay.terminal.cursorStyleLapses = Clock::now() + kCursorReportWait + kLateAnswerWait;  // a slow link answers late
  }
  WriteTerminal(relay, clear);
  ResetTracker(relay.output.tracker, relay.terminal.rows);
  StartKeyEvents(relay);
  if (!OpenShadowLink(relay.output.shadow, relay.terminal.rows, relay.terminal.columns) ||
      !StartShell(relay, banner, argv)) {
    RestoreTerminal(relay);
    return 1;
  }

  while (!relay.stopSignal && !relay.terminal.gone) {
    pollfd fds[4 + kControlPolls] = {
        {relay.signalPipe, POLLIN, 0},
        {relay.terminal.in, POLLIN, 0},
        {relay.program.master, static_cast<short>(POLLIN | (relay.program.input.empty() ? 0 : POLLOUT)), 0},
        {ShadowPollFd(relay.output.shadow), ShadowPollEvents(relay.output.shadow), 0},
    };
    int count = 4 + AppendControlPolls(relay.control, fds + 4);
    int ready = poll(fds, static_cast<nfds_t>(count), ControlTimeout(relay.control, PollTimeout(relay)));
    if (ready < 0 && errno != EINTR) break;
    if (ready < 0 || (fds[0].revents & POLLIN)) HandleSignals(relay);
    if (relay.stopSignal) break;
    if (relay.terminal.resizePending) {
      relay.terminal.resizePending = false;
      ApplyWindowSize(relay);
    }
    if (fds[2].revents & POLLOUT) SendToProgram(relay);
    // A busy program has more ready at once: a few reads before the next
    // poll, few enough that the keys are never kept waiting.
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
      for (int round = 0; round < kReadsPerPoll && ReadProgram(relay); ++round) {
      }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadTerminal(relay);
    if (fds[3].revents) ServeShadow(relay.output.shadow, fds[3].revents);
    ServeControl(relay, fds + 4, count - 4);
    ReleaseHeldInput(relay);
    if (LapseReports(relay.terminal.reports, Clock::now()))
      ForgetScreens(relay.output.shadow);  // no answer: cannot be sure
    if (relay.terminal.awaitingCursorStyle && Clock::now() >= relay.terminal.cursorStyleLapses)
      relay.terminal.awaitingCursorStyle = false;
    PumpShadow(relay.output.shadow);
    ServeActivation(relay);
    if (relay.program.ended) {
      HandleSignals(relay);
      DrainProgram(relay);
      if (relay.program.status == 0 && relay.program.shell > 0) {
        int status = 0;
        if (waitpid(relay.program.shell, &status, 0) == relay.program.shell) relay.program.status = StatusOf(status);
      }
      break;
    }
  }

  int status = relay.program.status;
  if (relay.stopSignal || relay.terminal.gone) {
    status = 128 + (relay.stopSignal ? relay.stopSignal : SIGHUP);
    if (relay.program.shell > 0) kill(relay.program.shell, SIGHUP);
  }
  RestoreTerminal(relay);
  CloseResidentListener(relay);
  close(relay.program.master);
  relay.program.master = -1;
  CloseShadowLink(relay.output.shadow);
  RestoreSignals();
  return status;
}
