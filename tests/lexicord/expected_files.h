// The database files a change should leave, built from the files before it
// by the edits the change makes, written out by hand: appended entries,
// IndexRecords, SortOrder insertions, links rewritten in place, the
// DeletedMark and ChangeLog lines. Tests compare the result byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lexicord/editor_session.h"

struct ExpectedFiles {
  DatabaseFiles files;

  explicit ExpectedFiles(const TempDir& dir) : files(ReadDatabaseFiles(dir)) {}

  // The WordNumber of a stored word (searched in the SortOrder as it now is).
  WordNumber Number(std::string_view word) const;
  IndexRecord Index(WordNumber word) const;
  std::vector<WordNumber> Links(WordNumber word) const;
  int SortCount() const { return static_cast<int>(files.sortOrder.size() / 2); }
  SortPosition PositionOf(WordNumber word) const;

  // An entry appended to the EntryFile; gives its DataPosition.
  std::uint32_t Append(std::string_view text, const std::vector<WordNumber>& links);
  void SetIndex(WordNumber word, std::uint32_t dataPosition, int wordLength, int entryLength);
  // `links` written over the entry's first slots, and an EntryLength byte
  // that counts the first `listed` of them.
  void RewriteInPlace(WordNumber word, const std::vector<WordNumber>& links, int listed);
  void MarkDeleted(WordNumber word);
  void InsertSortRecord(SortPosition after, WordNumber word);
  void Log(std::string_view line);
};
