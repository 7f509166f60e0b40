// The read side of the database: bisecting the SortOrder file, loading an
// entry and its synonyms, paging and back track. Nothing is cached; every
// probe reads the files again, so a change by the editor is seen at once.
//
// Every scan stays within 1..SortCount, and a record that cannot be read
// whole counts as missing, like a deleted word: no database, however
// damaged, can make a lookup hang or show stale bytes.
#include <algorithm>
#include <cstring>

#include "database/bytes.h"
#include "database/database.h"

namespace {

// The smallest SortCount that leaves one word between the reserved records.
constexpr int kMinSortCount = kReservedRecords + 1;

bool ReadSortRecord(Database& database, int sortCount, SortPosition position, WordNumber& wordNumber) {
  std::uint8_t bytes[kSortRecordSize];
  if (ReadAt(database.sortOrder, SortRecordPosition(position), bytes, sizeof bytes) != sizeof bytes) return false;
  wordNumber = GetI16(bytes);
  return wordNumber >= 1 && wordNumber <= sortCount;
}

bool IsDeleted(const std::uint8_t* text, int wordLength) {
  return wordLength > 0 && text[wordLength - 1] == kDeletedMark;
}

// The live word at a SortPosition: its WordNumber, IndexRecord and the
// first `count(record)` bytes of its entry. False when it is deleted or
// any of its records cannot be read whole.
template <typename Count>
bool ReadLiveWord(Database& database, int sortCount, SortPosition position, WordNumber& wordNumber,
                  IndexRecord& record, std::uint8_t* bytes, Count count) {
  if (!ReadSortRecord(database, sortCount, position, wordNumber)) return false;
  if (!ReadIndexRecord(database, wordNumber, record)) return false;
  std::size_t length = count(record);
  if (length > 0 && ReadAt(database.entryFile, record.dataPosition, bytes, length) != length) return false;
  return !IsDeleted(bytes, record.wordLength);
}

std::size_t WordBytes(const IndexRecord& record) { return record.wordLength; }
std::size_t EntryBytes(const IndexRecord& record) {
  return std::max(record.wordLength, record.entryLength);
}

void StoreSlot(const LookupState& state, SynonymSlot& slot, const std::uint8_t* text, int length,
               WordNumber wordNumber) {
  slot.text.fill(' ');
  int shown = std::min(length, kSlotTextLength);
  std::memcpy(slot.text.data(), text, static_cast<std::size_t>(shown));
  if (state.program == Program::Synorama)
    for (int i = 0; i < shown; ++i)
      if (slot.text[i] >= 'A' && slot.text[i] <= 'Z') slot.text[i] = static_cast<std::uint8_t>(slot.text[i] + 32);
  slot.wordNumber = state.program == Program::Lexicord ? wordNumber : 0;
}

void SetNoWord(LookupState& state) {
  state.hasWord = false;
  state.loaded = IndexRecord{};
  state.entry.fill(0);
  state.list[0] = SynonymSlot{};
  state.synonymCount = 0;
}

// The live word nearest `mid` inside [low, high], looking first in the
// program's own direction, then the other way. 0 when the range holds none.
SortPosition NearestLive(Database& database, const LookupState& state, SortPosition mid, SortPosition low,
                         SortPosition high, int direction, std::uint8_t* text, IndexRecord& record) {
  WordNumber wordNumber = 0;
  for (int pass = 0; pass < 2; ++pass) {
    int step = pass == 0 ? direction : -direction;
    for (SortPosition p = pass == 0 ? mid : mid + step; p >= low && p <= high; p += step)
      if (ReadLiveWord(database, state.sortCount, p, wordNumber, record, text, WordBytes)) return p;
  }
  return 0;
}

int CompareText(const std::uint8_t* text, int length, std::string_view searchWord) {
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)).compare(searchWord);
}

}  // namespace

int Capacity(const LookupState& state) {
  return state.program == Program::Synorama ? kSynoramaCapacity : kLexicordCapacity;
}

bool ReadIndexRecord(Database& database, WordNumber wordNumber, IndexRecord& record) {
  if (wordNumber < 1) return false;
  std::uint8_t bytes[kIndexRecordSize];
  if (ReadAt(database.wordIndex, IndexRecordPosition(wordNumber), bytes, sizeof bytes) != sizeof bytes) return false;
  record = DecodeIndexRecord(bytes);
  return true;
}

// A bisection that never compares a deleted word: each round probes the
// live word nearest the midpoint inside the bounds, so the range always
// shrinks, and it runs until the range is empty rather than a fixed number
// of rounds. An absent word ends on the greatest live word below it.
void FindWord(Database& database, LookupState& state, std::string_view searchWord) {
  state.found = false;
  if (state.program == Program::Lexicord) state.skipDirection = -1;
  if (state.sortCount < kMinSortCount) {
    SetNoWord(state);
    return;
  }
  int direction = state.program == Program::Synorama ? +1 : -1;
  SortPosition low = 3, high = state.sortCount - 2;
  SortPosition below = 2;  // the greatest live word known to sort below the search word
  std::uint8_t text[kMaxEntryLength + 1];
  IndexRecord record;
  while (low <= high) {
    SortPosition mid = (low + high) / 2;
    SortPosition probe = NearestLive(database, state, mid, low, high, direction, text, record);
    if (probe == 0) break;
    int order = CompareText(text, record.wordLength, searchWord);
    if (order == 0) {
      state.found = true;
      below = probe;
      break;
    }
    if (order < 0) {
      below = probe;
      low = probe + 1;
    } else {
      high = probe - 1;
    }
  }
  state.currentPosition = below;
  LoadEntry(database, state);
}

// Steps over deleted words in SkipDirection (+1 while it is still 0); when
// that runs off the file it looks the other way, and when no live word is
// left at all the list shows no word.
void LoadEntry(Database& database, LookupState& state) {
  if (state.sortCount < kMinSortCount || state.currentPosition < 1 || state.currentPosition > state.sortCount) {
    SetNoWord(state);
    return;
  }
  int direction = state.skipDirection < 0 ? -1 : +1;
  WordNumber wordNumber = 0;
  IndexRecord record;
  std::array<std::uint8_t, kMaxEntryLength + 1> bytes{};
  for (int pass = 0; pass < 2; ++pass) {
    int step = pass == 0 ? direction : -direction;
    SortPosition start = pass == 0 ? state.currentPosition : state.currentPosition + step;
    for (SortPosition p = start; p >= 1 && p <= state.sortCount; p += step) {
      if (!ReadLiveWord(database, state.sortCount, p, wordNumber, record, bytes.data(), EntryBytes)) continue;
      state.currentPosition = p;
      state.hasWord = true;
      state.loaded = record;
      state.entry = bytes;
      StoreSlot(state, state.list[0], bytes.data(), record.wordLength, wordNumber);
      return;
    }
  }
  SetNoWord(state);
}

void LoadSynonyms(Database& database, LookupState& state) {
  state.synonymCount = 0;
  if (!state.hasWord) return;
  const int wordLength = state.loaded.wordLength;
  const int entryLength = state.loaded.entryLength;
  std::uint8_t text[kMaxEntryLength + 1];
  for (int offset = wordLength; offset + 2 <= entryLength; offset += 2) {
    WordNumber link = GetI16(state.entry.data() + offset);
    // 0 is an empty slot; a number outside the file names no word.
    if (link < 1 || link > state.sortCount) continue;
    IndexRecord record;
    if (!ReadIndexRecord(database, link, record)) continue;
    if (record.wordLength > 0 &&
        ReadAt(database.entryFile, record.dataPosition, text, record.wordLength) != record.wordLength)
      continue;
    if (IsDeleted(text, record.wordLength)) continue;
    if (state.synonymCount == Capacity(state)) break;
    ++state.synonymCount;
    StoreSlot(state, state.list[state.synonymCount], text, record.wordLength, link);
  }
}

void PreviousWord(Database& database, LookupState& state) {
  state.backTrackPosition = state.currentPosition;
  state.currentPosition -= 1;
  if (state.currentPosition < 3) state.currentPosition = state.sortCount - 3;
  state.skipDirection = -1;
  LoadEntry(database, state);
  LoadSynonyms(database, state);
}

void NextWord(Database& database, LookupState& state) {
  state.backTrackPosition = state.currentPosition;
  state.currentPosition += 1;
  if (state.currentPosition >= state.sortCount - 2) state.currentPosition = 3;
  state.skipDirection = +1;
  LoadEntry(database, state);
  LoadSynonyms(database, state);
}

bool BackTrack(Database& database, LookupState& state) {
  if (state.backTrackPosition < 1 || state.backTrackPosition > state.sortCount) return false;
  std::swap(state.currentPosition, state.backTrackPosition);
  LoadEntry(database, state);
  LoadSynonyms(database, state);
  return true;
}

bool FoundTest(const LookupState& state, std::string_view searchWord) {
  std::string search = ToLower(TrimText(searchWord));
  return !search.empty() && search == ToLower(SlotText(state.list[0]));
}
