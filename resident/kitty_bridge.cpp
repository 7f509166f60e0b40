/*
 * Detects whether the terminal speaks the progressive keyboard protocol, and keeps the program's
 * use of it apart from the relay's. ProbeKittyTerminal switches the input to raw, writes
 * kKittyProbe and feeds each read through an InputScanner into OnProbeUnit, which takes the flags
 * reply, stops at the device attributes and keeps other bytes as typeahead. FilterKittyOutput
 * walks the program's output with its own EscapeTokenizer. Protocol requests are cut out and
 * carried by CarryRequest on the current screen's KittyStack, and the relay's flags are set again
 * after screen switches and resets.
 */
#include "resident/kitty_bridge.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "screen/escape_tokenizer.h"
#include "screen/write_all.h"

namespace {

// A reply "ESC [ ? digits final"; -1 when `unit` is none.
int PrivateReply(std::string_view unit, char final) {
  // Needs ESC [ ? and the final; "\x1b[?31u" yields 31.
  if (unit.size() < 4 || unit.substr(0, 3) != "\x1b[?" || unit.back() != final) return -1;
  int value = 0;
  for (char c : unit.substr(3, unit.size() - 4)) {
    // A flags reply allows only digits; device attributes carry ';' lists whose digits run
    // together into one value, of which callers use only the sign.
    if (final == 'u' && (c < '0' || c > '9')) return -1;
    if (c >= '0' && c <= '9' && value < 100000) value = value * 10 + (c - '0');
  }
  return value;
}

void OnProbeUnit(void* context, std::string_view unit, std::string_view fresh, bool complete) {
  KittyProbe& probe = *static_cast<KittyProbe*>(context);
  // Only the first flags reply before the device attributes is taken; a later one, anything after
  // them, and pieces of overlong units become typeahead.
  if (complete && !probe.done) {
    int flags = PrivateReply(unit, 'u');
    if (flags >= 0 && !probe.replied) {
      probe.replied = true;
      probe.flags = flags & 31;
      return;
    }
    if (PrivateReply(unit, 'c') >= 0) {
      probe.done = true;
      return;
    }
  }
  // Only `fresh` is added, so the bytes of an overlong unit are never appended twice.
  probe.typeahead.append(fresh);
}

KittyStack& Current(KittyBridge& bridge) { return bridge.screens[bridge.alternate ? 1 : 0]; }

// Parameters of a CSI sequence's body (digits and ';' only); false otherwise.
bool Numbers(std::string_view body, int values[2], int& count) {
  // Gives the field count and values: "5" is 1 field {5,-1}, "5;2" is 2 fields {5,2}, "" is 1
  // field {-1,-1}; a second ';' is refused.
  count = 0;
  values[0] = values[1] = -1;
  for (char c : body) {
    if (c == ';') {
      if (++count >= 2) return false;
    } else if (c >= '0' && c <= '9') {
      int& value = values[count];
      value = value < 0 ? c - '0' : (value > 100000 ? value : value * 10 + (c - '0'));
    } else {
      return false;
    }
  }
  ++count;
  return true;
}

// A request of the program: CSI > f u, CSI < n u, CSI = f ; m u, CSI ? u.
void CarryRequest(KittyBridge& bridge, char prefix, std::string_view body, std::string& replies) {
  int values[2];
  int count = 0;
  if (!Numbers(body, values, count)) return;  // not one the terminal would act on
  KittyStack& stack = Current(bridge);
  // An absent first number means 0.
  int value = values[0] < 0 ? 0 : values[0];
  switch (prefix) {
    case '>':
      // A push onto a full stack moves every entry down one, dropping entry 0.
      if (stack.depth == kKittyStackDepth) {  // full: the oldest entry goes
        for (int i = 1; i < kKittyStackDepth; ++i) stack.flags[i - 1] = stack.flags[i];
        --stack.depth;
      }
      stack.flags[stack.depth++] = value & 31;
      break;
    case '<': {
      int n = values[0] < 1 ? 1 : values[0];
      // Popping never goes below depth 1: from depth 4, popping 2 leaves 2 and popping 5 leaves 1.
      stack.depth = n >= stack.depth ? 1 : stack.depth - n;
      if (stack.depth == 1) stack.flags[0] = 0;  // emptied: no flags
      break;
    }
    case '=': {
      // Mode 1 replaces the top, 2 adds bits and 3 clears them; an absent mode is 1, and other
      // modes change nothing. With top 5, "=1;3" leaves 4.
      int& top = stack.flags[stack.depth - 1];
      int mode = values[1] < 1 ? 1 : values[1];
      if (mode == 1) top = value & 31;
      else if (mode == 2) top |= value & 31;
      else if (mode == 3) top &= ~value;
      break;
    }
    case '?':
      // The answer is the program's own top entry, not what the terminal holds.
      replies += "\x1b[?" + std::to_string(ProgramKittyFlags(bridge)) + "u";
      break;
    default: break;
  }
}

// Whether a private mode sequence switches between the screens.
bool SwitchesScreen(std::string_view body) {
  int value = -1;
  // Index 0 is the '?'; a virtual ';' after the end closes the last number, so "?1;1049" is
  // caught.
  for (std::size_t i = 1; i <= body.size(); ++i) {
    char c = i < body.size() ? body[i] : ';';
    if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : (value > 100000 ? value : value * 10 + (c - '0'));
    } else {
      if (value == 1049 || value == 1047 || value == 47) return true;
      value = -1;
    }
  }
  return false;
}

}  // namespace

void FeedKittyProbe(KittyProbe& probe, std::string_view bytes) {
  ScanInput(probe.scanner, bytes.data(), bytes.size(), OnProbeUnit, &probe);
}

void EndKittyProbe(KittyProbe& probe) {
  // Flushing first sends an unfinished unit to OnProbeUnit as incomplete, so it lands in
  // typeahead.
  FlushInput(probe.scanner, OnProbeUnit, &probe);
  if (!probe.done) probe.replied = false;  // no device attributes: a reply alone proves nothing
}

bool IsKittyProbeAnswer(std::string_view unit) {
  if (unit.size() < 4 || !unit.starts_with("\x1b[?") || (unit.back() != 'u' && unit.back() != 'c')) return false;
  // "\x1b[?1u" and "\x1b[?62;22c" match; anything with bytes other than digits and ';' in between
  // does not.
  return unit.substr(3, unit.size() - 4).find_first_not_of("0123456789;") == std::string_view::npos;
}

bool ProbeKittyTerminal(int in, int out, int waitMs, KittyProbe& probe) {
  termios saved{};
  if (tcgetattr(in, &saved) != 0) return false;
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_oflag = saved.c_oflag;  // output as it was: only the reading changes
  if (tcsetattr(in, TCSANOW, &raw) != 0) return false;
  std::string_view probeBytes = kKittyProbe;
  // An empty probeBytes means the probe went out; on a failed write the loop is skipped and only
  // the flush and restore follow.
  if (WriteAll(out, probeBytes)) probeBytes = {};
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The remaining time is recomputed each turn, so a poll interrupted by a signal does not extend
  // the deadline.
  while (probeBytes.empty() && !probe.done) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{in, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    ssize_t count = read(in, buffer, sizeof buffer);
    // End of file or a read error ends the wait as a timeout does.
    if (count <= 0) break;
    FeedKittyProbe(probe, std::string_view(buffer, static_cast<std::size_t>(count)));
  }
  EndKittyProbe(probe);
  tcsetattr(in, TCSANOW, &saved);
  return probe.replied;
}

int ProgramKittyFlags(const KittyBridge& bridge) {
  const KittyStack& stack = bridge.screens[bridge.alternate ? 1 : 0];
  // CarryRequest never leaves depth below 1, so the top entry exists.
  return stack.flags[stack.depth - 1];
}

int KittyTerminalFlags(const KittyBridge& bridge) {
  return kKittyRelayFlags | (ProgramKittyFlags(bridge) & kKittyAlternateKeys);
}

std::string KittyStartBytes(const KittyBridge& bridge) {
  // Mode 1 replaces the terminal's top entry, so sending this again does not grow the terminal's
  // stack.
  return "\x1b[=" + std::to_string(KittyTerminalFlags(bridge)) + ";1u";
}

std::string KittyRestoreBytes(const KittyBridge& bridge) {
  std::string out;
  // The alternate screen's flags are cleared and that screen left first, so the saved flags go to
  // the main screen.
  if (bridge.alternate) out += "\x1b[=0;1u\x1b[?1049l";
  return out + "\x1b[=" + std::to_string(bridge.terminalFlags) + ";1u";
}

void FilterKittyOutput(KittyBridge& bridge, std::string_view in, std::string& out, std::string& replies) {
  std::size_t copied = 0;  // in[0, copied) is in `out` already
  EscapeTokenizer tokenizer;
  std::size_t start = 0;  // the open sequence's ESC
  std::string csi;        // its bytes after ESC [, less controls carried out inside
  std::string inside;     // those controls: they stay when the sequence goes
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (!InUnit(tokenizer)) {  // only sequences matter here
      // Bytes skipped here stay uncopied until a later append from `copied` takes them.
      i = in.find('\x1b', i);
      if (i == std::string_view::npos) break;
      start = i;
      csi.clear();
      inside.clear();
    }
    auto byte = static_cast<std::uint8_t>(in[i]);
    switch (StepToken(tokenizer, byte, TokenDialect::kOutput)) {
      case TokenStep::kMore:
        if (tokenizer.state == TokenState::kCsi && i > start + 1) csi += static_cast<char>(byte);
        continue;
      case TokenStep::kInside:
        inside += static_cast<char>(byte);
        continue;
      case TokenStep::kBreak:  // ended before this byte, which starts afresh
        // With the loop's ++i, the same byte goes to the tokenizer again, now outside a unit.
        --i;
        continue;
      case TokenStep::kRestart:  // the ESC that ended a string opens the next sequence
        start = i - 1;
        csi.clear();
        inside.clear();
        --i;
        continue;
      case TokenStep::kCancel: continue;
      case TokenStep::kDone: break;
    }
    std::size_t next = i + 1;
    if (next - start == 2 && byte == 'c') {  // RIS: the terminal drops every flag, the program's stacks go too
      bridge.screens[0] = bridge.screens[1] = KittyStack{};
      bridge.alternate = false;
      out.append(in.substr(copied, next - copied));
      out += KittyStartBytes(bridge);
      copied = next;
      continue;
    }
    if (in[start + 1] != '[') continue;
    // Parameter bytes run to the first other byte; the rest before the final are intermediates:
    // "\x1b[!p" has body "" and between "!".
    std::size_t intermediates = csi.find_first_not_of("0123456789:;<=>?");
    if (intermediates == std::string::npos) intermediates = csi.size();
    std::string_view body = std::string_view(csi).substr(0, intermediates);
    std::string_view between = std::string_view(csi).substr(intermediates);
    char prefix = body.empty() ? 0 : body[0];
    if (byte == 'u' && between.empty() && (prefix == '>' || prefix == '<' || prefix == '=' || prefix == '?')) {
      // The request is removed, but controls carried inside it are kept; start bytes follow only
      // when the terminal's flags change.
      out.append(in.substr(copied, start - copied));
      out += inside;
      int before = KittyTerminalFlags(bridge);
      CarryRequest(bridge, prefix, body.substr(1), replies);
      if (KittyTerminalFlags(bridge) != before) out += KittyStartBytes(bridge);
      copied = next;
    } else if (between.empty() && prefix == '?' && (byte == 'h' || byte == 'l') && SwitchesScreen(body)) {
      bool toAlternate = byte == 'h';
      if (toAlternate && !bridge.alternate) bridge.screens[1] = KittyStack{};  // a fresh screen, fresh flags
      bridge.alternate = toAlternate;
      // The switch passes through, and start bytes follow it because the other screen has flags of
      // its own.
      out.append(in.substr(copied, next - copied));
      out += KittyStartBytes(bridge);
      copied = next;
    } else if (byte == 'p' && between == "!") {  // DECSTR
      // Unlike RIS, the program's stacks are kept; only the relay's flags are set again.
      out.append(in.substr(copied, next - copied));
      out += KittyStartBytes(bridge);
      copied = next;
    }
  }
  // A sequence still open at the end is copied unchanged, the tokenizer being local to this call.
  out.append(in.substr(copied));
}
