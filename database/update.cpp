// The five changes of the editor. Each checks everything that could make
// it refuse before it writes anything, the log line included; then it logs,
// then it writes, stopping at the first failed write.
#include <algorithm>
#include <vector>

#include "database/update.h"
#include "database/writer.h"

namespace {

std::string HeadText(const LookupState& state) {
  return std::string(reinterpret_cast<const char*>(state.entry.data()), state.loaded.wordLength);
}

// The whole stored text of a listed synonym; the slot holds only 27 bytes.
std::string SynonymText(Database& database, const LookupState& state, int slot) {
  IndexRecord record;
  std::string text(kMaxEntryLength, '\0');
  if (ReadIndexRecord(database, state.list[slot].wordNumber, record) && record.wordLength > 0 &&
      ReadAt(database.entryFile, record.dataPosition, text.data(), record.wordLength) == record.wordLength) {
    text.resize(record.wordLength);
    return text;
  }
  return SlotText(state.list[slot]);
}

std::vector<WordNumber> ListedLinks(const LookupState& state) {
  std::vector<WordNumber> links;
  for (int i = 1; i <= state.synonymCount; ++i) links.push_back(state.list[i].wordNumber);
  return links;
}

// A word the files can hold between the reserved records: 1..255 bytes,
// above the two leading reserved words and below the two trailing ones.
bool StorableWord(std::string_view word) {
  return !word.empty() && word.size() <= kMaxEntryLength && word > ReservedWord(1) && word < ReservedWord(2);
}

bool FitsEntryFile(Database& database, std::uint64_t bytes) {
  return FileLength(database.entryFile) + bytes <= kMaxEntryFileSize;
}

// A live head word loaded by the editor's lookup, which keeps the WordNumbers.
bool EditableHead(const LookupState& state) {
  return state.program == Program::Lexicord && state.hasWord && state.loaded.wordLength > 0 &&
         state.entry[state.loaded.wordLength - 1] != kDeletedMark && !IsReservedPosition(state, state.currentPosition);
}

UpdateResult Logged(bool logged) { return logged ? UpdateResult::Done : UpdateResult::LogFailed; }

// After a failed write: SortCount and the shown word come from the files again.
UpdateResult Failed(Database& database, LookupState& state, std::string_view shownWord, int& selectedSynonym) {
  state.sortCount = ReadSortCount(database);
  FindWord(database, state, shownWord);
  LoadSynonyms(database, state);
  if (selectedSynonym > state.synonymCount) selectedSynonym = state.synonymCount > 0 ? state.synonymCount : 1;
  return UpdateResult::WriteFailed;
}

// Keeps BackTrackPosition on its word when a record is inserted below it.
void FollowInsertion(LookupState& state, SortPosition position) {
  if (position < state.backTrackPosition) ++state.backTrackPosition;
}

// A database with no SortOrder records gets the four reserved records,
// WordNumbers 1 to 4 at SortPositions 1 to 4.
bool WriteReservedRecords(Database& database, int& sortCount) {
  for (int i = 0; i < kReservedRecords; ++i) {
    std::string word = ReservedWord(i);
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(word.size())};
    if (!AppendEntry(database, EncodeEntry(word, {}), record.dataPosition) ||
        !WriteIndexRecord(database, i + 1, record))
      return false;
  }
  for (int i = 1; i <= kReservedRecords; ++i)
    if (!WriteSortRecord(database, i, i)) return false;
  sortCount = kReservedRecords;
  return true;
}

std::uint64_t ReservedBytes() {
  std::uint64_t bytes = 0;
  for (int i = 0; i < kReservedRecords; ++i) bytes += ReservedWord(i).size();
  return bytes;
}

// The head's links as they now stand in the list, written over its entry,
// and its EntryLength after them; memory follows the file.
UpdateResult RewriteLinks(Database& database, LookupState& state, const std::vector<WordNumber>& links,
                          int listed, int& selectedSynonym, bool logged) {
  const WordNumber head = state.list[0].wordNumber;
  const int wordLength = state.loaded.wordLength;
  const auto entryLength = static_cast<std::uint8_t>(wordLength + 2 * listed);
  if (!WriteLinks(database, state.loaded, links) || !WriteEntryLength(database, head, entryLength)) {
    state.sortCount = ReadSortCount(database);
    LoadEntry(database, state);
    LoadSynonyms(database, state);
    if (selectedSynonym > state.synonymCount) selectedSynonym = state.synonymCount > 0 ? state.synonymCount : 1;
    return UpdateResult::WriteFailed;
  }
  std::vector<std::uint8_t> bytes = EncodeEntry({}, links);
  std::copy(bytes.begin(), bytes.end(), state.entry.begin() + wordLength);
  state.loaded.entryLength = entryLength;
  return Logged(logged);
}

}  // namespace

bool IsReservedPosition(const LookupState& state, SortPosition position) {
  return position <= 2 || position >= state.sortCount - 1;
}

UpdateResult AddNewWord(Database& database, LookupState& state, std::string_view dataDirectory,
                        std::string_view word, int& selectedSynonym) {
  if (state.program != Program::Lexicord || !StorableWord(word)) return UpdateResult::NotAllowed;
  // No SortOrder records yet (a new database, or a first word cut off before
  // its reserved records were listed): start with the reserved records.
  const bool fresh =
      state.sortCount == 0 && FileLength(database.wordIndex) <= kReservedRecords * kIndexRecordSize;
  if (!fresh && state.sortCount < kReservedRecords) return UpdateResult::NotAllowed;

  // The search writes nothing, so it may come before the log line; a copy
  // keeps the shown word while the change may still be refused.
  LookupState probe = state;
  bool found = false;
  SortPosition position = 2;
  if (state.sortCount > kReservedRecords) {
    FindWord(database, probe, word);
    found = probe.found;
    position = probe.currentPosition;
  }
  if (!found) {
    if (state.sortCount >= kMaxSortCount) return UpdateResult::DatabaseFull;
    if (!FitsEntryFile(database, word.size() + (fresh ? ReservedBytes() : 0))) return UpdateResult::DatabaseFull;
  }

  const bool logged = WriteLogLine(dataDirectory, std::string(word) + " (*) [0]");
  const std::string shown = state.hasWord ? HeadText(state) : std::string(word);
  if (!found) {
    if (fresh && !WriteReservedRecords(database, state.sortCount)) return Failed(database, state, shown, selectedSynonym);
    const WordNumber n = state.sortCount + 1;
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(word.size())};
    if (!AppendEntry(database, EncodeEntry(word, {}), record.dataPosition) ||
        !WriteIndexRecord(database, n, record) || !InsertSortRecord(database, state.sortCount, position, n))
      return Failed(database, state, shown, selectedSynonym);
    FollowInsertion(state, position);
  }
  selectedSynonym = 1;
  FindWord(database, state, word);
  LoadSynonyms(database, state);
  selectedSynonym = state.synonymCount;
  return Logged(logged);
}

UpdateResult AddSynonym(Database& database, LookupState& state, std::string_view dataDirectory,
                        std::string_view word, int& selectedSynonym) {
  if (!EditableHead(state) || !StorableWord(word)) return UpdateResult::NotAllowed;
  const std::string head = HeadText(state);
  const WordNumber h = state.list[0].wordNumber;
  SortPosition headPosition = state.currentPosition;
  const int headWordLength = state.loaded.wordLength;
  const int headEntryLength = state.loaded.entryLength;
  std::vector<WordNumber> links = ListedLinks(state);
  const int newHeadLength = headWordLength + 2 * (state.synonymCount + 1);

  LookupState probe = state;
  FindWord(database, probe, word);
  const bool found = probe.found;
  const WordNumber s = found ? probe.list[0].wordNumber : state.sortCount + 1;
  const int synonymLength = found ? probe.loaded.entryLength + 2 : static_cast<int>(word.size()) + 2;
  if (newHeadLength > kMaxEntryLength || synonymLength > kMaxEntryLength) return UpdateResult::EntryFull;
  if (!found && state.sortCount >= kMaxSortCount) return UpdateResult::DatabaseFull;
  if (!FitsEntryFile(database, static_cast<std::uint64_t>(newHeadLength + synonymLength)))
    return UpdateResult::DatabaseFull;

  const bool logged = WriteLogLine(dataDirectory, std::string(TrimText(head)) + " (A) " + std::string(word) + " [" +
                                                       PaddedNumber(headEntryLength) + "]");
  if (!found) {
    // The new word lists the head from the start.
    const SortPosition position = probe.currentPosition;
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(synonymLength)};
    const WordNumber headLink[] = {h};
    if (!AppendEntry(database, EncodeEntry(word, headLink), record.dataPosition) ||
        !WriteIndexRecord(database, s, record) || !InsertSortRecord(database, state.sortCount, position, s))
      return Failed(database, state, head, selectedSynonym);
    if (position < headPosition) ++headPosition;
    FollowInsertion(state, position);
  }
  // The head, written anew at the end: its listed synonyms, then the word.
  links.push_back(s);
  IndexRecord headRecord{0, static_cast<std::uint8_t>(headWordLength), static_cast<std::uint8_t>(newHeadLength)};
  if (!AppendEntry(database, EncodeEntry(head, links), headRecord.dataPosition) ||
      !WriteIndexRecord(database, h, headRecord))
    return Failed(database, state, head, selectedSynonym);
  if (found) {
    // The word's entry exactly as read, every link kept, then the head.
    std::string_view bytes(reinterpret_cast<const char*>(probe.entry.data()), probe.loaded.entryLength);
    const WordNumber headLink[] = {h};
    IndexRecord record{0, probe.loaded.wordLength, static_cast<std::uint8_t>(synonymLength)};
    if (!AppendEntry(database, EncodeEntry(bytes, headLink), record.dataPosition) ||
        !WriteIndexRecord(database, s, record))
      return Failed(database, state, head, selectedSynonym);
  }
  state.currentPosition = headPosition;
  state.skipDirection = -1;
  selectedSynonym = 1;
  LoadEntry(database, state);
  LoadSynonyms(database, state);
  selectedSynonym = state.synonymCount;
  return Logged(logged);
}

UpdateResult DeleteSynonym(Database& database, LookupState& state, std::string_view dataDirectory,
                           int& selectedSynonym) {
  const int count = state.synonymCount;
  if (state.program != Program::Lexicord) return UpdateResult::NotAllowed;
  if (!state.hasWord || count == 0) return UpdateResult::Done;
  const int k = selectedSynonym;
  if (k < 1 || k > count) return UpdateResult::NotAllowed;

  const bool logged =
      WriteLogLine(dataDirectory, std::string(TrimText(HeadText(state))) + " (D) " +
                                      std::string(TrimText(SynonymText(database, state, k))));
  for (int i = k; i < count; ++i) state.list[i] = state.list[i + 1];
  state.list[count] = SynonymSlot{};
  state.synonymCount = count - 1;
  // The remaining synonyms and one empty link over the old ones.
  std::vector<WordNumber> links = ListedLinks(state);
  links.push_back(0);
  UpdateResult result = RewriteLinks(database, state, links, count - 1, selectedSynonym, logged);
  if (result == UpdateResult::WriteFailed) return result;
  if (selectedSynonym > state.synonymCount && state.synonymCount > 0) selectedSynonym = state.synonymCount;
  return result;
}

UpdateResult StoreSynonymOrder(Database& database, LookupState& state) {
  if (state.program != Program::Lexicord || !state.hasWord) return UpdateResult::NotAllowed;
  int unused = 1;
  return RewriteLinks(database, state, ListedLinks(state), state.synonymCount, unused, true);
}

UpdateResult DeleteEntry(Database& database, LookupState& state, std::string_view dataDirectory) {
  // The reserved records stay live: every scan over deleted words stops on them.
  if (!EditableHead(state)) return UpdateResult::NotAllowed;
  const bool logged = WriteLogLine(dataDirectory, std::string(TrimText(HeadText(state))) + " (!) [0]");
  if (!WriteDeletedMark(database, state.loaded)) return UpdateResult::WriteFailed;
  state.entry[state.loaded.wordLength - 1] = kDeletedMark;
  return Logged(logged);
}
