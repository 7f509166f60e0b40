// Popping up and down over the program. The program is frozen for the
// screen meanwhile (its output is not read); its terminal replies still
// reach it, and the socket is still served.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "resident/popup_console.h"
#include "resident/popup_words.h"
#include "resident/relay.h"
#include "resident/resident_socket.h"
#include "screen/code_page.h"
#include "screen/exit_guard.h"

namespace {

struct Position {
  int row, column;  // 1-based
};

// A character the grid cannot hold: a small square, never part of a word.
constexpr std::uint8_t kForeignCharacter = 0xFE;

// The grid is the 80 x 25 part of the screen that holds the cursor, the
// top left one when it does.
// The grid's character for the terminal's cell.
std::uint8_t GridCharacter(const ShadowCellInfo& info) {
  int byte = info.character == 0 ? ' '
             : info.character == static_cast<char32_t>(-1) ? -1
                                                           : UnicodeToCp437(info.character);
  return byte < 0 ? kForeignCharacter : static_cast<std::uint8_t>(byte);
}

// The area the pop-up window may cover, as the body saves and restores it.
constexpr GridArea kCovered{5, 5, 21, 75};

using Exactness = std::array<bool, kRows * kColumns>;

void BuildGrid(Relay& relay, TextScreen& screen, Exactness& inexact, std::string& cursorLine) {
  const ShadowSnapshot& shadow = relay.popup.view.snapshot;
  Position cursor{shadow.cursorRow, shadow.cursorColumn};
  relay.popup.view.top = cursor.row > kRows ? cursor.row - kRows : 0;
  relay.popup.view.left = cursor.column > kColumns ? cursor.column - kColumns : 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      Cell& cell = At(screen, row, column);
      int screenRow = relay.popup.view.top + row;
      int screenColumn = relay.popup.view.left + column;
      if (screenRow > relay.terminal.rows || screenColumn > relay.terminal.columns) {
        cell = Cell{};
        continue;
      }
      inexact[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))] =
          !shadow.known || !ExactOnPc(SnapshotCellAt(shadow, screenRow, screenColumn));
      ShadowCellInfo info = ShadowCellAt(shadow, screenRow, screenColumn);
      cell.character = GridCharacter(info);
      cell.attribute = info.attribute;
    }
  }
  // A terminal wider than the grid: the word at the cursor may run on.
  cursorLine.clear();
  if (cursor.row >= 1 && cursor.row <= relay.terminal.rows)
    for (int column = relay.popup.view.left + 1; column <= relay.terminal.columns; ++column)
      cursorLine += static_cast<char>(GridCharacter(ShadowCellAt(shadow, cursor.row, column)));
  screen.cursorRow = cursor.row - relay.popup.view.top;
  screen.cursorColumn = cursor.column - relay.popup.view.left;
  screen.cursorShape = CursorShapeOf(relay.output.tracker.modes.cursorVisible, relay.output.tracker.modes.cursorStyle);
}

bool CharsetsChanged(const TerminalModes& modes) {
  return modes.charsets[0] != 'B' || modes.shift != 0;
}

// The pop-up draws with absolute positions in ASCII and UTF-8: modes that
// would move or change what it writes are switched off for its length.
void AppendPopupModes(std::string& out, const TerminalModes& modes) {
  if (modes.originMode) out += "\x1b[?6l";
  if (modes.insertMode) out += "\x1b[4l";
  if (CharsetsChanged(modes)) out += "\x1b(B\x0f";
}

void AppendProgramModes(std::string& out, const TerminalModes& modes) {
  if (CharsetsChanged(modes)) {
    static constexpr char kDesignators[] = "()*+";
    for (int set = 0; set < 4; ++set)
      if (modes.charsets[set] != 'B' || set == 0) out += std::string("\x1b") + kDesignators[set] + modes.charsets[set];
    static constexpr std::string_view kShifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    out += kShifts[modes.shift & 3];
  }
  if (modes.insertMode) out += "\x1b[4h";
  if (modes.originMode) out += "\x1b[?6h";
}

void AppendCursorPlace(std::string& out, const TerminalModes& modes, Position cursor) {
  int row = cursor.row;
  if (modes.originMode && modes.scrollTop > 0) row -= modes.scrollTop - 1;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(cursor.column) + "H";
}

void AppendCursorLook(std::string& out, const Relay& relay) {
  int style =
      relay.output.tracker.modes.cursorStyle ? relay.output.tracker.modes.cursorStyle : relay.terminal.cursorStyle;
  out += "\x1b[" + std::to_string(style) + " q";
  out += "\x1b[?25h";  // every pop-down shows the cursor, hidden before or not
}

// A screen the copy lost: the area is erased, the terminal's own saved
// cursor and pen come back, and the program is asked to redraw (full-screen
// programs and line editors repaint on a window change).
std::string UnknownGiveBackBytes(const Relay& relay) {
  std::string out = "\x1b[?2026h\x1b[0m";
  int width = kCovered.right - kCovered.left + 1;
  for (int row = relay.popup.view.top + kCovered.top;
       row <= relay.popup.view.top + kCovered.bottom && row <= relay.terminal.rows; ++row)
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(relay.popup.view.left + kCovered.left) + "H\x1b[" +
           std::to_string(width) + "X";
  AppendProgramModes(out, relay.output.tracker.modes);
  out += "\x1b" "8";
  AppendCursorLook(out, relay);
  out += "\x1b[?2026l";
  return out;
}

// The covered area painted back from the shadow, then the cursor and pen.
std::string GiveBackBytes(Relay& relay) {
  if (!relay.popup.view.snapshot.known) return UnknownGiveBackBytes(relay);
  const TerminalModes& modes = relay.output.tracker.modes;
  const ShadowSnapshot& shadow = relay.popup.view.snapshot;
  std::string out = "\x1b[?2026h";
  AppendRepaint(shadow, out, relay.popup.view.top + kCovered.top, relay.popup.view.left + kCovered.left,
                relay.popup.view.top + kCovered.bottom, relay.popup.view.left + kCovered.right);
  Position cursor{shadow.cursorRow, shadow.cursorColumn};
  // The program's last glyph filled its row: writing it again leaves the
  // terminal waiting to wrap, so the next glyph goes to the next row as it
  // would have (written before the program's modes, which could move it).
  bool wrapPending = shadow.pendingWrap && modes.autoWrap && !modes.originMode && !modes.insertMode;
  if (wrapPending) AppendRepaint(shadow, out, cursor.row, cursor.column, cursor.row, cursor.column);
  AppendProgramModes(out, modes);
  if (!wrapPending) AppendCursorPlace(out, modes, cursor);
  AppendCursorLook(out, relay);
  AppendPen(shadow, out);
  out += "\x1b[?2026l";
  return out;
}

// The terminal changed its size under the window. Where every terminal
// agrees on such a resize the covered area goes back as usual.
bool WindowSurvivesResize(const Relay& relay, int rows, int columns) {
  if (!relay.popup.view.snapshot.known || rows != relay.terminal.rows)
    return false;                                                      // heights: terminals anchor rows differently
  if (columns < relay.popup.view.left + kCovered.right) return false;  // the window was cut
  return !ResizeMayDiffer(relay.popup.view.snapshot, columns);
}

// Elsewhere the window may have been cut or rewrapped anywhere: the screen
// is cleared but for the cursor's row, which is written back (a shell's
// prompt), and the program, told of the new size, draws again. The copy
// gets the same, so it stays true.
std::string ClearedGiveBackBytes(const Relay& relay, std::string& forCopy) {
  const TerminalModes& modes = relay.output.tracker.modes;
  const ShadowSnapshot& shadow = relay.popup.view.snapshot;
  forCopy.clear();
  std::string out = "\x1b[?2026h";
  if (shadow.known && shadow.cursorRow <= relay.terminal.rows) {
    Position cursor{shadow.cursorRow, std::min(shadow.cursorColumn, relay.terminal.columns)};
    forCopy = "\x1b[0m\x1b[H\x1b[2J";
    AppendRepaint(shadow, forCopy, cursor.row, 1, cursor.row, std::min(shadow.columns, relay.terminal.columns));
    forCopy += "\x1b[" + std::to_string(cursor.row) + ";" + std::to_string(cursor.column) + "H";
    AppendPen(shadow, forCopy);
    out += forCopy;
    AppendProgramModes(out, modes);
    AppendCursorPlace(out, modes, cursor);
  } else {
    out += "\x1b[0m\x1b[H\x1b[2J";
    AppendProgramModes(out, modes);
    out += "\x1b" "8";  // as saved when the pop-up came up
  }
  AppendCursorLook(out, relay);
  out += "\x1b[?2026l";
  return out;
}

struct PopupInput {
  Relay& relay;
};

// During a pop-up, a key goes to the pop-up and a terminal reply to the program.
void OnPopupUnit(void* context, std::string_view unit, std::string_view fresh, bool complete) {
  Relay& relay = static_cast<PopupInput*>(context)->relay;
  bool reply = IsTerminalReply(unit) || relay.input.scanner.overlong || !complete;
  if (!complete && unit == "\x1b" && fresh == unit) {  // a lone ESC is the Esc key
    relay.popup.view.keys.push_back({std::string(unit)});
    return;
  }
  if (reply) {
    bool string = unit.size() > 1 && (unit[1] == ']' || unit[1] == 'P' || unit[1] == '_');
    if (complete || relay.input.scanner.overlong || string) relay.program.input.append(fresh);
    return;
  }
  bool hotKey = relay.input.armed && !relay.input.scanner.inPaste && IsHotKey(relay.input.hotKeyForms, unit);
  std::string legacy;
  if (complete && fresh == unit && TranslateKeyEvent(relay, unit, 0, hotKey, legacy)) {
    // The pop-up reads keys as a legacy terminal sends them; a release or a
    // modifier alone is no key.
    if (hotKey || !legacy.empty())
      relay.popup.view.keys.push_back({hotKey ? std::string(unit) : legacy, hotKey, std::string(unit)});
    return;
  }
  relay.popup.view.keys.push_back({std::string(unit), hotKey});
}

// Reads what the terminal has sent, waiting up to `timeout` ms for it.
void ReadPopupInput(Relay& relay, int timeout) {
  PopupInput input{relay};
  if (HasOpenUnit(relay.input.scanner)) {
    int hold = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(relay.input.holdUntil - Clock::now()).count());
    if (hold <= 0) {
      FlushInput(relay.input.scanner, OnPopupUnit, &input);
      return;
    }
    if (timeout < 0 || hold < timeout) timeout = hold + 1;
  }
  pollfd fds[3 + kControlPolls] = {
      {relay.signalPipe, POLLIN, 0},
      {relay.terminal.in, POLLIN, 0},
      {relay.program.master, static_cast<short>(relay.program.input.empty() ? 0 : POLLOUT), 0},
  };
  int polled = 3 + AppendControlPolls(relay.control, fds + 3);
  int ready = poll(fds, static_cast<nfds_t>(polled), ControlTimeout(relay.control, timeout));
  if (ready < 0 && errno != EINTR) {
    relay.terminal.gone = true;
    return;
  }
  if (ready < 0 || (fds[0].revents & POLLIN)) HandleSignals(relay);
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t count = read(relay.terminal.in, buffer, sizeof buffer);
    if (count > 0) {
      bool wasOpen = HasOpenUnit(relay.input.scanner);
      ScanInput(relay.input.scanner, buffer, static_cast<std::size_t>(count), OnPopupUnit, &input);
      if (HasOpenUnit(relay.input.scanner) && !wasOpen) relay.input.holdUntil = Clock::now() + kEscapeWait;
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      relay.terminal.gone = true;
    }
  }
  ServeControl(relay, fds + 3, polled - 3);
  SendToProgram(relay);
}

// The hot key is swallowed in the pop-up, whatever it is showing.
bool NextKey(Relay& relay, KeyEvent& key) {
  while (!relay.popup.view.keys.empty()) {
    PopupKey next = std::move(relay.popup.view.keys.front());
    relay.popup.view.keys.pop_front();
    if (!next.hotKey && DecodeKeyUnit(next.unit, key)) return true;
  }
  return false;
}

// A new size ends the pop-up too: the window may no longer fit.
bool Ending(const Relay& relay) { return relay.stopSignal || relay.terminal.gone || relay.terminal.resizePending; }

KeyEvent ReadKey(void* context) {
  Relay& relay = *static_cast<Relay*>(context);
  KeyEvent key;
  while (!NextKey(relay, key)) {
    // A dead terminal (or an ending signal) reads as Esc, then Enter, and so
    // on: Esc leaves the results window, Enter leaves the emptied prompt.
    if (Ending(relay)) return relay.popup.view.endingKeys++ % 2 == 0 ? KeyEvent{27, 1, 0} : KeyEvent{13, 28, 0};
    ReadPopupInput(relay, -1);
  }
  return key;
}

bool KeyWaiting(void* context) {
  Relay& relay = *static_cast<Relay*>(context);
  if (Ending(relay)) return true;
  ReadPopupInput(relay, 0);
  while (!relay.popup.view.keys.empty()) {
    KeyEvent key;
    if (!relay.popup.view.keys.front().hotKey && DecodeKeyUnit(relay.popup.view.keys.front().unit, key)) return true;
    relay.popup.view.keys.pop_front();
  }
  return false;
}

void Present(void* context, const TextScreen& screen) {
  Relay& relay = *static_cast<Relay*>(context);
  WriteTerminal(relay, PresentFrame(relay.popup.view.presenter, screen));
}

void Bell(void* context) { WriteTerminal(*static_cast<Relay*>(context), "\a"); }

}  // namespace

void RunPopup(Relay& relay) {
  relay.popup.active = true;
  // What was typed before the pop-up still belongs to the program.
  if (HasOpenUnit(relay.input.scanner)) {
    relay.program.input.append(relay.input.scanner.unit, relay.input.scanner.unitSent);
    bool paste = relay.input.scanner.inPaste;
    relay.input.scanner = InputScanner{};
    relay.input.scanner.inPaste = paste;
    SendToProgram(relay);
  }
  relay.popup.view = PopupView{};
  relay.popup.view.snapshot = SnapshotShadow(relay.output.shadow);
  TextScreen screen;
  Exactness inexact{};
  std::string cursorLine;
  BuildGrid(relay, screen, inexact, cursorLine);
  // Only what the body draws is sent; the rest the terminal shows already.
  Presenter& presenter = relay.popup.view.presenter;
  presenter.rows = std::min(kRows, relay.terminal.rows - relay.popup.view.top);
  presenter.columns = std::min(kColumns, relay.terminal.columns - relay.popup.view.left);
  presenter.top = relay.popup.view.top;
  presenter.left = relay.popup.view.left;
  // Every cell of the window gets explicit colours, even where the grid
  // already holds the same: the terminal may show it in its own.
  StartFromFrame(presenter, screen, inexact, kCovered);
  // The program is frozen until the pop-down, so these stay right for a
  // death by signal meanwhile.
  SetExitGiveBack(GiveBackBytes(relay));
  std::string modes;
  // The terminal keeps the cursor and pen of a screen the copy lost.
  if (!relay.popup.view.snapshot.known)
    modes +=
        "\x1b"
        "7";
  AppendPopupModes(modes, relay.output.tracker.modes);
  WriteTerminal(relay, modes);

  Console console{&relay, ReadKey, KeyWaiting, Present, Bell, ReplaceWordAfterPopDown, CopyWordNow};
  if (relay.popup.hook.body && !Ending(relay))
    relay.popup.hook.body(relay.popup.hook.context, screen, console, cursorLine);

  bool resized = relay.terminal.resizePending && WindowSizeChanged(relay);
  relay.terminal.resizePending = false;
  int rows = relay.terminal.rows, columns = relay.terminal.columns;
  if (resized) TerminalSize(relay, rows, columns);
  bool cleared = resized && !WindowSurvivesResize(relay, rows, columns);
  std::string forCopy;
  if (cleared) {
    relay.terminal.rows = rows;
    relay.terminal.columns = columns;
    if (!relay.terminal.gone) WriteTerminal(relay, ClearedGiveBackBytes(relay, forCopy));
  } else if (!relay.terminal.gone) {
    WriteTerminal(relay, GiveBackBytes(relay));
  }
  ClearExitGiveBack();
  if (cleared) {
    ApplyWindowSize(relay, false);
    ForgetScreens(relay.output.shadow);
    if (!forCopy.empty()) {
      OutputSink sink = ShadowLinkSink(relay.output.shadow);
      sink.verbatim(sink.context, forCopy.data(), forCopy.size());
    }
  } else if (resized) {
    ApplyWindowSize(relay);
  }
  if (!relay.popup.view.snapshot.known && !resized) {
    pid_t group = tcgetpgrp(relay.program.master);
    if (group > 0) kill(-group, SIGWINCH);
  }
  relay.popup.active = false;
  relay.output.tracker.modes.cursorVisible = true;      // as the give-back left it
  relay.program.input += relay.popup.view.replacement;  // ahead of the keys typed after R
  PassOnUnreadInput(relay);
  if (relay.popup.optionsPending && relay.popup.hook.applyOptions)
    relay.popup.hook.applyOptions(relay.popup.hook.context, relay.popup.pendingOptions);
  relay.popup.optionsPending = false;
}
