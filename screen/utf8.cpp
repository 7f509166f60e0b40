/*
 * Decodes one UTF-8 character at a time. DecodeUtf8Character takes the continuation count from the
 * lead and checks the second byte against the lead's allowed range. It checks the later bytes only
 * as plain continuations and builds the code point six bits per byte.
 */
#include "screen/utf8.h"

int Utf8Continuations(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

bool Utf8FitsLead(std::uint8_t lead, std::uint8_t second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return IsUtf8Continuation(second);
  }
}

Utf8Character DecodeUtf8Character(std::string_view bytes) {
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Utf8Status::kCharacter, 1, lead};
  int continuations = Utf8Continuations(lead);
  if (continuations == 0) return {Utf8Status::kInvalid, 1, 0};
  // For lead E2, 0x3F >> 2 is 0x0F, which keeps its low four bits, 2.
  char32_t character = lead & (0x3F >> continuations);
  for (int k = 1; k <= continuations; ++k) {
    auto at = static_cast<std::size_t>(k);
    if (at >= bytes.size()) return {Utf8Status::kIncomplete, at, 0};
    auto next = static_cast<std::uint8_t>(bytes[at]);
    // An invalid piece ends before the offending byte, so the next call decodes that byte afresh.
    if (k == 1 ? !Utf8FitsLead(lead, next) : !IsUtf8Continuation(next)) return {Utf8Status::kInvalid, at, 0};
    character = (character << 6) | (next & 0x3F);
  }
  return {Utf8Status::kCharacter, static_cast<std::size_t>(continuations) + 1, character};
}
