// Where the units of terminal bytes begin and end: one character, one
// escape sequence, one string. Every reader of terminal bytes cuts them
// here, a byte at a time: the key decoder and the relay's input scanner
// (keys and the terminal's replies) and the output tracker (a program's
// output). The two directions differ where terminals differ:
//   keys    a control or ESC inside a sequence breaks it off; ESC O and the
//           Linux console's ESC [ [ take one more byte; ESC [ M takes three
//           (an old mouse report); rxvt-unicode's ESC [ digits $ ends at $;
//           ESC with any other byte is Alt with that key.
//   output  a control inside a sequence is carried out in place and DEL is
//           ignored there; CAN and SUB cancel it; ESC O is complete (SS3);
//           ESC may take intermediates before its final byte.
// UTF-8 follows screen/utf8.h in both.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TokenDialect : std::uint8_t { kKeys, kOutput };

enum class TokenState : std::uint8_t {
  kGround,
  kUtf8,                // inside a multi-byte character
  kEscape,              // after ESC
  kEscapeIntermediate,  // ESC and intermediate bytes (output)
  kCsi,                 // ESC [ and what follows
  kOneMore,             // one byte ends it: SS3 and ESC [ [ (keys)
  kMouse,               // the three bytes of an old mouse report (keys)
  kString,              // OSC, DCS, SOS, PM or APC body
  kStringEscape,        // ESC inside a string: ST, or (output) a new sequence
};

struct EscapeTokenizer {
  TokenState state = TokenState::kGround;
  std::uint8_t remaining = 0;  // bytes still to come of a character or mouse report
  std::uint8_t lead = 0;       // the open character's first byte
  bool second = false;         // the next byte is the character's second
  std::uint16_t csiLength = 0;  // bytes after ESC [ so far, up to a bound
  bool csiDigits = true;       // and all of them digits
};

enum class TokenStep : std::uint8_t {
  kMore,    // the byte belongs to the open unit, which goes on
  kDone,    // the byte ends the unit (a one-byte unit too)
  kBreak,   // the open unit ended before this byte, which starts afresh: step it again
  kInside,  // output: a control carried out inside the open sequence, which goes on
  kCancel,  // output: CAN or SUB ends the open sequence unfinished, and is itself carried out
  kRestart, // output: a string ended without ST; its ESC opens a new sequence: step this byte again
};

TokenStep StepToken(EscapeTokenizer& tokenizer, std::uint8_t byte, TokenDialect dialect);

inline bool InUnit(const EscapeTokenizer& tokenizer) { return tokenizer.state != TokenState::kGround; }

// After ESC, a byte that opens a sequence or a string rather than making
// Alt with its key: '[', 'O', ']', 'P', '_', '^', 'X'.
bool OpensSequence(char afterEscape);
// The byte that opens a string after ESC: ']', 'P', '_', '^', 'X'.
bool OpensString(std::uint8_t afterEscape);

// Bulk forms of the rules for the output's long stretches: the end of a run
// of CSI parameter and intermediate bytes from `at`, and of a string's body.
std::size_t SkipCsiBody(const char* bytes, std::size_t at, std::size_t length);
std::size_t SkipStringBody(const char* bytes, std::size_t at, std::size_t length);
