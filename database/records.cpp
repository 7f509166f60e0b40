/*
 * Converts IndexRecords and the configuration record between their file bytes and their structs.
 * Each Encode walks the same field order as its Decode, so a field moved in one must move in the
 * other.
 */
#include "database/records.h"

#include "database/bytes.h"

IndexRecord DecodeIndexRecord(const std::uint8_t* bytes) {
  return IndexRecord{GetU24(bytes), bytes[3], bytes[4]};
}

void EncodeIndexRecord(const IndexRecord& record, std::uint8_t* bytes) {
  PutU24(bytes, record.dataPosition);
  bytes[3] = record.wordLength;
  bytes[4] = record.entryLength;
}

void EncodeConfig(const ConfigRecord& config, std::uint8_t* bytes) {
  // Must list the pairs in the same order as DecodeConfig; swapping two would move colors between
  // parts of the screen on the next read.
  const ColorPair* pairs[] = {&config.titleColors, &config.windowColors, &config.keyHelpColors,
                              &config.statusColors, &config.monoColors};
  std::uint8_t* p = bytes;
  for (const ColorPair* pair : pairs) {
    PutI16(p, pair->foreground);
    PutI16(p + 2, pair->background);
    p += 4;
  }
  PutI16(p, config.hotKey);
  PutI16(p + 2, config.reserved);
  // Five pairs of 4 bytes plus the 4 bytes of hot key and reserved put p 24 bytes in, so the 25
  // text bytes end at 49, kConfigSize.
  p += 4;
  for (int i = 0; i < kHotKeyTextLength; ++i) p[i] = config.hotKeyText[i];
}

ConfigRecord DecodeConfig(const std::uint8_t* bytes) {
  ConfigRecord config;
  ColorPair* pairs[] = {&config.titleColors, &config.windowColors, &config.keyHelpColors, &config.statusColors,
                        &config.monoColors};
  const std::uint8_t* p = bytes;
  for (ColorPair* pair : pairs) {
    *pair = ColorPair{GetI16(p), GetI16(p + 2)};
    p += 4;
  }
  config.hotKey = GetI16(p);
  config.reserved = GetI16(p + 2);
  p += 4;
  for (int i = 0; i < kHotKeyTextLength; ++i) config.hotKeyText[i] = p[i];
  return config;
}
