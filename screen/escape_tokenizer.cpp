/*
 * Cuts terminal bytes into units one byte at a time: StepToken hands each byte to the function for
 * the tokenizer's current state, and that function says through TokenStep whether the byte
 * continues, ends or breaks off the open unit. Done, Break and Cancel put the state back to
 * ground, so the next unit starts on the same object. The dialect changes the rules only in the
 * escape, CSI and string states; ground, UTF-8, one-more and mouse handling are shared.
 * SkipCsiBody and SkipStringBody let the output reader jump over long runs without stepping each
 * byte.
 */
#include "screen/escape_tokenizer.h"

#include "screen/utf8.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = 0x1A, kDel = 0x7F;

// A CSI final is 0x40..0x7E: 'A' (0x41) ends ESC [ A, while '1' or ';' keep it open.
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsControl(std::uint8_t byte) { return byte < 0x20; }

TokenStep Done(EscapeTokenizer& t) {
  t.state = TokenState::kGround;
  return TokenStep::kDone;
}

TokenStep Break(EscapeTokenizer& t) {
  t.state = TokenState::kGround;
  return TokenStep::kBreak;
}

TokenStep Cancel(EscapeTokenizer& t) {
  t.state = TokenState::kGround;
  return TokenStep::kCancel;
}

TokenStep OpenCharacter(EscapeTokenizer& t, std::uint8_t lead) {
  t.state = TokenState::kUtf8;
  // Both callers open a character only when Utf8Continuations is above zero, so remaining starts
  // at 1 or more and Character's decrement reaches zero.
  t.remaining = static_cast<std::uint8_t>(Utf8Continuations(lead));
  t.lead = lead;
  // The next byte is tested against lead with Utf8FitsLead, and the bytes after it only with
  // IsUtf8Continuation.
  t.second = true;
  return TokenStep::kMore;
}

TokenStep Ground(EscapeTokenizer& t, std::uint8_t byte) {
  if (byte == kEsc) {
    t.state = TokenState::kEscape;
    return TokenStep::kMore;
  }
  // A byte with no continuations is a whole one-byte unit: kDone, and the state never leaves
  // ground.
  if (Utf8Continuations(byte) > 0) return OpenCharacter(t, byte);
  return TokenStep::kDone;
}

TokenStep Character(EscapeTokenizer& t, std::uint8_t byte) {
  // A byte that does not fit ends the character before it, and kBreak tells the caller to step
  // this byte again as a new unit, e.g. a lead followed by 'a'.
  if (t.second ? !Utf8FitsLead(t.lead, byte) : !IsUtf8Continuation(byte)) return Break(t);
  t.second = false;
  // For a lead promising two continuations, remaining goes 2 → 1 (kMore) → 0 (kDone).
  return --t.remaining == 0 ? Done(t) : TokenStep::kMore;
}

TokenStep OpenCsi(EscapeTokenizer& t) {
  t.state = TokenState::kCsi;
  // Both fields are reset because the tokenizer is reused; Csi treats csiLength 0 as meaning the
  // byte right after '['.
  t.csiLength = 0;
  t.csiDigits = true;
  return TokenStep::kMore;
}

TokenStep Escape(EscapeTokenizer& t, std::uint8_t byte, TokenDialect dialect) {
  bool keys = dialect == TokenDialect::kKeys;
  if (byte == kEsc) return Break(t);  // keys: Esc pressed twice; output: a new sequence
  if (byte == '[') return OpenCsi(t);
  if (OpensString(byte)) {
    t.state = TokenState::kString;
    return TokenStep::kMore;
  }
  // In keys, any byte after ESC other than ESC, '[', a string opener or 'O' completes the unit,
  // either as Alt with that byte or by opening a UTF-8 character.
  if (keys) {
    if (byte == 'O') {
      t.state = TokenState::kOneMore;
      return TokenStep::kMore;
    }
    if (Utf8Continuations(byte) > 0) return OpenCharacter(t, byte);  // Alt with a character
    return Done(t);  // Alt with a key, controls and DEL too
  }
  if (byte == kCan || byte == kSub) return Cancel(t);
  // The state stays kEscape, so the sequence goes on with the next byte.
  if (IsControl(byte) || byte == kDel) return TokenStep::kInside;
  if (byte >= 0x80) return Break(t);
  // Bytes 0x20..0x2F are intermediates; 0x30..0x7E end the sequence at once, e.g. ESC 7.
  if (byte < 0x30) {
    t.state = TokenState::kEscapeIntermediate;
    return TokenStep::kMore;
  }
  return Done(t);
}

TokenStep EscapeIntermediate(EscapeTokenizer& t, std::uint8_t byte) {
  if (byte == kEsc || byte >= 0x80) return Break(t);
  if (byte == kCan || byte == kSub) return Cancel(t);
  if (IsControl(byte) || byte == kDel) return TokenStep::kInside;
  // Intermediates go on until a byte of 0x30..0x7E ends it: ESC ( B is three bytes ending at B.
  return byte < 0x30 ? TokenStep::kMore : Done(t);
}

TokenStep Csi(EscapeTokenizer& t, std::uint8_t byte, TokenDialect dialect) {
  bool first = t.csiLength == 0;
  // Saturating at 0xFFFF keeps a very long run from wrapping to 0, which would make a later byte
  // look like the first.
  if (t.csiLength < 0xFFFF) ++t.csiLength;
  if (byte == kEsc || byte >= 0x80) return Break(t);
  if (dialect == TokenDialect::kOutput) {
    if (byte == kCan || byte == kSub) return Cancel(t);
    if (IsControl(byte) || byte == kDel) return TokenStep::kInside;
    return IsFinal(byte) ? Done(t) : TokenStep::kMore;
  }
  // Keys: ESC [ followed by Enter gives the broken-off CSI and then Enter.
  if (IsControl(byte) || byte == kDel) return Break(t);
  if (first && byte == 'M') {  // an old mouse report: three bytes follow
    t.state = TokenState::kMouse;
    t.remaining = 3;
    return TokenStep::kMore;
  }
  if (first && byte == '[') {  // the Linux console's F1-F5: a letter follows
    t.state = TokenState::kOneMore;
    return TokenStep::kMore;
  }
  if (IsFinal(byte)) return Done(t);
  // '$' ends the unit only after one or more bytes, all of them digits: ESC [ 2 4 $ is whole,
  // while ESC [ $ and ESC [ 2 ; $ go on.
  if (byte == '$' && t.csiDigits && !first) return Done(t);  // rxvt-unicode's Shift: CSI n $
  if (byte < '0' || byte > '9') t.csiDigits = false;
  return TokenStep::kMore;
}

TokenStep String(EscapeTokenizer& t, std::uint8_t byte, TokenDialect dialect) {
  // BEL ends a string in both dialects; ESC may start ST, so it is only noted.
  if (byte == kBel) return Done(t);
  if (byte == kEsc) {
    t.state = TokenState::kStringEscape;
    return TokenStep::kMore;
  }
  if (dialect == TokenDialect::kOutput && (byte == kCan || byte == kSub)) return Cancel(t);
  return TokenStep::kMore;
}

TokenStep StringEscape(EscapeTokenizer& t, std::uint8_t byte, TokenDialect dialect) {
  if (byte == '\\') return Done(t);
  if (dialect == TokenDialect::kOutput) {
    t.state = TokenState::kEscape;
    // Output: ESC followed by anything but a backslash ends the string unfinished, and the same
    // byte is stepped again as the byte after ESC.
    return TokenStep::kRestart;
  }
  // ESC after ESC stays in kStringEscape, so ESC ESC followed by a backslash still ends at the
  // backslash.
  if (byte != kEsc) t.state = TokenState::kString;  // keys: an ESC inside a reply is its content
  return TokenStep::kMore;
}

}  // namespace

TokenStep StepToken(EscapeTokenizer& t, std::uint8_t byte, TokenDialect dialect) {
  switch (t.state) {
    case TokenState::kGround: return Ground(t, byte);
    case TokenState::kUtf8: return Character(t, byte);
    case TokenState::kEscape: return Escape(t, byte, dialect);
    case TokenState::kEscapeIntermediate: return EscapeIntermediate(t, byte);
    case TokenState::kCsi: return Csi(t, byte, dialect);
    // Exactly one more byte of any value ends it; only ESC breaks it off.
    case TokenState::kOneMore: return byte == kEsc ? Break(t) : Done(t);
    // The mouse bytes are counted, not checked: ESC and controls count too.
    case TokenState::kMouse: return --t.remaining == 0 ? Done(t) : TokenStep::kMore;
    case TokenState::kString: return String(t, byte, dialect);
    case TokenState::kStringEscape: return StringEscape(t, byte, dialect);
  }
  // Reached only with a state outside the enum; the byte is stepped afresh.
  return Break(t);
}

bool OpensString(std::uint8_t afterEscape) {
  return afterEscape == ']' || afterEscape == 'P' || afterEscape == '_' || afterEscape == '^' || afterEscape == 'X';
}

bool OpensSequence(char afterEscape) {
  return afterEscape == '[' || afterEscape == 'O' || OpensString(static_cast<std::uint8_t>(afterEscape));
}

std::size_t SkipCsiBody(const char* bytes, std::size_t at, std::size_t length) {
  // Stops at the first byte outside 0x20..0x3F (a final, a control or a high byte) or at length.
  while (at < length && static_cast<std::uint8_t>(bytes[at]) >= 0x20 && static_cast<std::uint8_t>(bytes[at]) < 0x40)
    ++at;
  return at;
}

std::size_t SkipStringBody(const char* bytes, std::size_t at, std::size_t length) {
  while (at < length && bytes[at] != kEsc && bytes[at] != kBel && bytes[at] != kCan && bytes[at] != kSub) ++at;
  // The run ends at ESC, BEL, CAN or SUB, the bytes String acts on, or at length.
  return at;
}
