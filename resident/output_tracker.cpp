#include "resident/output_tracker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <vector>

#include "screen/utf8.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;
// U+FFFD: what the shadow gets for each bad piece of UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// libvterm 0.1.4 keeps numbers in an int with no bound: larger ones are cut to this.
constexpr int kMaxShadowNumber = 9999;
// libvterm 0.1.4 overruns its buffer on a sequence of more than 16
// arguments (counting those after ':'), and would take the relay down with it.
constexpr int kMaxShadowArguments = 16;

enum class RunKind : std::uint8_t { kNone, kPlain, kVerbatim };

// Joins neighbouring units of one kind into one call of the sink.
struct Emitter {
  const OutputSink& sink;
  const char* buffer;
  RunKind kind = RunKind::kNone;
  std::size_t begin = 0;
  std::size_t end = 0;

  void Flush() {
    if (kind == RunKind::kPlain && sink.plain) sink.plain(sink.context, buffer + begin, end - begin);
    if (kind == RunKind::kVerbatim && sink.verbatim) sink.verbatim(sink.context, buffer + begin, end - begin);
    kind = RunKind::kNone;
  }
  void Add(RunKind unitKind, std::size_t from, std::size_t to) {
    if (unitKind == kind && from == end) {
      end = to;
      return;
    }
    Flush();
    kind = unitKind;
    begin = from;
    end = to;
  }
  // Bytes of the tracker's own, in place of a unit the shadow must not get as it is.
  void Text(RunKind unitKind, std::string_view bytes) {
    Flush();
    auto call = unitKind == RunKind::kPlain ? sink.plain : sink.verbatim;
    if (call && !bytes.empty()) call(sink.context, bytes.data(), bytes.size());
  }
  void Replace(std::string_view bytes) { Text(RunKind::kVerbatim, bytes); }
  // Only the controls of a sequence the shadow does not get: the terminal
  // carried them out all the same.
  void Controls(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      char c = buffer[i];
      if (static_cast<unsigned char>(c) < 0x20 && c != kEsc && c != kCan && c != kSub)
        Add(RunKind::kVerbatim, i, i + 1);
    }
  }
};

// A complete sequence as the shadow is to get it: in place, or a cleaned copy.
struct Sequence {
  std::size_t begin = 0, end = 0;  // where it lies in the buffer
  std::string_view bytes;          // what libvterm is to see
  bool copied = false;
};

void NoteCharacter(OutputTracker& tracker, std::string_view character) {
  std::size_t length = character.size() < 4 ? character.size() : 4;
  for (std::size_t k = 0; k < length; ++k) tracker.lastCharacter[k] = character[k];
  tracker.lastCharacterLength = static_cast<std::uint8_t>(length);
}

// REP: libvterm 0.1.4 spins when the character to repeat has no width (none
// printed yet, or a combining one), so the shadow gets the repeats written out.
std::string Repeated(const OutputTracker& tracker, int count) {
  std::string out;
  std::string_view character(tracker.lastCharacter, tracker.lastCharacterLength);
  for (int k = 0; k < count && !character.empty(); ++k) out += character;
  return out;
}

void Pass(Emitter& emit, RunKind kind, const Sequence& sequence) {
  if (sequence.copied) emit.Text(kind, sequence.bytes);
  else emit.Add(kind, sequence.begin, sequence.end);
}

// Digit runs standing for more than kMaxShadowNumber become that number;
// false when there is none (the common case: nothing is copied).
bool ClampNumbers(std::string_view text, std::string& out) {
  // Nearly every sequence has only short numbers: look before building.
  int digits = 0;
  bool any = false;
  for (char c : text) {
    bool digit = c >= '0' && c <= '9';
    digits = digit ? (digits == 0 && c == '0' ? 0 : digits + 1) : 0;
    any |= digits > 4;
  }
  if (!any) return false;
  bool changed = false;
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      result += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::size_t first = i;
    while (first + 1 < end && text[first] == '0') ++first;
    bool large = end - first > 4;
    changed |= large;
    if (large) result += std::to_string(kMaxShadowNumber);
    else result.append(text.substr(i, end - i));
    i = end;
  }
  if (changed) out = std::move(result);
  return changed;
}

// Inside a sequence a control is carried out in place and DEL is ignored.
bool InsideOnly(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The controls of buffer[begin, end) go to the shadow first, then the
// sequence without them (nor a DEL), its numbers clamped.
Sequence CleanSequence(Emitter& emit, std::size_t begin, std::size_t end, std::string& scratch) {
  Sequence sequence{begin, end, std::string_view(emit.buffer + begin, end - begin), false};
  bool controls = false;
  for (std::size_t i = begin + 1; i < end && !controls; ++i) controls = InsideOnly(emit.buffer[i]);
  if (controls) {
    emit.Controls(begin + 1, end);
    scratch.clear();
    for (std::size_t i = begin; i < end; ++i)
      if (i == begin || !InsideOnly(emit.buffer[i])) scratch += emit.buffer[i];
    sequence.bytes = scratch;
    sequence.copied = true;
  }
  std::string clamped;
  if (ClampNumbers(sequence.bytes, clamped)) {
    scratch = std::move(clamped);
    sequence.bytes = scratch;
    sequence.copied = true;
  }
  return sequence;
}

// Text, CR, LF, BS, HT and BEL: they change nothing but the line they are on.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
  table['\r'] = table['\n'] = table['\b'] = table['\t'] = table[0x07] = true;
  return table;
}();

// The end of a run of plain bytes from `at`, sixteen bytes at a time where
// the machine has vectors of them: each byte is told plain or not at once.
std::size_t SkipPlainBytes(const char* buffer, std::size_t at, std::size_t length) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), bs = _mm_set1_epi8('\b'),
                tab = _mm_set1_epi8('\t'), bel = _mm_set1_epi8(0x07);
  while (length - at >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
    // Below a space as signed bytes: the controls, and every byte from 0x80.
    __m128i low = _mm_cmplt_epi8(v, space);
    __m128i kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bs), _mm_cmpeq_epi8(v, tab)),
                                             _mm_cmpeq_epi8(v, bel)));
    __m128i special = _mm_or_si128(_mm_andnot_si128(kept, low), _mm_cmpeq_epi8(v, del));
    int mask = _mm_movemask_epi8(special);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    at += 16;
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (length - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, buffer + at, 8);
    // The lowest flag of each is exact: a byte below 0x20, a byte of 0x7F or above.
    std::uint64_t special = (((word - 0x20 * kOnes) & ~word) | ((word + kOnes) | word)) & kHighs;
    if (special == 0) {
      at += 8;
      continue;
    }
    at += static_cast<std::size_t>(__builtin_ctzll(special)) / 8;
    if (!kPlainByte[static_cast<unsigned char>(buffer[at])]) return at;
    ++at;
  }
#endif
  while (at < length && kPlainByte[static_cast<unsigned char>(buffer[at])]) ++at;
  return at;
}

// An SGR at `at` whole in the buffer that the copy may have as it is (no
// number it must clamp, few enough arguments): its length, else 0.
std::size_t WholeSgr(const char* buffer, std::size_t at, std::size_t length) {
  if (buffer[at] != kEsc || at + 2 >= length || buffer[at + 1] != '[') return 0;
  int arguments = 1, digits = 0;
  for (std::size_t k = at + 2; k < length; ++k) {
    char c = buffer[k];
    if (c >= '0' && c <= '9') {
      if (++digits > 4) return 0;
    } else if (c == ';' || c == ':') {
      digits = 0;
      if (++arguments > kMaxShadowArguments) return 0;
    } else {
      return c == 'm' ? k + 1 - at : 0;
    }
  }
  return 0;
}

// A well-formed UTF-8 character at `at`, whole in the buffer and no C1
// control: its length, else 0.
std::size_t WholeCharacter(const char* buffer, std::size_t at, std::size_t length) {
  auto lead = static_cast<unsigned char>(buffer[at]);
  if (lead < 0xC2) return 0;  // ASCII, controls and stray continuations take the long way
  if (lead == 0xC2 && (at + 1 >= length || static_cast<unsigned char>(buffer[at + 1]) < 0xA0)) return 0;  // C1
  Utf8Character read = DecodeUtf8Character(std::string_view(buffer + at, length - at));
  return read.status == Utf8Status::kCharacter ? read.length : 0;
}

// Plain stretches are only line-local while no margins are set.
RunKind PlainKind(const OutputTracker& tracker) {
  const TerminalModes& m = tracker.modes;
  return m.scrollTop == 0 && !m.leftRightMarginMode ? RunKind::kPlain : RunKind::kVerbatim;
}

void SaveModes(OutputTracker& tracker) { tracker.saved = tracker.modes; }

// DECRC gives back what DECSC kept of the modes; visibility is not among them.
void RestoreModes(OutputTracker& tracker) {
  TerminalModes& m = tracker.modes;
  m.originMode = tracker.saved.originMode;
  for (int g = 0; g < 4; ++g) m.charsets[g] = tracker.saved.charsets[g];
  m.shift = tracker.saved.shift;
}

void SoftReset(OutputTracker& tracker) {
  TerminalModes& m = tracker.modes;
  m.cursorVisible = true;
  m.originMode = false;
  m.insertMode = false;
  m.autoWrap = true;
  m.applicationCursor = false;
  m.applicationKeypad = false;
  m.scrollTop = m.scrollBottom = 0;
  for (char& set : m.charsets) set = 'B';
  m.shift = 0;
  tracker.saved = TerminalModes{};
}

struct Csi {
  char prefix = 0;        // one of < = > ? or 0
  char intermediate = 0;  // the last intermediate byte, or 0
  char final = 0;
  int count = 0;          // parameters given
  std::array<int, 16> params{};
  bool valid = true;
};

Csi ParseCsi(const char* bytes, std::size_t length) {
  Csi csi;
  std::size_t i = 0;
  csi.final = bytes[length - 1];
  if (i < length - 1 && bytes[i] >= '<' && bytes[i] <= '?') csi.prefix = bytes[i++];
  int value = -1;
  bool inSub = false;  // after ':' the sub-parameters do not count
  auto push = [&csi](int v) {
    if (csi.count < 16) csi.params[csi.count++] = v < 0 ? 0 : v;
  };
  for (; i < length - 1; ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9' && !csi.intermediate) {
      if (!inSub) value = value < 0 ? c - '0' : (value > 100000 ? value : value * 10 + (c - '0'));
    } else if (c == ';' && !csi.intermediate) {
      push(value);
      value = -1;
      inSub = false;
    } else if (c == ':' && !csi.intermediate) {
      inSub = true;
    } else if (c >= 0x20 && c <= 0x2F) {
      csi.intermediate = c;
    } else {
      csi.valid = false;
    }
  }
  if (value >= 0 || csi.count > 0) push(value);
  return csi;
}

int Param(const Csi& csi, int index, int fallback) {
  return index < csi.count && csi.params[index] != 0 ? csi.params[index] : fallback;
}

void SetPrivateMode(OutputTracker& tracker, int mode, bool on) {
  TerminalModes& m = tracker.modes;
  switch (mode) {
    case 1: m.applicationCursor = on; break;
    case 6: m.originMode = on; break;
    case 7: m.autoWrap = on; break;
    case 25: m.cursorVisible = on; break;
    case 69: m.leftRightMarginMode = on; break;
    case 2004: m.bracketedPaste = on; break;
    case 2026: m.synchronizedUpdate = on; break;
    case 1048:
    case 1049:
      if (on) SaveModes(tracker);
      else RestoreModes(tracker);
      break;
    default: break;
  }
}

// libvterm 0.1.4 knows ?1047 but not the older ?47 for the alternate screen.
std::string RewriteMode47(const Csi& csi) {
  std::string out = "\x1b[?";
  for (int p = 0; p < csi.count; ++p) {
    if (p) out += ';';
    out += std::to_string(csi.params[p] == 47 ? 1047 : csi.params[p]);
  }
  out += csi.final;
  return out;
}


int CountArguments(std::string_view parameters) {
  int count = 1;
  for (char c : parameters) count += c == ';' || c == ':';
  return count;
}

// Cuts an SGR with too many arguments into several, never splitting a colour.
std::string SplitSgr(std::string_view parameters) {
  std::vector<std::string_view> items;
  for (std::size_t start = 0;;) {
    std::size_t semicolon = parameters.find(';', start);
    items.push_back(parameters.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  std::string out, group, current;
  int currentCount = 0;
  for (std::size_t i = 0; i < items.size();) {
    std::size_t take = 1;
    if ((items[i] == "38" || items[i] == "48" || items[i] == "58") && i + 1 < items.size())
      take = items[i + 1] == "5" ? 3 : items[i + 1] == "2" ? 5 : 1;
    if (i + take > items.size()) take = items.size() - i;
    group.clear();
    for (std::size_t k = 0; k < take; ++k) group += (k ? ";" : "") + std::string(items[i + k]);
    i += take;
    int count = CountArguments(group);
    if (count > kMaxShadowArguments) continue;  // nothing sensible fits
    if (currentCount + count > kMaxShadowArguments) {
      out += "\x1b[" + current + "m";
      current.clear();
      currentCount = 0;
    }
    current += (currentCount ? ";" : "") + group;
    currentCount += count;
  }
  if (currentCount) out += "\x1b[" + current + "m";
  return out;
}

void DispatchCsi(OutputTracker& tracker, Emitter& emit, const Sequence& sequence) {
  // bytes after "ESC [" up to and including the final byte
  std::string_view parameters = sequence.bytes.substr(2, sequence.bytes.size() - 3);
  int arguments = CountArguments(parameters);
  if (sequence.bytes.back() == 'm' && arguments <= kMaxShadowArguments &&
      parameters.find_first_not_of("0123456789;:") == std::string_view::npos) {
    Pass(emit, PlainKind(tracker), sequence);  // the commonest of all: a colour change
    return;
  }
  Csi csi = ParseCsi(sequence.bytes.data() + 2, sequence.bytes.size() - 2);
  TerminalModes& m = tracker.modes;
  if (arguments > kMaxShadowArguments) {
    if (csi.valid && csi.prefix == 0 && csi.intermediate == 0 && csi.final == 'm')
      emit.Replace(SplitSgr(parameters));
    return;  // the terminal still gets it; the shadow cannot take it
  }
  if (!csi.valid) return;  // terminals ignore a malformed sequence; libvterm need not see it
  if (csi.prefix == 0 && csi.intermediate == 0) {
    switch (csi.final) {
      case 'm':
      case 'K':
        Pass(emit, PlainKind(tracker), sequence);
        return;
      case 'b':
        emit.Text(PlainKind(tracker), Repeated(tracker, Param(csi, 0, 1)));
        return;
      case 'n':
        if (csi.count == 1 && csi.params[0] == 6) ++tracker.cursorReportsAsked;
        break;
      case 'h':
      case 'l':
        for (int p = 0; p < csi.count; ++p)
          if (csi.params[p] == 4) m.insertMode = csi.final == 'h';
          else if (csi.params[p] == 20) m.newLineMode = csi.final == 'h';
        break;
      case 'r': {
        int top = Param(csi, 0, 1);
        int bottom = Param(csi, 1, tracker.rows);
        bool full = top <= 1 && bottom >= tracker.rows;
        m.scrollTop = full || top >= bottom ? 0 : top;
        m.scrollBottom = full || top >= bottom ? 0 : bottom;
        break;
      }
      case 's':  // SCOSC: libvterm 0.1.4 lacks it, DECSC does the same here
        if (csi.count == 0 && !m.leftRightMarginMode) {
          SaveModes(tracker);
          emit.Replace("\x1b" "7");
          return;
        }
        break;
      case 'u':  // SCORC
        if (csi.count == 0) {
          RestoreModes(tracker);
          emit.Replace("\x1b" "8");
          return;
        }
        break;
      default: break;
    }
  } else if (csi.prefix == '?' && csi.intermediate == 0 && (csi.final == 'h' || csi.final == 'l')) {
    bool has47 = false;
    for (int p = 0; p < csi.count; ++p) {
      SetPrivateMode(tracker, csi.params[p], csi.final == 'h');
      has47 |= csi.params[p] == 47;
    }
    if (has47) {
      emit.Replace(RewriteMode47(csi));
      return;
    }
  } else if (csi.prefix == 0 && csi.intermediate == ' ' && csi.final == 'q') {
    m.cursorStyle = Param(csi, 0, 0);
  } else if (csi.prefix == 0 && csi.intermediate == '!' && csi.final == 'p') {
    SoftReset(tracker);
  } else if (csi.prefix == '>' && csi.intermediate == 0 && csi.final == 'm' && Param(csi, 0, 0) == 4) {
    m.modifyOtherKeys = Param(csi, 1, 0);
  }
  Pass(emit, RunKind::kVerbatim, sequence);
}

void DispatchEscape(OutputTracker& tracker, Emitter& emit, const Sequence& sequence) {
  const char* bytes = sequence.bytes.data() + 1;
  std::size_t length = sequence.bytes.size() - 1;
  char final = bytes[length - 1];
  TerminalModes& m = tracker.modes;
  if (length == 1) {
    switch (final) {
      case '7': SaveModes(tracker); break;
      case '8': RestoreModes(tracker); break;
      case 'c': m = TerminalModes{}; tracker.saved = TerminalModes{}; break;
      case 'n': m.shift = 2; break;
      case 'o': m.shift = 3; break;
      case '=': m.applicationKeypad = true; break;
      case '>': m.applicationKeypad = false; break;
      default: break;
    }
  } else {
    // ESC ( B and its kin: which of G0..G3 the intermediate names
    static constexpr std::string_view kSets = "()*+-./";
    std::size_t set = kSets.find(bytes[0]);
    if (set != std::string_view::npos) m.charsets[set < 4 ? set : set - 3] = final;
  }
  // libvterm 0.1.4 takes ESC, intermediates and '[' (or another opener) as
  // the start of a sequence or string with no bound: the shadow gets only
  // the forms with one intermediate that terminals know.
  static constexpr std::string_view kOpeners = "[]PX^_";
  if (length > 2 || (length == 2 && kOpeners.find(final) != std::string_view::npos)) return;
  Pass(emit, RunKind::kVerbatim, sequence);
}

// U+0080..U+009F: libvterm takes them as glyphs of width -1.
bool IsC1(unsigned char lead, unsigned char second) { return lead == 0xC2 && second < 0xA0; }

}  // namespace

void ResetTracker(OutputTracker& tracker, int rows) {
  tracker = OutputTracker{};
  tracker.rows = rows;
}

bool BetweenUnits(const OutputTracker& tracker) {
  switch (tracker.tokenizer.state) {
    case TokenState::kGround: return true;
    case TokenState::kString:
    case TokenState::kStringEscape: return false;
    default: return !tracker.unitPassed;
  }
}

bool AtSafePoint(const OutputTracker& tracker) {
  return !InUnit(tracker.tokenizer) && !tracker.modes.synchronizedUpdate;
}

std::size_t TrackOutput(OutputTracker& tracker, const char* buffer, std::size_t from,
                        std::size_t length, const OutputSink& sink) {
  Emitter emit{sink, buffer};
  std::string scratch;  // a cleaned copy of a sequence, while it is handed on
  EscapeTokenizer& tokenizer = tracker.tokenizer;
  std::size_t i = from;
  while (i < length) {
    if (!InUnit(tokenizer)) {
      // Text with colour changes and UTF-8 in it, whole in the buffer,
      // goes as one run without a step per unit.
      std::size_t j = i, last = length, lastLength = 0;  // the last character printed
      for (;;) {
        std::size_t start = j;
        j = SkipPlainBytes(buffer, j, length);
        for (std::size_t k = j; k > start; --k)
          if (buffer[k - 1] >= 0x20 && buffer[k - 1] < 0x7F) {
            last = k - 1, lastLength = 1;
            break;
          }
        if (j == length) break;
        std::size_t unit = WholeSgr(buffer, j, length);
        if (unit == 0 && (unit = WholeCharacter(buffer, j, length)) > 0) last = j, lastLength = unit;
        if (unit == 0) break;
        j += unit;
      }
      if (j > i) {
        if (lastLength) NoteCharacter(tracker, std::string_view(buffer + last, lastLength));
        emit.Add(PlainKind(tracker), i, j);
        i = j;
        continue;
      }
      tracker.unitStart = i;
      tracker.unitPassed = false;
    }
    auto c = static_cast<unsigned char>(buffer[i]);
    TokenState before = tokenizer.state;
    bool sequence = before == TokenState::kEscape || before == TokenState::kEscapeIntermediate ||
                    before == TokenState::kCsi;
    std::size_t begin = tracker.unitPassed ? from : tracker.unitStart;
    switch (StepToken(tokenizer, c, TokenDialect::kOutput)) {
      case TokenStep::kMore:
        ++i;
        if (tokenizer.state == TokenState::kCsi) {
          i = SkipCsiBody(buffer, i, length);  // the parameters run on without a step each
        } else if (tokenizer.state == TokenState::kString) {
          if (before != TokenState::kString) emit.Flush();
          i = SkipStringBody(buffer, i, length);
        } else if (tokenizer.state == TokenState::kStringEscape) {
          tracker.unitStart = i - 1;  // the ESC may open a new sequence
          tracker.unitPassed = false;
        }
        break;
      case TokenStep::kInside:
        ++i;  // carried out in place; the shadow gets it before the sequence
        break;
      case TokenStep::kDone:
        ++i;
        if (before == TokenState::kGround) {
          if (c >= 0x80) {  // a stray byte shows as one replacement
            emit.Text(PlainKind(tracker), kReplacement);
            NoteCharacter(tracker, kReplacement);
          } else {
            if (c == 0x0E) tracker.modes.shift = 1;
            if (c == 0x0F) tracker.modes.shift = 0;
            emit.Add(c == 0x7F ? PlainKind(tracker) : RunKind::kVerbatim, i - 1, i);
          }
        } else if (before == TokenState::kUtf8) {
          // A C1 control sent as UTF-8 moves nothing on the terminals that
          // take it; libvterm would make a glyph of width -1 of it.
          std::size_t start = tracker.unitStart;
          bool c1 = i - start == 2 && IsC1(static_cast<unsigned char>(buffer[start]),
                                           static_cast<unsigned char>(buffer[start + 1]));
          if (!c1) {
            emit.Add(PlainKind(tracker), start, i);
            NoteCharacter(tracker, std::string_view(buffer + start, i - start));
          }
        } else if (sequence) {
          if (tracker.unitPassed) emit.Controls(begin, i);
          else if (before == TokenState::kCsi) DispatchCsi(tracker, emit, CleanSequence(emit, begin, i, scratch));
          else DispatchEscape(tracker, emit, CleanSequence(emit, begin, i, scratch));
        }
        break;  // strings draw nothing
      case TokenStep::kBreak:  // the open unit ends before this byte, which starts afresh
        if (before == TokenState::kUtf8) {
          emit.Text(PlainKind(tracker), kReplacement);
          NoteCharacter(tracker, kReplacement);
        } else if (sequence) {
          emit.Controls(begin, i);  // cut off: the shadow gets only its controls
        }
        break;
      case TokenStep::kCancel:
        ++i;
        if (sequence) emit.Controls(begin, i);
        break;
      case TokenStep::kRestart:  // the ESC held as a string's end opens a new sequence
        tracker.unitPassed = false;
        break;
    }
  }
  emit.Flush();

  if (!InUnit(tokenizer) || tokenizer.state == TokenState::kString) return length;
  if (tracker.unitPassed || length - tracker.unitStart > kMaxHeldUnit) {
    // Too long to be a real sequence: let it through as it comes, and give
    // the shadow only its controls.
    if (tokenizer.state != TokenState::kStringEscape)
      emit.Controls(tracker.unitPassed ? from : tracker.unitStart, length);
    emit.Flush();
    tracker.unitPassed = true;
    return length;
  }
  std::size_t keep = tracker.unitStart;
  tracker.unitStart = 0;
  return keep;
}

void ResetFilter(OutputFilter& filter, int rows) {
  ResetTracker(filter.tracker, rows);
  filter.held.clear();
}

void FilterOutput(OutputFilter& filter, std::string_view bytes, std::string& out) {
  auto append = [](void* context, const char* text, std::size_t length) {
    static_cast<std::string*>(context)->append(text, length);
  };
  OutputSink sink{&out, append, append};
  std::size_t from = filter.held.size();
  filter.held.append(bytes);
  std::size_t ready = TrackOutput(filter.tracker, filter.held.data(), from, filter.held.size(), sink);
  filter.held.erase(0, ready);
}
