/*
 * Checks a database read into memory against the rules the tools rely on, listing every broken
 * rule as a line of text instead of stopping at the first. The passes run in order: file lengths
 * against SortCount, the SortOrder file as a set of distinct WordNumbers, each IndexRecord with
 * the bounds of its entry and links, then the reserved records and the byte order of the live
 * words. Only a failure to read the files ends the check early.
 */
#include <map>

#include "screen/code_page.h"
#include "tools/synodb/image.h"
#include "tools/synodb/synodb.h"

namespace {

// Words are stored in code page 437 and shown in UTF-8, in quotes.
std::string Shown(std::string_view word) { return "\"" + Cp437ToUtf8(word) + "\""; }

}  // namespace

// A read failure comes back as a one-line list, so callers of this form cannot tell it from a
// single problem; main's repair path prints it like one.
std::vector<std::string> CheckDatabase(const std::string& directory) {
  std::vector<std::string> problems;
  std::string error;
  if (!CheckDatabase(directory, problems, error)) return {error};
  return problems;
}

bool CheckDatabase(const std::string& directory, std::vector<std::string>& problems, std::string& error) {
  problems.clear();
  DatabaseImage image;
  if (!ReadImage(directory, image, error)) return false;
  const int n = image.sortCount;
  auto say = [&](std::string line) { problems.push_back(std::move(line)); };

  // SortCount is the SortOrder length rounded down, so the leftover bytes of a half-written record
  // are ignored everywhere else and reported only here.
  if (image.sortOrder.size() % kSortRecordSize != 0)
    say("SortOrder file has an odd length (" + std::to_string(image.sortOrder.size()) + " bytes)");
  if (image.wordIndex.size() != kIndexRecordSize * static_cast<std::size_t>(n))
    say("WordIndex holds " + std::to_string(image.wordIndex.size()) + " bytes, SortCount " + std::to_string(n) +
        " needs " + std::to_string(kIndexRecordSize * n));
  if (n > kMaxSortCount) say("SortCount " + std::to_string(n) + " is above " + std::to_string(kMaxSortCount));
  // The reserved records take positions 1, 2, SortCount-1 and SortCount, so at least one more
  // record is needed for a word; a SortCount of 0 is not reported here.
  if (n > 0 && n < kReservedRecords + 1)
    say("SortCount " + std::to_string(n) + " leaves no room for a word between the reserved records");

  // Each WordNumber exactly once in the SortOrder file.
  std::map<WordNumber, SortPosition> seen;
  // seen maps each WordNumber to the first position that names it, so a duplicate is reported with
  // both positions, e.g. WordNumber 7 at positions 4 and 9.
  for (SortPosition p = 1; p <= n; ++p) {
    auto word = SortRecordAt(image, p);
    if (!word) {
      say("SortOrder record " + std::to_string(p) + " names no word of 1.." + std::to_string(n));
      continue;
    }
    auto [it, fresh] = seen.emplace(*word, p);
    if (!fresh)
      say("WordNumber " + std::to_string(*word) + " stands at SortPositions " + std::to_string(it->second) +
          " and " + std::to_string(p));
  }

  // Every IndexRecord and its entry.
  for (WordNumber w = 1; w <= n; ++w) {
    auto record = IndexRecordOf(image, w);
    if (!record) break;  // already reported as a short WordIndex
    std::string who = "word " + std::to_string(w);
    if (record->wordLength == 0) say(who + ": WordLength 0");
    if (record->entryLength < record->wordLength || (record->entryLength - record->wordLength) % 2 != 0)
      say(who + ": EntryLength " + std::to_string(record->entryLength) + " does not fit WordLength " +
          std::to_string(record->wordLength));
    // DataPosition is 1-based, so an entry at DataPosition d ends at byte d-1+EntryLength; e.g.
    // d=1 with length 6 needs a 6-byte EntryFile.
    if (record->dataPosition < 1 || record->dataPosition - 1 + record->entryLength > image.entryFile.size()) {
      say(who + ": entry at DataPosition " + std::to_string(record->dataPosition) + " runs past the EntryFile (" +
          std::to_string(image.entryFile.size()) + " bytes)");
      continue;
    }
    auto entry = EntryOf(image, w);
    // EntryOf still refuses WordLength 0 or EntryLength below WordLength, both of which were
    // reported above.
    if (!entry) continue;
    // A link of 0 is not reported.
    for (WordNumber link : LinksOf(*entry, *record))
      if (link != 0 && (link < 1 || link > n))
        say(who + " " + Shown(WordOf(*entry, *record)) + ": link " + std::to_string(link) + " outside 1.." +
            std::to_string(n));
  }

  // The reserved records live, and every live word in order.
  for (SortPosition p : {1, 2, n - 1, n}) {
    // With fewer records, n-1 and n would overlap positions 1 and 2 or fall below 1.
    if (n < kReservedRecords) break;
    auto word = SortRecordAt(image, p);
    auto entry = word ? EntryOf(image, *word) : std::nullopt;
    // IndexRecordOf cannot fail here, because EntryOf succeeded for the same word.
    if (entry && !IsLive(WordOf(*entry, *IndexRecordOf(image, *word))))
      say("reserved record at SortPosition " + std::to_string(p) + " is deleted");
  }
  std::string_view previous;
  SortPosition previousPosition = 0;
  // Deleted words are skipped; the live words, reserved ones included, must not decrease in byte
  // order.
  for (SortPosition p = 1; p <= n; ++p) {
    auto word = SortRecordAt(image, p);
    auto entry = word ? EntryOf(image, *word) : std::nullopt;
    if (!entry) continue;
    std::string_view text = WordOf(*entry, *IndexRecordOf(image, *word));
    if (!IsLive(text)) continue;
    // string_view compares bytes as unsigned values, the same order as the std::map the build
    // sorts with.
    if (previousPosition != 0 && text < previous)
      say("SortPositions " + std::to_string(previousPosition) + " and " + std::to_string(p) + " out of order: " +
          Shown(previous) + " before " + Shown(text));
    previous = text;
    previousPosition = p;
  }
  return true;
}
