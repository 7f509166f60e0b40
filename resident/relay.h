// The relay: the record of the resident copy, one part for each side it
// serves, and the loop that carries bytes between the real terminal and the
// shell's pseudo-terminal, watches for the hot key and starts the pop-up.
// The resident layer (resident.cpp) owns the one record and passes it down.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <string>

#include "resident/hot_key.h"
#include "resident/input_scanner.h"
#include "resident/kitty_bridge.h"
#include "resident/output_tracker.h"
#include "resident/resident.h"
#include "resident/resident_socket.h"
#include "resident/shadow_process.h"
#include "resident/window_size.h"
#include "screen/presenter.h"

using Clock = std::chrono::steady_clock;

// A request that meets no safe point within this long lapses.
inline constexpr auto kRequestLapse = std::chrono::milliseconds(1000);
// How long a possible start of the hot key is held back before it goes on.
inline constexpr auto kHotKeyHold = std::chrono::milliseconds(10);
// How long a key event cut by a read is held for the rest: such a terminal
// sends no lone ESC, so only a slow link makes the wait.
inline constexpr auto kKeyEventHold = std::chrono::milliseconds(100);
// A lone ESC in the pop-up is the Esc key after this long.
inline constexpr auto kEscapeWait = std::chrono::milliseconds(30);
// The smallest terminal the pop-up window fits on.
inline constexpr int kMinimumColumns = 75;
inline constexpr int kMinimumRows = 21;

// A key unit read during a pop-up; the hot key among them does nothing there.
struct PopupKey {
  std::string unit;
  bool hotKey = false;
  std::string event = {};  // the terminal's key event the unit was written from, if any
};

struct PopupView {
  int top = 0;   // terminal row and column of the grid's cell (1, 1), less one
  int left = 0;
  Presenter presenter;    // what the terminal shows of the grid
  ShadowSnapshot snapshot;  // the screen under the pop-up, taken as it came up
  std::deque<PopupKey> keys;     // key units read and not yet asked for
  int endingKeys = 0;             // keys made up since the terminal went away
  std::string replacement;        // keys typed for the program at the pop-down, before any read after them
};

// The terminal in front of the relay, as the relay found and keeps it.
struct RelayTerminal {
  int in = 0;
  int out = 1;
  termios savedMode{};
  bool modeSaved = false;
  int rows = 25;
  int columns = 80;
  bool gone = false;
  bool resizePending = false;  // the terminal changed its size during a pop-up
  CursorReports reports;  // cursor reports the terminal owes, the relay's and the program's
  Clock::time_point lateProbeAnswers{};  // the key-event probe's answers may still come until then
  int cursorStyle = 0;                   // as the terminal reported it at start; 0 unknown
  bool awaitingCursorStyle = false;
  Clock::time_point cursorStyleLapses{};
  KittyBridge keyEvents;  // the terminal reports key events: keys are written again for the program
};

// The shell on the pseudo-terminal's slave side.
struct RelayProgram {
  int master = -1;
  pid_t shell = -1;
  bool ended = false;
  int status = 0;
  std::string input;  // keys and replies on their way to the program
};

// The keys from the terminal, watched for the hot key. Set by GoResident and
// by a later start's re-arm.
struct RelayInput {
  bool armed = false;
  std::uint16_t hotKey = 0;
  HotKeyForms hotKeyForms;
  InputScanner scanner;
  Clock::time_point holdUntil{};  // a possible start of the hot key goes on after this
};

// The program's output on its way to the terminal and the screen copy.
struct RelayOutput {
  OutputTracker tracker;
  ShadowLink shadow;  // the screen copy, in its own process
  std::string held;   // output not yet walked; a held tail stays in front
};

struct RelayPopup {
  PopupHook hook;
  std::string pendingOptions;  // a re-arm's options, applied after the pop-up
  bool optionsPending = false;
  bool requestPending = false;  // the hot key was pressed: up at the next safe point
  Clock::time_point requestLapses{};
  bool active = false;
  PopupView view;
};

// The resident copy: one record, owned by the resident layer and passed down.
struct Relay {
  RelayTerminal terminal;
  RelayProgram program;
  RelayInput input;
  RelayOutput output;
  RelayPopup popup;
  ControlSocket control;  // where a later start finds the relay
  int signalPipe = -1;
  int stopSignal = 0;  // TERM, HUP, INT or QUIT asked the relay to end
};

// Runs the session to its end; the shell's status.
int RunRelay(Relay& relay, std::string_view banner, char* const* argv);

// Pieces the loop and the pop-up share.
void WriteTerminal(Relay& relay, std::string_view bytes);
void SendToProgram(Relay& relay);
void HandleSignals(Relay& relay);
void RunPopup(Relay& relay);
// The terminal's size, read again, given to the program and the copy. With
// `check`, the screen stays known only where every terminal agrees on the
// resize (the terminal is asked for its cursor to be sure).
void ApplyWindowSize(Relay& relay, bool check = true);
// The terminal's size now; false when it cannot be read.
bool TerminalSize(const Relay& relay, int& rows, int& columns);
// Whether the terminal's size differs from the one the relay works with.
bool WindowSizeChanged(const Relay& relay);
// Key events on the terminal: turned on when it reports them and the armed
// hot key needs them, off (the terminal's own flags given back) on the way
// out and when the relay is disarmed.
void StartKeyEvents(Relay& relay);
void StopKeyEvents(Relay& relay);
// A unit from the terminal while key events are on: true when it was a key
// event, then `hotKey` tells whether it was the hot key's press and `bytes`
// holds what the program (with `flags`) gets for it.
bool TranslateKeyEvent(Relay& relay, std::string_view unit, int flags, bool& hotKey, std::string& bytes);
// After a pop-down: what the pop-up read and left unread goes on as if it
// had been typed just now, in order (the hot key among it files a request).
void PassOnUnreadInput(Relay& relay);
