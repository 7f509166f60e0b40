// A whole database read into memory, for the tool's passes over every
// record. The programs never do this; they read record by record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.h"

struct DatabaseImage {
  std::vector<std::uint8_t> entryFile, wordIndex, sortOrder;
  int sortCount = 0;
};

// False, with `error` naming the file and what is wrong with it, when a
// file is missing, is not a regular file, or is longer than one of the
// database's files can be.
bool ReadImage(const std::string& directory, DatabaseImage& image, std::string& error);
bool ReadImage(const std::string& directory, DatabaseImage& image);

// The WordNumber at a SortPosition, if it lies in 1..SortCount.
std::optional<WordNumber> SortRecordAt(const DatabaseImage& image, SortPosition position);
// The IndexRecord of a word, if the WordIndex holds it whole.
std::optional<IndexRecord> IndexRecordOf(const DatabaseImage& image, WordNumber wordNumber);
// The whole entry of a word, if its record and bytes are in the files and
// its lengths are sound.
std::optional<std::string_view> EntryOf(const DatabaseImage& image, WordNumber wordNumber);
std::string_view WordOf(std::string_view entry, const IndexRecord& record);
bool IsLive(std::string_view word);
std::vector<WordNumber> LinksOf(std::string_view entry, const IndexRecord& record);
