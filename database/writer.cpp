/*
 * Builds entries and writes them, IndexRecords and SortOrder records into the database's three
 * files at positions counted from 1, checking each write. AppendEntry grows the EntryFile and
 * returns the DataPosition that an IndexRecord can then point at. WriteLinks, WriteEntryLength and
 * WriteDeletedMark change an entry that is already written, locating it through its IndexRecord.
 * InsertSortRecord shifts the SortOrder file's tail up one record, block by block, before storing
 * the new number.
 */
#include "database/writer.h"

#include <algorithm>

#include "database/bytes.h"

// Each link is narrowed to 16 bits, so a 5-byte word with 3 links gives an 11-byte entry.
std::vector<std::uint8_t> EncodeEntry(std::string_view word, std::span<const WordNumber> links) {
  std::vector<std::uint8_t> entry(word.begin(), word.end());
  for (WordNumber link : links) {
    std::uint8_t bytes[2];
    PutI16(bytes, static_cast<std::int16_t>(link));
    entry.insert(entry.end(), bytes, bytes + 2);
  }
  return entry;
}

bool AppendEntry(Database& database, std::span<const std::uint8_t> entry, std::uint32_t& dataPosition) {
  std::uint64_t length = FileLength(database.entryFile);
  // Positions count from 1, so a 100-byte file takes a 10-byte entry at 101 and grows to 110
  // bytes. The size check refuses before anything is written.
  if (length + entry.size() > kMaxEntryFileSize) return false;
  dataPosition = static_cast<std::uint32_t>(length + 1);
  return WriteAt(database.entryFile, dataPosition, entry.data(), entry.size());
}

bool WriteIndexRecord(Database& database, WordNumber wordNumber, const IndexRecord& record) {
  std::uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  return WriteAt(database.wordIndex, IndexRecordPosition(wordNumber), bytes, sizeof bytes);
}

bool WriteSortRecord(Database& database, SortPosition position, WordNumber wordNumber) {
  const WordNumber record[] = {wordNumber};
  return WriteSortRecords(database, position, record);
}

bool WriteSortRecords(Database& database, SortPosition first, std::span<const WordNumber> wordNumbers) {
  std::vector<std::uint8_t> bytes(wordNumbers.size() * kSortRecordSize);
  for (std::size_t i = 0; i < wordNumbers.size(); ++i)
    PutI16(bytes.data() + i * kSortRecordSize, static_cast<std::int16_t>(wordNumbers[i]));
  return WriteAt(database.sortOrder, SortRecordPosition(first), bytes.data(), bytes.size());
}

bool InsertSortRecord(Database& database, int& sortCount, SortPosition position, WordNumber wordNumber) {
  if (position < 0 || position > sortCount) return false;
  std::vector<std::uint8_t> buffer(kSortMoveBlock * kSortRecordSize);
  // Blocks from the end towards `position`: each lands on records already read.
  for (SortPosition last = sortCount; last > position;) {
    // With sortCount 5 and position 2, one block of 3 moves records 3..5 to 4..6.
    int count = std::min(last - position, kSortMoveBlock);
    SortPosition first = last - count + 1;
    std::size_t bytes = static_cast<std::size_t>(count) * kSortRecordSize;
    if (ReadAt(database.sortOrder, SortRecordPosition(first), buffer.data(), bytes) != bytes) return false;
    if (!WriteAt(database.sortOrder, SortRecordPosition(first + 1), buffer.data(), bytes)) return false;
    last = first - 1;
  }
  // The new number lands on the slot just vacated, record 3 in that example. sortCount grows only
  // after this last write, so any failure leaves the caller's count unchanged.
  if (!WriteSortRecord(database, position + 1, wordNumber)) return false;
  sortCount += 1;
  return true;
}

bool WriteLinks(Database& database, const IndexRecord& entry, std::span<const WordNumber> links) {
  std::vector<std::uint8_t> bytes = EncodeEntry({}, links);
  // The links start right after the word's bytes; the EntryLength in the index is not touched
  // here.
  return WriteAt(database.entryFile, entry.dataPosition + entry.wordLength, bytes.data(), bytes.size());
}

bool WriteEntryLength(Database& database, WordNumber wordNumber, std::uint8_t entryLength) {
  return WriteAt(database.wordIndex, EntryLengthPosition(wordNumber), &entryLength, 1);
}

bool WriteDeletedMark(Database& database, const IndexRecord& entry) {
  // A word of length 0 has no last byte to mark.
  if (entry.wordLength == 0) return false;
  return WriteAt(database.entryFile, entry.dataPosition + entry.wordLength - 1, &kDeletedMark, 1);
}

std::string ReservedWord(int index) {
  // Index 3 and every higher index fall to the default, the longest of the four texts.
  switch (index) {
    case 0: return std::string(1, '\0');
    case 1: return std::string(2, '\0');
    case 2: return std::string(254, '\xFF');
    default: return std::string(255, '\xFF');
  }
}
