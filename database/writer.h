// The one place that knows how an entry, an IndexRecord and a SortOrder
// record are written. The database tool's build and the editor's updates
// both go through it. Every write is checked: false means the bytes are
// not (all) in the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "database/database.h"

// The bytes of an entry: the word, then each link as 2 bytes.
std::vector<std::uint8_t> EncodeEntry(std::string_view word, std::span<const WordNumber> links);

// Writes `entry` at EntryFile length + 1 and gives that position. False
// when the file would pass what a DataPosition can address, or the write
// failed.
bool AppendEntry(Database& database, std::span<const std::uint8_t> entry, std::uint32_t& dataPosition);
bool WriteIndexRecord(Database& database, WordNumber wordNumber, const IndexRecord& record);
bool WriteSortRecord(Database& database, SortPosition position, WordNumber wordNumber);

// The texts of the four reserved records, at SortPositions 1, 2,
// SortCount - 1 and SortCount: the first two sort below and the last two
// above every word that can be looked up or added.
std::string ReservedWord(int index);
