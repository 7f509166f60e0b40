// The output-state tracker: a small VT500-style parser that walks the
// program's output once, on its way to the terminal. It knows where escape
// sequences, strings and UTF-8 characters begin and end, so the relay can
// hold back an incomplete tail and pop up only at a safe point, and it keeps
// the terminal modes that libvterm 0.1.4 does not expose or gets wrong.
//
// It also sorts the output for the shadow screen: "plain" stretches (text,
// CR, LF, BS, HT, BEL, SGR, erase-in-line) that only ever touch the lines
// they are written on, "verbatim" units that libvterm must see as they are,
// and rewritten units where libvterm 0.1.4 has a gap.
//
// What reaches the sink is also what libvterm 0.1.4 survives: it has no
// bound on a sequence's arguments, overflows on long numbers, and spins or
// writes through NULL on a glyph of width -1. So the shadow never gets a
// cut-off or over-long sequence, a broken or forbidden UTF-8 form (each
// bad piece becomes U+FFFD), a C1 control sent as UTF-8, a number above
// 9999 or more than 16 arguments; controls met inside a sequence go to it
// before the sequence. The terminal still gets every byte as it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/escape_tokenizer.h"

// What a program has set that the pop-up must work around and give back.
struct TerminalModes {
  bool cursorVisible = true;   // DECTCEM, ?25
  int cursorStyle = 0;         // DECSCUSR parameter; 0 is the terminal's default
  bool originMode = false;     // DECOM, ?6
  bool insertMode = false;     // IRM, 4
  bool autoWrap = true;        // DECAWM, ?7
  bool synchronizedUpdate = false;  // ?2026
  bool applicationCursor = false;  // DECCKM, ?1: the program reads cursor keys as SS3
  bool applicationKeypad = false;  // DECKPAM, ESC =: keypad keys as SS3
  bool newLineMode = false;        // LNM, 20: Enter as CR LF
  int modifyOtherKeys = 0;         // xterm's CSI > 4 ; n m
  bool bracketedPaste = false;     // ?2004
  bool leftRightMarginMode = false;  // DECLRMM, ?69
  int scrollTop = 0;           // DECSTBM margins, 1-based; 0 when none is set
  int scrollBottom = 0;
  char charsets[4] = {'B', 'B', 'B', 'B'};  // final byte designated to G0..G3
  std::uint8_t shift = 0;      // the set invoked into GL: 0 (SI), 1 (SO), 2 or 3
};

// Where the tracker hands the output it has walked, complete units only.
struct OutputSink {
  void* context = nullptr;
  void (*plain)(void* context, const char* bytes, std::size_t length) = nullptr;
  void (*verbatim)(void* context, const char* bytes, std::size_t length) = nullptr;
};

struct OutputTracker {
  EscapeTokenizer tokenizer;  // where the open unit ends (the output dialect)
  char lastCharacter[4] = {};  // the last one printed, as UTF-8, for REP
  std::uint8_t lastCharacterLength = 0;
  std::size_t unitStart = 0;  // offset in the current buffer where the open unit began
  bool unitPassed = false;    // the open unit was too long to hold and has gone out
  int rows = 25;              // screen height, for telling a full-screen DECSTBM
  int cursorReportsAsked = 0;  // DSR 6 requests passed on: their answers go back to the program
  TerminalModes modes;
  TerminalModes saved;        // what DECSC keeps of the modes
};

// Bytes of an open unit beyond which it is no longer held back.
inline constexpr std::size_t kMaxHeldUnit = 4096;

void ResetTracker(OutputTracker& tracker, int rows);

// Walks buffer[from, length): bytes before `from` are the tail held back by
// the previous call and have been walked already. Returns how many bytes
// from the start of the buffer may go to the terminal; the rest is an
// incomplete tail to keep at the front of the next buffer. Complete units
// reach `sink` in order (strings never do: libvterm draws nothing from them).
std::size_t TrackOutput(OutputTracker& tracker, const char* buffer, std::size_t from,
                        std::size_t length, const OutputSink& sink);

// Outside any sequence, string or character, and not in a synchronized update.
bool AtSafePoint(const OutputTracker& tracker);
// The terminal has been sent no part of an unfinished unit: bytes of the
// relay's own may go in here.
bool BetweenUnits(const OutputTracker& tracker);

// The output as a libvterm of one's own should be fed it: everything the
// tracker hands its sink, in order. For terminals made of libvterm that see
// the same program output as the relay (the tests' terminal).
struct OutputFilter {
  OutputTracker tracker;
  std::string held;  // an incomplete tail, waiting for the rest
};
void ResetFilter(OutputFilter& filter, int rows);
// Appends to `out` what libvterm may take of `bytes`.
void FilterOutput(OutputFilter& filter, std::string_view bytes, std::string& out);
