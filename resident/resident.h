// The resident layer on Linux. There are no interrupts to hook and no memory
// to stay in: the resident copy is a pseudo-terminal relay. synorama becomes
// the host of the user's terminal session, runs the shell inside a
// pseudo-terminal and pops up over whatever runs there when the hot key is
// pressed. A later synorama started in that session finds the relay through
// a per-user socket named after its controlling terminal.
//
// The operations keep their DOS meanings as far as they carry over:
//   FindResident    the installed check: the relay serving this terminal, if armed
//   GoResident      arm: takes the hot key and the pop-up body; re-arms a relay
//                   that /U disarmed instead of starting a second one
//   StayResident    become the relay; returns only when the session ends
//   RemoveResident  disarm the relay: it stops watching for the hot key
// A pop-up ends when its body returns: the relay then gives the screen back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resident/hot_key.h"
#include "screen/console.h"
#include "screen/text_screen.h"

// Outcomes of GoResident.
inline constexpr int kArmed = 0;
inline constexpr int kResidentExists = 111;
inline constexpr int kAlreadyArmed = 112;

// The pop-up body. `screen` holds the cells, colours and cursor of the
// terminal as they are, as an 80 x 25 PC screen: colours are mapped to the
// nearest PC attribute, and a character outside code page 437 becomes 0xFE
// (a small square, never part of a word). `console` reads keys from the
// terminal and shows the grid's changed cells. `cursorLine` is the cursor's
// row from the grid's first column to the terminal's last, in the grid's
// characters, so a word crossing the grid's right edge is whole in it. The
// body returns to pop down; the relay then paints the covered area back
// exactly as it was.
using PopupBody = void (*)(void* context, TextScreen& screen, Console& console, std::string_view cursorLine);

// Called in the relay when a later start re-arms it: that start's options
// and configuration, as it encoded them for GoResident.
using ApplyOptions = void (*)(void* context, std::string_view options);

struct PopupHook {
  void* context = nullptr;
  PopupBody body = nullptr;
  ApplyOptions applyOptions = nullptr;  // may be null
};

// The key ArmHotKey (resident/hot_key.h) arms, on this terminal: a hot key
// legacy key bytes cannot carry (Ctrl with left Shift) is armed as it is
// when the terminal reports key events, which it is asked here, once (keys
// typed meanwhile go to the shell later, through the session's relay of
// `identification` when there is one); elsewhere Ctrl+F12 stands in.
ArmedHotKey ArmHotKeyOnTerminal(std::uint16_t hotKey, std::string_view hotKeyText,
                                std::string_view identification);

// The installed check. The process id of the armed relay serving this
// terminal for this user, or 0 when there is none (none running, disarmed,
// another user's, or not answering).
int FindResident(std::string_view identification);

// Arms the hot key (scan code and shift mask as in the configuration file)
// with the pop-up body. `options` is handed to a disarmed relay of this
// terminal, which then takes this hot key and calls its ApplyOptions; the
// following StayResident ends at once. Outcomes: kArmed, kAlreadyArmed when
// this process armed already, kResidentExists when an armed relay serves
// this terminal (nothing done). A hot key terminals cannot report is armed
// as Ctrl+F12: ArmHotKey (resident/hot_key.h) names the key really armed.
int GoResident(std::uint16_t hotKey, std::string_view identification, const PopupHook& hook,
               std::string_view options = {});

// Becomes the relay: scrolls the screen's content into the scroll-back,
// shows `banner` (UTF-8, lines ended by '\n') through the same path as the
// shell's output, runs `command` or else the user's shell ($SHELL, else the
// password database's) and relays until it ends. Returns the shell's exit
// status (128 + signal when it was killed), or 0 at once when GoResident
// re-armed a relay instead, after writing `banner` to standard output.
// Without a terminal on standard input and output it writes kNoTerminal and
// a line end to standard error and returns 1.
int StayResident(std::string_view banner, char* const* command = nullptr);

// Disarms the relay found by FindResident: it stops watching for the hot key
// and stops answering as resident, and only relays bytes until its shell
// ends. -1 when done, 0 when refused or the relay cannot be reached.
int RemoveResident(int resident, std::string_view identification);

// True when standard input and output are both a terminal.
bool HasTerminal();
inline constexpr std::string_view kNoTerminal = "Synorama needs a terminal on standard input and output.";
