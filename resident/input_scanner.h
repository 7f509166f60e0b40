// The input scanner: cuts the bytes coming from the terminal into units
// (one character, one escape sequence, one string reply: the key dialect of
// screen/escape_tokenizer.h), so the relay can
// tell the hot key, a key for the pop-up and a terminal reply apart. An
// open unit at the end of a read is kept until the next read completes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/escape_tokenizer.h"

struct InputScanner {
  EscapeTokenizer tokenizer;    // where the open unit ends
  std::string unit;             // the open unit so far
  std::size_t unitSent = 0;     // how much of `unit` has already been passed on
  bool overlong = false;        // the open unit outgrew kMaxInputUnit
  bool inPaste = false;         // between the bracketed-paste markers
};

inline constexpr std::size_t kMaxInputUnit = 256;

// Called for every complete unit, and for the pieces of a unit too long to
// hold (`complete` false). `fresh` is the part of `unit` not yet passed on.
using InputUnitHandler = void (*)(void* context, std::string_view unit, std::string_view fresh,
                                  bool complete);

void ScanInput(InputScanner& scanner, const char* bytes, std::size_t length, InputUnitHandler handler,
               void* context);
// The open unit, if any, given up on: handed over as incomplete, scanning
// starts afresh.
void FlushInput(InputScanner& scanner, InputUnitHandler handler, void* context);
bool HasOpenUnit(const InputScanner& scanner);
// Marks the open unit as passed on (its later bytes come as `fresh`).
void MarkOpenUnitSent(InputScanner& scanner);

// Answers of the terminal to a program's queries, and mouse and focus
// reports: never keys.
bool IsTerminalReply(std::string_view unit);
