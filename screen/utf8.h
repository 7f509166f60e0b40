// UTF-8 as every reader of outside bytes takes it: keys, program output,
// command lines and word lists. Only the well-formed forms count: an
// overlong form (C0 80, C1 81, E0 81 81), a surrogate (ED A0 80) or a code
// point past U+10FFFF is invalid, never read as the ASCII or control
// character it would spell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Utf8Status : std::uint8_t {
  kCharacter,   // `length` bytes make `character`
  kIncomplete,  // a well-formed start that needs more bytes than there are
  kInvalid,     // `length` bytes (at least one) form no character
};

struct Utf8Character {
  Utf8Status status = Utf8Status::kInvalid;
  std::size_t length = 1;
  char32_t character = 0;
};

// The character at the front of `bytes`, which must not be empty. An
// invalid piece is as long as its longest well-formed start, so a
// replacement per piece follows Unicode's recommended practice.
Utf8Character DecodeUtf8Character(std::string_view bytes);

// Continuation bytes a lead byte opens: 1 to 3, or 0 for a byte that
// cannot lead (ASCII, a continuation, C0, C1, F5..FF).
int Utf8Continuations(std::uint8_t lead);

// Whether `second` may follow `lead`: its range shuts out the overlong
// forms, the surrogates and code points past U+10FFFF.
bool Utf8FitsLead(std::uint8_t lead, std::uint8_t second);

inline bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }
