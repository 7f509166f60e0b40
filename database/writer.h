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
// A run of SortOrder records from `first` on, in one write.
bool WriteSortRecords(Database& database, SortPosition first, std::span<const WordNumber> wordNumbers);

// Records moved per block by InsertSortRecord: a 32,768-byte buffer.
inline constexpr int kSortMoveBlock = 16384;

// Puts `wordNumber` into the SortOrder file right after `position`
// (0..sortCount), moving the records behind it up one place. `sortCount`
// is the file's record count; it follows the insertion. The block ending
// at the last record moves first, so no record is overwritten before it
// has been read. False at the first failed read or write, with `sortCount`
// unchanged: the file may then hold one record twice, which repair mends.
bool InsertSortRecord(Database& database, int& sortCount, SortPosition position, WordNumber wordNumber);

// Changes made in place inside an entry that is already written. `entry`
// is the IndexRecord the entry was loaded through.
// The links from the entry's first slot on, 2 bytes each.
bool WriteLinks(Database& database, const IndexRecord& entry, std::span<const WordNumber> links);
// The EntryLength byte of a word's IndexRecord alone.
bool WriteEntryLength(Database& database, WordNumber wordNumber, std::uint8_t entryLength);
// The DeletedMark over the last byte of the entry's word.
bool WriteDeletedMark(Database& database, const IndexRecord& entry);

// The texts of the four reserved records, at SortPositions 1, 2,
// SortCount - 1 and SortCount: the first two sort below and the last two
// above every word that can be looked up or added.
std::string ReservedWord(int index);
