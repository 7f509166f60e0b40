/*
 * Loads the three database files whole and decodes records from them with bounds checks. ReadImage
 * fills a DatabaseImage and derives SortCount from the SortOrder length. The accessors take
 * 1-based SortPositions and WordNumbers and return nullopt rather than read past a buffer, so the
 * check, dump and repair passes can walk damaged files.
 */
#include "tools/synodb/image.h"

#include "database/bytes.h"
#include "database/database.h"

bool ReadImage(const std::string& directory, DatabaseImage& image, std::string& error) {
  // Past these lengths no record can be addressed; they bound what is read.
  const struct {
    const char* extension;
    std::vector<std::uint8_t>& bytes;
    std::uint64_t limit;
  } files[] = {
      {".DAT", image.entryFile, std::uint64_t{kMaxEntryFileSize} + kMaxEntryLength},
      {".NDX", image.wordIndex, std::uint64_t{kIndexRecordSize} * (kMaxSortCount + 2)},
      {".SRT", image.sortOrder, std::uint64_t{kSortRecordSize} * (kMaxSortCount + 2) + 1},
  };
  // Cleared first, so a failed read leaves SortCount at 0.
  image.sortCount = 0;
  for (const auto& file : files) {
    std::string path = DatabaseFileName(directory, file.extension);
    int failure = 0;
    // Each file is read only up to its limit; a longer file fails instead of loading.
    if (!ReadWholeFile(path, file.limit, file.bytes, failure)) {
      error = path + ": " + FileErrorText(failure);
      return false;
    }
  }
  // Rounded down: a partly written last record is not counted.
  image.sortCount = static_cast<int>(image.sortOrder.size() / kSortRecordSize);
  return true;
}

bool ReadImage(const std::string& directory, DatabaseImage& image) {
  std::string error;
  return ReadImage(directory, image, error);
}

std::optional<WordNumber> SortRecordAt(const DatabaseImage& image, SortPosition position) {
  if (position < 1 || position > image.sortCount) return std::nullopt;
  // SortRecordPosition is 1-based; the -1 turns it into an offset into the vector.
  WordNumber n = GetI16(image.sortOrder.data() + SortRecordPosition(position) - 1);
  // A WordNumber outside 1..SortCount is treated as naming no word.
  if (n < 1 || n > image.sortCount) return std::nullopt;
  return n;
}

std::optional<IndexRecord> IndexRecordOf(const DatabaseImage& image, WordNumber wordNumber) {
  if (wordNumber < 1) return std::nullopt;
  std::size_t offset = IndexRecordPosition(wordNumber) - 1;
  // The whole record must lie inside the WordIndex.
  if (offset + kIndexRecordSize > image.wordIndex.size()) return std::nullopt;
  return DecodeIndexRecord(image.wordIndex.data() + offset);
}

std::optional<std::string_view> EntryOf(const DatabaseImage& image, WordNumber wordNumber) {
  auto record = IndexRecordOf(image, wordNumber);
  if (!record || record->dataPosition < 1 || record->wordLength == 0 || record->entryLength < record->wordLength)
    return std::nullopt;
  std::size_t offset = record->dataPosition - 1;
  if (offset + record->entryLength > image.entryFile.size()) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(image.entryFile.data()) + offset, record->entryLength);
}

std::string_view WordOf(std::string_view entry, const IndexRecord& record) {
  return entry.substr(0, record.wordLength);
}

// An empty word or one ending in '-' counts as deleted.
bool IsLive(std::string_view word) { return !word.empty() && word.back() != '-'; }

std::vector<WordNumber> LinksOf(std::string_view entry, const IndexRecord& record) {
  std::vector<WordNumber> links;
  // Links are the 2-byte values after the word; e.g. WordLength 3 with EntryLength 8 gives links
  // at offsets 3 and 5, and the odd last byte is ignored.
  for (std::size_t offset = record.wordLength; offset + 2 <= entry.size(); offset += 2)
    links.push_back(GetI16(reinterpret_cast<const std::uint8_t*>(entry.data()) + offset));
  return links;
}
