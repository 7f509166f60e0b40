// The records of the three database files and of the configuration file.
// The files have no header or signature: every record is found by
// arithmetic on a 1-based number, and the *Offset functions below are the
// only place where a 1-based number becomes a 0-based file offset.
//
// SortOrder file (.SRT): SortCount records of 2 bytes, in alphabetical
// order of the words they name.
//   OFFSET  SIZE  FIELD
//      0      2   WordNumber   signed, little-endian
//
// WordIndex file (.NDX): one IndexRecord per WordNumber.
//   OFFSET  SIZE  FIELD
//      0      3   DataPosition  1-based byte of the entry in .DAT, unsigned
//      3      1   WordLength    bytes of the word's text, 1..255
//      4      1   EntryLength   WordLength + 2 * link slots, at most 255
//
// EntryFile (.DAT): entries reached only through their IndexRecord.
//   OFFSET            SIZE        FIELD
//      0              WordLength  the word, upper case, unpadded
//      WordLength+2k  2           SynonymLink k: a WordNumber, 0 = empty slot
// A word whose last byte is "-" is deleted.
//
// Configuration file (.CFG): the first 49 bytes; numbers signed 16-bit.
//   OFFSET  SIZE  FIELD
//      0      4   TitleColors     foreground, background
//      4      4   WindowColors
//      8      4   KeyHelpColors
//     12      4   StatusColors
//     16      4   MonoColors      always replaced by 7 on 0 after reading
//     20      2   HotKey          low byte scan code, high byte shift bits
//     22      2   reserved
//     24     25   HotKeyText      blank-padded
#pragma once

#include <array>
#include <cstdint>

using SortPosition = int;  // 16-bit signed in the files; computed in 32 bits
using WordNumber = int;    // 16-bit signed in the files

inline constexpr std::uint32_t kSortRecordSize = 2;
inline constexpr std::uint32_t kIndexRecordSize = 3 + 1 + 1;
inline constexpr std::uint32_t kConfigSize = 5 * 4 + 2 + 2 + 25;
inline constexpr int kHotKeyTextLength = 25;

inline constexpr int kMaxSortCount = 32766;
inline constexpr int kReservedRecords = 4;
inline constexpr int kMaxWords = kMaxSortCount - kReservedRecords;  // 32,762 a database can name
inline constexpr std::uint32_t kMaxEntryFileSize = 16777215;       // DataPosition is 24 bits
inline constexpr int kMaxEntryLength = 255;
inline constexpr int kMaxLinks = 127;        // (255 - 1) / 2
inline constexpr int kSlotTextLength = 27;   // list slots show this much of a word
inline constexpr std::uint8_t kDeletedMark = '-';

// 1-based file positions of the records (a position is an offset + 1).
constexpr std::uint32_t SortRecordPosition(SortPosition p) { return kSortRecordSize * (p - 1) + 1; }
constexpr std::uint32_t IndexRecordPosition(WordNumber n) { return kIndexRecordSize * (n - 1) + 1; }
constexpr std::uint32_t EntryLengthPosition(WordNumber n) { return kIndexRecordSize * n; }

struct IndexRecord {
  std::uint32_t dataPosition = 0;
  std::uint8_t wordLength = 0;
  std::uint8_t entryLength = 0;
  friend bool operator==(const IndexRecord&, const IndexRecord&) = default;
};

IndexRecord DecodeIndexRecord(const std::uint8_t* bytes);
void EncodeIndexRecord(const IndexRecord& record, std::uint8_t* bytes);

struct ColorPair {
  std::int16_t foreground = 0;
  std::int16_t background = 0;
};

struct ConfigRecord {
  ColorPair titleColors, windowColors, keyHelpColors, statusColors, monoColors;
  std::int16_t hotKey = 0;
  std::int16_t reserved = 0;
  std::array<std::uint8_t, kHotKeyTextLength> hotKeyText;
  ConfigRecord() { hotKeyText.fill(' '); }
};

void EncodeConfig(const ConfigRecord& config, std::uint8_t* bytes);  // kConfigSize bytes
ConfigRecord DecodeConfig(const std::uint8_t* bytes);                // kConfigSize bytes
