// Any bytes from a terminal that speaks the progressive keyboard protocol,
// cut into units as the relay cuts them: reading a key event and writing it
// again for a legacy program or for a program's own flags must not crash,
// hang or read outside a buffer; what is written for the relay's own flags
// reads back as the same key; legacy bytes stay short, and nothing for a
// release or a modifier alone. The same bytes as the terminal's answer to
// the probe (read whole or in pieces, the same answer and typeahead), as a
// program's output (its requests answered from stacks that stay in
// bounds), and as the hot key's events (the held set stays in its bits).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resident/input_scanner.h"
#include "resident/kitty_bridge.h"
#include "resident/kitty_hot_key.h"
#include "resident/kitty_keys.h"

namespace {

[[noreturn]] void Fail(const char* condition, int line) {
  std::fprintf(stderr, "%s:%d: %s\n", __FILE__, line, condition);
  std::abort();
}
#define CHECK(condition) ((condition) ? void() : Fail(#condition, __LINE__))

void CheckUnit(std::string_view unit) {
  KittyKey key;
  if (!ParseKittyKey(unit, key)) return;
  CHECK(key.code != 0 && key.modifiers >= 0 && key.modifiers <= 255);
  CHECK(key.text.size() <= 4 * kKittyMaxText);
  for (int bits = 0; bits < 16; ++bits) {
    LegacyKeyModes modes{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, bits >> 3 ? 2 : 0};
    std::string legacy;
    EncodeLegacyKey(key, modes, legacy);
    CHECK(legacy.size() <= 4 * kKittyMaxText + 16);
    if (key.event == KittyEvent::kRelease || IsKittyModifierKey(key.code)) CHECK(legacy.empty());
  }
  for (int flags = 0; flags < 32; ++flags) {
    std::string out;
    EncodeKittyKey(key, flags, LegacyKeyModes{}, out);
  }
  std::string again;
  EncodeKittyKey(key, 31, LegacyKeyModes{}, again);
  KittyKey back;
  CHECK(ParseKittyKey(again, back));
  CHECK(back.code == key.code && back.modifiers == key.modifiers && back.event == key.event);
  if (again.back() == 'u') CHECK(back.text == key.text && back.shifted == key.shifted && back.base == key.base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUnit(bytes);  // the whole input as one unit, too
  std::vector<std::string> units;
  InputScanner scanner;
  ScanInput(
      scanner, bytes.data(), bytes.size(),
      [](void* context, std::string_view unit, std::string_view, bool complete) {
        if (complete) static_cast<std::vector<std::string>*>(context)->emplace_back(unit);
      },
      &units);
  HeldModifiers held;
  for (const std::string& unit : units) {
    CheckUnit(unit);
    KittyKey key;
    if (ParseKittyKey(unit, key)) TrackKeyEvent(held, key, 0x042A);
    CHECK(held.keys < (1u << 12));
  }

  KittyProbe whole, pieces;
  FeedKittyProbe(whole, bytes);
  EndKittyProbe(whole);
  for (std::size_t at = 0; at < bytes.size(); at += 3) FeedKittyProbe(pieces, bytes.substr(at, 3));
  EndKittyProbe(pieces);
  CHECK(whole.replied == pieces.replied && whole.flags == pieces.flags && whole.typeahead == pieces.typeahead);
  CHECK(whole.flags >= 0 && whole.flags <= 31 && whole.typeahead.size() <= bytes.size());

  KittyBridge bridge;
  std::string out, replies;
  FilterKittyOutput(bridge, bytes, out, replies);
  for (const KittyStack& stack : bridge.screens) {
    CHECK(stack.depth >= 1 && stack.depth <= kKittyStackDepth);
    for (int i = 0; i < stack.depth; ++i) CHECK(stack.flags[i] >= 0 && stack.flags[i] <= 31);
  }
  CHECK(out.size() <= bytes.size() * 5 + 16);  // a set after each switch at most
  return 0;
}
