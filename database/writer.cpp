#include "database/writer.h"

#include "database/bytes.h"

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
  std::uint8_t bytes[kSortRecordSize];
  PutI16(bytes, static_cast<std::int16_t>(wordNumber));
  return WriteAt(database.sortOrder, SortRecordPosition(position), bytes, sizeof bytes);
}

std::string ReservedWord(int index) {
  switch (index) {
    case 0: return std::string(1, '\0');
    case 1: return std::string(2, '\0');
    case 2: return std::string(254, '\xFF');
    default: return std::string(255, '\xFF');
  }
}
