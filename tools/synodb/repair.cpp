// Mends what an editor killed in the middle of a change can leave behind:
// a SortOrder file with a record twice, a record half moved, a new word's
// record missing, or the WordIndex one record ahead of the SortOrder file.
// The SortOrder file is rebuilt from the WordIndex and the entries; the
// entries themselves are never touched.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "database/bytes.h"
#include "database/update.h"
#include "database/writer.h"
#include "screen/code_page.h"
#include "tools/synodb/image.h"
#include "tools/synodb/synodb.h"

namespace {

std::string Count(int n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

bool SoundEntry(const DatabaseImage& image, WordNumber w) {
  auto record = IndexRecordOf(image, w);
  return record && EntryOf(image, w) && (record->entryLength - record->wordLength) % 2 == 0;
}

std::string_view TextOf(const DatabaseImage& image, WordNumber w) {
  return WordOf(*EntryOf(image, w), *IndexRecordOf(image, w));
}

std::string Named(const DatabaseImage& image, WordNumber w) {
  std::string_view text = TextOf(image, w);
  for (int i = 0; i < kReservedRecords; ++i)
    if (text == ReservedWord(i)) return "word " + std::to_string(w) + " (reserved)";
  return "word " + std::to_string(w) + " \"" + Cp437ToUtf8(text) + "\"";
}

// The new order: the reserved records at both ends, every other word in
// between by its text. A deleted word's text no longer tells its place, so
// it keeps following the live word it followed before.
std::vector<WordNumber> RebuiltOrder(const DatabaseImage& image, int words, const std::vector<WordNumber>& kept,
                                     const WordNumber (&reserved)[kReservedRecords]) {
  struct Item {
    WordNumber word;
    std::string_view key;
  };
  std::vector<Item> items;
  std::vector<bool> listed(static_cast<std::size_t>(words) + 1, false);
  std::string_view lastLive;
  for (WordNumber w : kept) {
    std::string_view text = TextOf(image, w);
    if (IsLive(text)) lastLive = text;
    items.push_back({w, IsLive(text) ? text : lastLive});
    listed[static_cast<std::size_t>(w)] = true;
  }
  for (WordNumber w = 1; w <= words; ++w)
    if (!listed[static_cast<std::size_t>(w)]) items.push_back({w, TextOf(image, w)});
  std::erase_if(items, [&](const Item& item) { return std::find(reserved, reserved + 4, item.word) != reserved + 4; });
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  std::vector<WordNumber> order = {reserved[0], reserved[1]};
  for (const Item& item : items) order.push_back(item.word);
  order.push_back(reserved[2]);
  order.push_back(reserved[3]);
  return order;
}

bool Truncate(DbFile& file, std::uint64_t length) {
  return FileLength(file) == length || SetFileLength(file, length);
}

}  // namespace

bool RepairDatabase(const std::string& directory, std::vector<std::string>& report) {
  auto say = [&](std::string line) { report.push_back(std::move(line)); };
  Database database;
  OpenDatabase(database, directory);
  const struct {
    const char* extension;
    const DbFile& file;
  } files[] = {{".DAT", database.entryFile}, {".NDX", database.wordIndex}, {".SRT", database.sortOrder}};
  for (const auto& [extension, file] : files) {
    if (!IsOpen(file) || file.readOnly) {
      say("cannot " + std::string(IsOpen(file) ? "write " : "open ") + DatabaseFileName(directory, extension) + ": " +
          FileErrorText(file.lastError));
      return false;
    }
  }
  // Held until the files close: no editor may change them meanwhile.
  if (!LockDatabase(database)) {
    say("an editor has the database in " + directory + " open; end it first");
    return false;
  }
  DatabaseImage image;
  std::string error;
  if (!ReadImage(directory, image, error)) {
    say(error);
    return false;
  }
  const int oldCount = image.sortCount;
  // A word's IndexRecord is written before its SortOrder record, so the
  // WordIndex tells how many words there are. Records past the SortOrder
  // file's end that point at no whole entry were cut off mid-write.
  int words = static_cast<int>(image.wordIndex.size() / kIndexRecordSize);
  const int indexRecords = words;
  while (words > oldCount && !SoundEntry(image, words)) --words;
  if (words > kMaxSortCount) {
    say("the WordIndex holds " + std::to_string(words) + " words, more than " + std::to_string(kMaxSortCount));
    return false;
  }
  for (WordNumber w = 1; w <= words; ++w)
    if (!SoundEntry(image, w)) {
      say("word " + std::to_string(w) + ": its IndexRecord points at no whole entry; repair mends only the "
          "SortOrder file");
      return false;
    }
  WordNumber reserved[kReservedRecords] = {};
  for (int i = 0; i < kReservedRecords; ++i) {
    std::string text = ReservedWord(i);
    for (WordNumber w = 1; w <= words && reserved[i] == 0; ++w)
      if (TextOf(image, w) == text) reserved[i] = w;
    if (reserved[i] == 0) {
      say("no word holds the text of reserved record " + std::to_string(i + 1) + "; it cannot be rebuilt");
      return false;
    }
  }

  // The records worth keeping, in their present order: each word once.
  std::vector<WordNumber> kept;
  std::vector<bool> seen(static_cast<std::size_t>(words) + 1, false);
  for (SortPosition p = 1; p <= oldCount; ++p) {
    WordNumber w = GetI16(image.sortOrder.data() + SortRecordPosition(p) - 1);
    if (w < 1 || w > words) {
      say("removed the record at SortPosition " + std::to_string(p) + ", which named no word (" + std::to_string(w) +
          ")");
    } else if (seen[static_cast<std::size_t>(w)]) {
      say("removed a second record of " + Named(image, w) + " at SortPosition " + std::to_string(p));
    } else {
      seen[static_cast<std::size_t>(w)] = true;
      kept.push_back(w);
    }
  }
  std::vector<WordNumber> order = RebuiltOrder(image, words, kept, reserved);

  // Only the records from the first changed one on are written, in one go.
  int rewritten = 0;
  SortPosition firstChanged = 0;
  for (SortPosition p = 1; p <= words; ++p) {
    WordNumber w = order[static_cast<std::size_t>(p - 1)];
    if (!seen[static_cast<std::size_t>(w)])
      say("placed " + Named(image, w) + " at SortPosition " + std::to_string(p));
    if (p <= oldCount && GetI16(image.sortOrder.data() + SortRecordPosition(p) - 1) == w) continue;
    ++rewritten;
    if (firstChanged == 0) firstChanged = p;
  }
  if (firstChanged != 0 &&
      !WriteSortRecords(database, firstChanged, std::span(order).subspan(static_cast<std::size_t>(firstChanged - 1)))) {
    say("cannot write the SortOrder file: " + std::string(std::strerror(database.sortOrder.lastError)));
    return false;
  }
  const std::uint64_t sortBytes = static_cast<std::uint64_t>(words) * kSortRecordSize;
  const std::uint64_t indexBytes = static_cast<std::uint64_t>(words) * kIndexRecordSize;
  const bool sortLength = image.sortOrder.size() != sortBytes, indexLength = image.wordIndex.size() != indexBytes;
  if (!Truncate(database.sortOrder, sortBytes) || !Truncate(database.wordIndex, indexBytes)) {
    say("cannot set the length of the SortOrder or WordIndex file: " + std::string(std::strerror(errno)));
    return false;
  }
  if (indexLength)
    say("cut the WordIndex from " + std::to_string(image.wordIndex.size()) + " to " + std::to_string(indexBytes) +
        " bytes: " + (indexRecords > words ? "its last records point at no whole entry" : "a record cut short"));
  if (rewritten > 0 || sortLength)
    say("SortOrder file: SortCount " + std::to_string(oldCount) + " -> " + std::to_string(words) + ", " +
        Count(rewritten, "record") + " rewritten");
  if (report.empty()) say("nothing to repair");
  return true;
}
