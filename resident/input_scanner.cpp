#include "resident/input_scanner.h"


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

}  // namespace

void ScanInput(InputScanner& scanner, const char* bytes, std::size_t length, InputUnitHandler handler,
               void* context) {
  for (std::size_t i = 0; i < length; ++i) {
    char c = bytes[i];
    if (!InUnit(scanner.tokenizer)) {
      scanner.unit.clear();
      scanner.unitSent = 0;
    }
    switch (StepToken(scanner.tokenizer, static_cast<std::uint8_t>(c), TokenDialect::kKeys)) {
      case TokenStep::kMore:
        Append(scanner, c, handler, context);
        break;
      case TokenStep::kDone:
        Append(scanner, c, handler, context);
        Complete(scanner, handler, context);
        break;
      case TokenStep::kBreak:  // what came is a unit; this byte starts anew
        Complete(scanner, handler, context);
        --i;
        break;
      default:
        break;  // output only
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

bool HasOpenUnit(const InputScanner& scanner) { return InUnit(scanner.tokenizer); }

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
