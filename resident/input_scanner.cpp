#include "resident/input_scanner.h"

#include "screen/utf8.h"

namespace {

constexpr char kEsc = 0x1B;

void Complete(InputScanner& scanner, InputUnitHandler handler, void* context) {
  std::string_view unit = scanner.unit;
  // Empty when an overlong unit ended on the byte that filled its last piece: all of it has gone on.
  if (!unit.empty())
    handler(context, unit, unit.substr(scanner.unitSent < unit.size() ? scanner.unitSent : unit.size()), true);
  if (unit == "\x1b[200~") scanner.inPaste = true;
  if (unit == "\x1b[201~") scanner.inPaste = false;
  scanner.unit.clear();
  scanner.unitSent = 0;
  scanner.overlong = false;
  scanner.state = InputState::kGround;
}

void Append(InputScanner& scanner, char c, InputUnitHandler handler, void* context) {
  scanner.unit += c;
  if (scanner.unit.size() >= kMaxInputUnit) {
    // Too long to be a key: pass it on piece by piece.
    std::string_view unit = scanner.unit;
    handler(context, unit, unit.substr(scanner.unitSent), false);
    scanner.unit.clear();
    scanner.unitSent = 0;
    scanner.overlong = true;
  }
}

// CSI, digits and the byte just added: the shape of rxvt-unicode's numbered keys.
bool IsNumberedKey(std::string_view unit) {
  if (unit.size() < 4 || unit.substr(0, 2) != "\x1b[") return false;
  for (char digit : unit.substr(2, unit.size() - 3))
    if (digit < '0' || digit > '9') return false;
  return true;
}

}  // namespace

void ScanInput(InputScanner& scanner, const char* bytes, std::size_t length, InputUnitHandler handler,
               void* context) {
  for (std::size_t i = 0; i < length; ++i) {
    char c = bytes[i];
    unsigned char u = static_cast<unsigned char>(c);
    switch (scanner.state) {
      case InputState::kGround:
        scanner.unit.assign(1, c);
        scanner.unitSent = 0;
        if (c == kEsc) {
          scanner.state = InputState::kEscape;
        } else if ((scanner.remaining = Utf8Continuations(u)) > 0) {
          scanner.state = InputState::kUtf8;
        } else {
          Complete(scanner, handler, context);
        }
        break;
      case InputState::kUtf8:
        if (scanner.unit.size() == 1 ? !Utf8FitsLead(static_cast<unsigned char>(scanner.unit[0]), u)
                                     : !IsUtf8Continuation(u)) {
          // broken character: what came is a unit, this byte starts anew
          Complete(scanner, handler, context);
          --i;
          break;
        }
        scanner.unit += c;
        if (--scanner.remaining == 0) Complete(scanner, handler, context);
        break;
      case InputState::kEscape:
        if (c == kEsc) {  // Esc pressed twice, or Alt with a sequence: the first is a unit
          Complete(scanner, handler, context);
          --i;
          break;
        }
        scanner.unit += c;
        if (c == '[') scanner.state = InputState::kCsi;
        else if (c == 'O') scanner.state = InputState::kSs3;
        else if (OpensSequence(c)) scanner.state = InputState::kString;
        else Complete(scanner, handler, context);  // Alt with a key
        break;
      case InputState::kCsi:
        if (c == kEsc) {
          Complete(scanner, handler, context);
          --i;
          break;
        }
        Append(scanner, c, handler, context);
        if (u >= 0x40 && u <= 0x7E) {
          if (c == 'M' && scanner.unit == "\x1b[M") {  // an old-style mouse report: three bytes follow
            scanner.state = InputState::kMouse;
            scanner.remaining = 3;
          } else if (c == '[' && scanner.unit == "\x1b[[") {  // the Linux console's F1-F5: a letter follows
            scanner.state = InputState::kSs3;
          } else {
            Complete(scanner, handler, context);
          }
        } else if (c == '$' && IsNumberedKey(scanner.unit)) {  // rxvt-unicode's Shift: CSI n $ ends there
          Complete(scanner, handler, context);
        } else if (u < 0x20 || u >= 0x80) {
          Complete(scanner, handler, context);
        }
        break;
      case InputState::kSs3:
        scanner.unit += c;
        Complete(scanner, handler, context);
        break;
      case InputState::kMouse:
        scanner.unit += c;
        if (--scanner.remaining == 0) Complete(scanner, handler, context);
        break;
      case InputState::kString:
        Append(scanner, c, handler, context);
        if (c == 0x07) Complete(scanner, handler, context);
        else if (c == kEsc) scanner.state = InputState::kStringEscape;
        break;
      case InputState::kStringEscape:
        Append(scanner, c, handler, context);
        if (c == '\\') Complete(scanner, handler, context);
        else scanner.state = c == kEsc ? InputState::kStringEscape : InputState::kString;
        break;
    }
  }
}

void FlushInput(InputScanner& scanner, InputUnitHandler handler, void* context) {
  if (!HasOpenUnit(scanner)) return;
  std::string_view unit = scanner.unit;
  // Empty when an overlong unit's last piece has just gone on.
  if (!unit.empty()) handler(context, unit, unit.substr(scanner.unitSent), false);
  bool paste = scanner.inPaste;
  scanner = InputScanner{};
  scanner.inPaste = paste;
}

bool OpensSequence(char afterEscape) {
  return afterEscape == '[' || afterEscape == 'O' || afterEscape == ']' || afterEscape == 'P' ||
         afterEscape == '_' || afterEscape == '^' || afterEscape == 'X';
}

bool HasOpenUnit(const InputScanner& scanner) {
  return scanner.state != InputState::kGround;
}

void MarkOpenUnitSent(InputScanner& scanner) { scanner.unitSent = scanner.unit.size(); }

bool IsTerminalReply(std::string_view unit) {
  if (unit.size() < 3 || unit[0] != kEsc) return false;
  char kind = unit[1];
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') return true;  // strings
  if (kind != '[') return false;
  char final = unit.back();
  char prefix = unit[2];
  std::string_view params = unit.substr(2, unit.size() - 3);
  if (unit == "\x1b[M" || unit.substr(0, 3) == "\x1b[M") return true;  // old mouse report
  if (prefix == '<' && (final == 'M' || final == 'm')) return true;    // mouse report
  if (unit == "\x1b[I" || unit == "\x1b[O") return true;                // focus in and out
  if (final == 'c' && (prefix == '?' || prefix == '>' || prefix == '=')) return true;  // device attributes
  if (final == 'y' && params.find('$') != std::string_view::npos) return true;         // mode report
  if (final == 'u' && prefix == '?') return true;                                       // keyboard flags
  if (final == 'n' || final == 't') return true;                                        // status, window
  if (final == 'R' && params.find(';') != std::string_view::npos) {
    // A cursor report "row;column R"; "1;m R" is F3 with modifiers, which
    // the pop-up can do without.
    return true;
  }
  return false;
}
