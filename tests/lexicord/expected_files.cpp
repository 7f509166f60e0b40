#include "lexicord/expected_files.h"

#include "database/bytes.h"

namespace {

std::string_view TextAt(const std::vector<std::uint8_t>& bytes, std::uint32_t position, int length) {
  return {reinterpret_cast<const char*>(bytes.data()) + position - 1, static_cast<std::size_t>(length)};
}

}  // namespace

IndexRecord ExpectedFiles::Index(WordNumber word) const {
  return DecodeIndexRecord(files.index.data() + IndexRecordPosition(word) - 1);
}

SortPosition ExpectedFiles::PositionOf(WordNumber word) const {
  for (SortPosition p = 1; p <= SortCount(); ++p)
    if (GetI16(files.sortOrder.data() + SortRecordPosition(p) - 1) == word) return p;
  return 0;
}

WordNumber ExpectedFiles::Number(std::string_view word) const {
  for (SortPosition p = 1; p <= SortCount(); ++p) {
    WordNumber n = GetI16(files.sortOrder.data() + SortRecordPosition(p) - 1);
    IndexRecord record = Index(n);
    if (TextAt(files.entries, record.dataPosition, record.wordLength) == word) return n;
  }
  return 0;
}

std::vector<WordNumber> ExpectedFiles::Links(WordNumber word) const {
  IndexRecord record = Index(word);
  std::vector<WordNumber> links;
  for (int offset = record.wordLength; offset + 2 <= record.entryLength; offset += 2)
    links.push_back(GetI16(files.entries.data() + record.dataPosition - 1 + offset));
  return links;
}

std::uint32_t ExpectedFiles::Append(std::string_view text, const std::vector<WordNumber>& links) {
  auto position = static_cast<std::uint32_t>(files.entries.size() + 1);
  files.entries.insert(files.entries.end(), text.begin(), text.end());
  for (WordNumber link : links) {
    std::uint8_t bytes[2];
    PutI16(bytes, static_cast<std::int16_t>(link));
    files.entries.insert(files.entries.end(), bytes, bytes + 2);
  }
  return position;
}

void ExpectedFiles::SetIndex(WordNumber word, std::uint32_t dataPosition, int wordLength, int entryLength) {
  std::size_t at = IndexRecordPosition(word) - 1;
  if (files.index.size() < at + kIndexRecordSize) files.index.resize(at + kIndexRecordSize);
  IndexRecord record{dataPosition, static_cast<std::uint8_t>(wordLength), static_cast<std::uint8_t>(entryLength)};
  EncodeIndexRecord(record, files.index.data() + at);
}

void ExpectedFiles::RewriteInPlace(WordNumber word, const std::vector<WordNumber>& links, int listed) {
  IndexRecord record = Index(word);
  for (std::size_t i = 0; i < links.size(); ++i)
    PutI16(files.entries.data() + record.dataPosition - 1 + record.wordLength + 2 * i,
           static_cast<std::int16_t>(links[i]));
  files.index[EntryLengthPosition(word) - 1] = static_cast<std::uint8_t>(record.wordLength + 2 * listed);
}

void ExpectedFiles::MarkDeleted(WordNumber word) {
  IndexRecord record = Index(word);
  files.entries[record.dataPosition + record.wordLength - 2] = '-';
}

void ExpectedFiles::InsertSortRecord(SortPosition after, WordNumber word) {
  std::uint8_t bytes[2];
  PutI16(bytes, static_cast<std::int16_t>(word));
  files.sortOrder.insert(files.sortOrder.begin() + 2 * after, bytes, bytes + 2);
}

void ExpectedFiles::Log(std::string_view line) {
  files.changeLog.insert(files.changeLog.end(), line.begin(), line.end());
  files.changeLog.push_back('\r');
  files.changeLog.push_back('\n');
}
