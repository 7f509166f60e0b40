// The relay on a terminal that reports key events (the progressive keyboard
// protocol): finding out whether it does, turning the protocol on for the
// relay alone and keeping it on, answering the program's own requests for
// it, and giving the terminal its flags back on the way out.
//
// With the protocol on, the terminal sends every key as an event; the
// relay recognises the hot key among them (a modifier pressed alone too)
// and writes every other key again as the program expects it: legacy bytes
// in its modes, or the protocol cut down to the flags it asked for. The
// program's push, pop, set and query never reach the terminal: the relay
// keeps a stack per screen for it, as the terminal would.
#pragma once

#include <string>
#include <string_view>

#include "resident/input_scanner.h"
#include "resident/kitty_hot_key.h"
#include "resident/kitty_keys.h"

// ---- Detection ----

// Asks for the flags, then for the primary device attributes, which every
// terminal answers: a flags reply before them means the protocol is there.
inline constexpr std::string_view kKittyProbe = "\x1b[?u\x1b[c";
// How long the answer is waited for (a local terminal takes 25 ms at most).
inline constexpr int kKittyProbeWaitMs = 1000;
inline constexpr int kKittyProbeRemoteWaitMs = 2000;  // over ssh

struct KittyProbe {
  InputScanner scanner;
  std::string typeahead;  // everything else that came meanwhile: keys for the program
  bool replied = false;   // CSI ? flags u came
  int flags = 0;          // the terminal's flags then
  bool done = false;      // the device attributes came: nothing more to wait for
};

// An answer to the probe: the flags (CSI ? flags u) or the device
// attributes (CSI ? ... c). One that comes after the wait is taken all the
// same, never typed into the program.
bool IsKittyProbeAnswer(std::string_view unit);

// Takes bytes the terminal sent while the probe was out.
void FeedKittyProbe(KittyProbe& probe, std::string_view bytes);
// The wait is over: an open unit is typeahead too.
void EndKittyProbe(KittyProbe& probe);
// Sends the probe on `out` and reads `in` (raw, without echo, for the
// time) until the answer or `waitMs`. True when the protocol is there.
bool ProbeKittyTerminal(int in, int out, int waitMs, KittyProbe& probe);

// ---- The program's own flags ----

inline constexpr int kKittyStackDepth = 16;

// One screen's stack; entry 0 is always there (the flags with nothing pushed).
struct KittyStack {
  int flags[kKittyStackDepth] = {};
  int depth = 1;
};

struct KittyBridge {
  bool available = false;  // the terminal answered the probe
  int terminalFlags = 0;   // its flags then, given back on the way out
  bool active = false;     // the relay's flags are set on the terminal
  HeldModifiers held;
  KittyStack screens[2];   // the program's, main and alternate screen
  bool alternate = false;
};

int ProgramKittyFlags(const KittyBridge& bridge);

// The flags the relay keeps on the terminal: its own, and alternate keys
// while the program asks for them (only the terminal knows the layout).
int KittyTerminalFlags(const KittyBridge& bridge);
// The bytes that turn those flags on, and those that give the terminal back
// the flags it had (leaving the alternate screen first, whose flags are its
// own).
std::string KittyStartBytes(const KittyBridge& bridge);
std::string KittyRestoreBytes(const KittyBridge& bridge);

// The program's output on its way to the terminal, whole units only: its
// own requests of the protocol are taken out (a query's answer goes to
// `replies`, for the program), and the relay's flags are set again behind
// whatever clears them on the terminal (a screen switch, a reset).
void FilterKittyOutput(KittyBridge& bridge, std::string_view in, std::string& out, std::string& replies);
