// Any bytes from the terminal, cut into reads anyhow: the relay's input
// scanner, the hot-key matcher and the key decoder must pass every byte on
// exactly once and in order, cut the same units whatever the reads, never
// let a byte of the hot key reach the program, read cursor reports only in
// their own form, and decode without a crash,
// a hang or a read outside a buffer.
//
// Input layout: two bytes that choose where the reads end and when the
// relay gives up on an open unit, then the terminal's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resident/hot_key.h"
#include "resident/input_scanner.h"
#include "resident/popup_console.h"
#include "resident/window_size.h"
#include "screen/key_decoder.h"

namespace {

// The broken invariant goes to standard error before the crash.
[[noreturn]] void Fail(const char* condition, int line) {
  std::fprintf(stderr, "%s:%d: %s\n", __FILE__, line, condition);
  std::abort();
}
#define CHECK(condition) ((condition) ? void() : Fail(#condition, __LINE__))

// A few keys the relay may be armed with: the fallback, a control byte, Alt
// with a letter and with a control byte, F1 (SS3, rxvt's and the Linux
// console's forms), Up (two forms), Enter, Shift+F12 (rxvt's CSI 24 $) and
// Shift+Home (st's CSI 2 J among them).
constexpr std::uint16_t kArmedKeys[] = {kFallbackHotKey, 0x0420, 0x0820, 0x0C20, 0x003B,
                                        0x0048,          0x081C, 0x0258, 0x0247};

const std::vector<HotKeyForms>& Armed() {
  static const std::vector<HotKeyForms> armed = [] {
    std::vector<HotKeyForms> forms;
    for (std::uint16_t key : kArmedKeys) forms.push_back(HotKeyBytes(key));
    return forms;
  }();
  return armed;
}

struct Unit {
  std::string bytes;
  bool complete;
  friend bool operator==(const Unit&, const Unit&) = default;
};

// What the relay's reading loop keeps: as ReadTerminal does it, but with
// reads and time-outs chosen by the input.
struct Run {
  Run(const HotKeyForms& armed, bool holds) : forms(&armed), holdsForever(holds) {}
  const HotKeyForms* forms;
  bool holdsForever;  // the relay's hold on a possible hot key never runs out
  InputScanner scanner;
  std::vector<Unit> units;
  std::string toProgram;  // every byte passed on, hot keys left out
  std::string passed;     // the same with the hot keys where they were
  int hotKeys = 0;
};

void OnUnit(void* context, std::string_view unit, std::string_view fresh, bool complete) {
  Run& run = *static_cast<Run*>(context);
  CHECK(!unit.empty() && unit.size() <= kMaxInputUnit);
  CHECK(fresh.size() <= unit.size() && unit.substr(unit.size() - fresh.size()) == fresh);
  run.units.push_back(Unit{std::string(unit), complete});
  IsTerminalReply(unit);
  // A cursor report is held whole while the relay waits for one.
  int row = 0, column = 0;
  if (ParseCursorReport(unit, row, column)) CHECK(MayBeCursorReport(unit.substr(0, unit.size() - 1)));
  KeyEvent key;
  DecodeKeyUnit(unit, key);
  if (complete && !run.scanner.inPaste && IsHotKey(*run.forms, unit)) {
    // A byte of the hot key that went on before it was whole is one the
    // program saw: only a hold that ran out may let that happen, and then
    // the rest goes on too.
    if (run.holdsForever) CHECK(fresh.size() == unit.size());
  }
  if (complete && !run.scanner.inPaste && fresh.size() == unit.size() && IsHotKey(*run.forms, unit)) {
    ++run.hotKeys;
    run.passed.append(unit);
    return;
  }
  run.toProgram.append(fresh);
  run.passed.append(fresh);
}

void PassOpenUnit(Run& run) {
  std::string_view rest = std::string_view(run.scanner.unit).substr(run.scanner.unitSent);
  run.toProgram.append(rest);
  run.passed.append(rest);
  MarkOpenUnitSent(run.scanner);
}

// The open unit after a read: held while it may grow into the hot key, else passed on.
void AfterRead(Run& run) {
  InputScanner& scanner = run.scanner;
  if (!HasOpenUnit(scanner)) return;
  CHECK(scanner.unitSent <= scanner.unit.size() && (!scanner.unit.empty() || scanner.overlong));
  if (!scanner.inPaste && scanner.unitSent == 0 && IsHotKeyPrefix(*run.forms, scanner.unit)) return;
  PassOpenUnit(run);
}

// The relay's hold ran out: what was held goes on.
void ReleaseHeld(Run& run) {
  if (HasOpenUnit(run.scanner)) PassOpenUnit(run);
}

void CheckScanner(std::uint16_t choice, std::string_view bytes, const HotKeyForms& forms) {
  // In one read.
  Run whole(forms, true);
  ScanInput(whole.scanner, bytes.data(), bytes.size(), OnUnit, &whole);
  AfterRead(whole);
  std::vector<Unit> wholeUnits = whole.units;
  bool wasOpen = HasOpenUnit(whole.scanner);
  std::string openUnit = whole.scanner.unit;
  FlushInput(whole.scanner, OnUnit, &whole);
  CHECK(!HasOpenUnit(whole.scanner));
  CHECK(whole.passed == bytes);

  // In reads of 1 to 16 bytes, the relay's hold never running out: the same
  // units, the same hot keys, and the same bytes for the program.
  Run pieces(forms, true);
  std::uint32_t state = choice | 0x10000u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = 1 + next() % 16;
    if (length > bytes.size() - at) length = bytes.size() - at;
    ScanInput(pieces.scanner, bytes.data() + at, length, OnUnit, &pieces);
    AfterRead(pieces);
    at += length;
  }
  CHECK(pieces.units == wholeUnits);
  CHECK(pieces.hotKeys == whole.hotKeys);
  CHECK(HasOpenUnit(pieces.scanner) == wasOpen && pieces.scanner.unit == openUnit);
  ReleaseHeld(pieces);
  CHECK(pieces.passed == bytes);
  CHECK(pieces.toProgram == whole.toProgram);

  // The same reads, with the hold running out or the pop-up giving up on the
  // open unit now and then: still every byte once, in order.
  Run timed(forms, false);
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = 1 + next() % 16;
    if (length > bytes.size() - at) length = bytes.size() - at;
    ScanInput(timed.scanner, bytes.data() + at, length, OnUnit, &timed);
    AfterRead(timed);
    std::uint32_t roll = next() % 8;
    if (roll == 0) ReleaseHeld(timed);
    if (roll == 1) FlushInput(timed.scanner, OnUnit, &timed);
    at += length;
  }
  FlushInput(timed.scanner, OnUnit, &timed);
  CHECK(timed.passed == bytes);
}

// The decoder: everything consumed, nothing awaited once the time is up,
// and a decision made without waiting stays the same whatever follows.
void CheckDecoder(std::string_view bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DecodedKey timedOut = DecodeKey(rest, kEscapeTimeoutMs);
    CHECK(timedOut.status != DecodeStatus::kIncomplete);
    CHECK(timedOut.consumed > 0 && timedOut.consumed <= rest.size());
    DecodedKey now = DecodeKey(rest, 0);
    CHECK(now.consumed <= rest.size());
    if (now.status == DecodeStatus::kIncomplete) {
      CHECK(now.consumed == 0);
    } else {
      CHECK(now.consumed > 0);
      for (std::size_t more = now.consumed; more < rest.size() && more < now.consumed + 8; ++more) {
        DecodedKey shorter = DecodeKey(rest.substr(0, more), 0);
        if (shorter.status == DecodeStatus::kIncomplete) continue;
        CHECK(shorter.status == now.status && shorter.consumed == now.consumed);
        CHECK(shorter.key.character == now.key.character && shorter.key.scanCode == now.key.scanCode &&
              shorter.key.shiftState == now.key.shiftState);
      }
    }
    rest.remove_prefix(timedOut.consumed);
  }
  DecodeKeys(bytes);
}

// Every form a hot key is armed with is one whole unit for the scanner;
// else the relay could never see it.
bool FormsAreUnits() {
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    HotKeyForms forms = HotKeyBytes(static_cast<std::uint16_t>(value));
    for (int i = 0; i < forms.count; ++i) {
      const std::string& form = forms.forms[i];
      std::vector<std::string> units;
      InputScanner scanner;
      ScanInput(
          scanner, form.data(), form.size(),
          [](void* context, std::string_view unit, std::string_view, bool complete) {
            static_cast<std::vector<std::string>*>(context)->push_back(complete ? std::string(unit) : "");
          },
          &units);
      CHECK(units.size() == 1 && units[0] == form && !HasOpenUnit(scanner));
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool formsChecked = FormsAreUnits();
  (void)formsChecked;
  if (size < 2) return 0;
  std::uint16_t choice = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  CheckScanner(choice, bytes, Armed()[choice % Armed().size()]);
  CheckDecoder(bytes);
  return 0;
}
