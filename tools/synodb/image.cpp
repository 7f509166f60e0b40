#include "tools/synodb/image.h"

#include <fstream>
#include <iterator>

#include "database/bytes.h"
#include "database/database.h"

namespace {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

bool ReadImage(const std::string& directory, DatabaseImage& image) {
  bool ok = ReadWholeFile(DatabaseFileName(directory, ".DAT"), image.entryFile) &&
            ReadWholeFile(DatabaseFileName(directory, ".NDX"), image.wordIndex) &&
            ReadWholeFile(DatabaseFileName(directory, ".SRT"), image.sortOrder);
  image.sortCount = static_cast<int>(image.sortOrder.size() / kSortRecordSize);
  return ok;
}

std::optional<WordNumber> SortRecordAt(const DatabaseImage& image, SortPosition position) {
  if (position < 1 || position > image.sortCount) return std::nullopt;
  WordNumber n = GetI16(image.sortOrder.data() + SortRecordPosition(position) - 1);
  if (n < 1 || n > image.sortCount) return std::nullopt;
  return n;
}

std::optional<IndexRecord> IndexRecordOf(const DatabaseImage& image, WordNumber wordNumber) {
  if (wordNumber < 1) return std::nullopt;
  std::size_t offset = IndexRecordPosition(wordNumber) - 1;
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

bool IsLive(std::string_view word) { return !word.empty() && word.back() != '-'; }

std::vector<WordNumber> LinksOf(std::string_view entry, const IndexRecord& record) {
  std::vector<WordNumber> links;
  for (std::size_t offset = record.wordLength; offset + 2 <= entry.size(); offset += 2)
    links.push_back(GetI16(reinterpret_cast<const std::uint8_t*>(entry.data()) + offset));
  return links;
}
