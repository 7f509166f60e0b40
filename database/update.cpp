// The five changes of the editor. Each checks everything that could make
// it refuse before it writes anything, the log line included; then it logs,
// then it writes, stopping at the first failed write and taking back what
// it wrote before, so a failed change leaves the database as it was.
//
// The writes of each change, in order (after the log line):
//   AddNewWord     .DAT the word's entry; .NDX its IndexRecord (appended);
//                  .SRT its record inserted. Into an empty database the four
//                  reserved records come first, entries, IndexRecords and
//                  SortOrder records.
//   AddSynonym     a new word: .DAT the word's entry, then the head's new
//                  copy; .NDX the word's IndexRecord (appended), then the
//                  head's; .SRT the word's record inserted. Until that last
//                  step the head's new link names a word past SortCount,
//                  which no lookup follows.
//                  a word already there: .DAT the head's new copy, then the
//                  word's; .NDX the head's IndexRecord, then the word's.
//   DeleteSynonym, StoreSynonymOrder
//                  .DAT the head's links in place; .NDX its EntryLength byte.
//   DeleteEntry    .DAT the DeletedMark, one byte.
// Appends come before writes over what readers see, so on a full disk
// the write that fails is, as a rule, one that nothing points at yet.
#include <algorithm>
#include <vector>

#include "database/update.h"
#include "database/writer.h"

namespace {

// What a change has written so far, so that a failed write can take all of
// it back: the bytes it wrote over, kept before each such write, and the
// files' lengths before it began. Putting bytes back where they were and
// cutting the files to their old lengths needs no new room on the disk, so
// this works on a full one too. A killed editor takes nothing back; the
// order of the writes above leaves that to `synodb repair`.
struct Undo {
  struct Kept {
    DbFile* file;
    std::uint32_t position;
    std::vector<std::uint8_t> bytes;
  };
  std::uint64_t lengths[3];
  std::vector<Kept> kept;
};

Undo BeginChange(Database& database) {
  return Undo{{FileLength(database.entryFile), FileLength(database.wordIndex), FileLength(database.sortOrder)}, {}};
}

// Keeps the bytes a write at `position` is about to replace, as far as the
// file reaches; what lies past its end is cut off instead.
void Keep(Undo& undo, DbFile& file, std::uint32_t position, std::size_t count) {
  Undo::Kept kept{&file, position, std::vector<std::uint8_t>(count)};
  kept.bytes.resize(ReadAt(file, position, kept.bytes.data(), count));
  if (!kept.bytes.empty()) undo.kept.push_back(std::move(kept));
}

void TakeBack(Database& database, const Undo& undo) {
  for (auto it = undo.kept.rbegin(); it != undo.kept.rend(); ++it)
    WriteAt(*it->file, it->position, it->bytes.data(), it->bytes.size());
  DbFile* files[] = {&database.entryFile, &database.wordIndex, &database.sortOrder};
  for (int i = 0; i < 3; ++i)
    if (FileLength(*files[i]) > undo.lengths[i]) SetFileLength(*files[i], undo.lengths[i]);
}

bool PutIndexRecord(Database& database, Undo& undo, WordNumber wordNumber, const IndexRecord& record) {
  Keep(undo, database.wordIndex, IndexRecordPosition(wordNumber), kIndexRecordSize);
  return WriteIndexRecord(database, wordNumber, record);
}

bool PutSortRecord(Database& database, Undo& undo, int& sortCount, SortPosition position, WordNumber wordNumber) {
  // The records that move, and the one past them that the last one lands on.
  Keep(undo, database.sortOrder, SortRecordPosition(position + 1),
       static_cast<std::size_t>(sortCount - position + 1) * kSortRecordSize);
  return InsertSortRecord(database, sortCount, position, wordNumber);
}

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
bool WriteReservedRecords(Database& database, Undo& undo, int& sortCount) {
  IndexRecord records[kReservedRecords];
  for (int i = 0; i < kReservedRecords; ++i) {
    std::string word = ReservedWord(i);
    records[i] = IndexRecord{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(word.size())};
    if (!AppendEntry(database, EncodeEntry(word, {}), records[i].dataPosition)) return false;
  }
  for (int i = 0; i < kReservedRecords; ++i)
    if (!PutIndexRecord(database, undo, i + 1, records[i])) return false;
  // A cut-off first word may have left an odd byte here.
  Keep(undo, database.sortOrder, 1, kReservedRecords * kSortRecordSize);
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
// and its EntryLength after them; memory follows the file. The links go
// first: a shorter EntryLength alone would cut off the last listed link.
UpdateResult RewriteLinks(Database& database, LookupState& state, const std::vector<WordNumber>& links,
                          int listed, int& selectedSynonym, bool logged) {
  const WordNumber head = state.list[0].wordNumber;
  const int wordLength = state.loaded.wordLength;
  const auto entryLength = static_cast<std::uint8_t>(wordLength + 2 * listed);
  const std::vector<std::uint8_t> bytes = EncodeEntry({}, links);
  Undo undo = BeginChange(database);
  Keep(undo, database.entryFile, state.loaded.dataPosition + wordLength, bytes.size());
  Keep(undo, database.wordIndex, EntryLengthPosition(head), 1);
  if (!DatabaseWritable(database) || !WriteLinks(database, state.loaded, links) ||
      !WriteEntryLength(database, head, entryLength)) {
    TakeBack(database, undo);
    state.sortCount = ReadSortCount(database);
    LoadEntry(database, state);
    LoadSynonyms(database, state);
    if (selectedSynonym > state.synonymCount) selectedSynonym = state.synonymCount > 0 ? state.synonymCount : 1;
    return UpdateResult::WriteFailed;
  }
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
    Undo undo = BeginChange(database);
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(word.size())};
    const bool written = DatabaseWritable(database) &&
                         (!fresh || WriteReservedRecords(database, undo, state.sortCount)) &&
                         AppendEntry(database, EncodeEntry(word, {}), record.dataPosition) &&
                         PutIndexRecord(database, undo, state.sortCount + 1, record) &&
                         PutSortRecord(database, undo, state.sortCount, position, state.sortCount + 1);
    if (!written) {
      TakeBack(database, undo);
      return Failed(database, state, shown, selectedSynonym);
    }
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
  Undo undo = BeginChange(database);
  links.push_back(s);
  IndexRecord headRecord{0, static_cast<std::uint8_t>(headWordLength), static_cast<std::uint8_t>(newHeadLength)};
  bool written = DatabaseWritable(database);
  if (!found) {
    // The new word lists the head from the start; the head, written anew
    // at the end, lists its synonyms and then the word.
    const SortPosition position = probe.currentPosition;
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(synonymLength)};
    const WordNumber headLink[] = {h};
    written = written && AppendEntry(database, EncodeEntry(word, headLink), record.dataPosition) &&
              AppendEntry(database, EncodeEntry(head, links), headRecord.dataPosition) &&
              PutIndexRecord(database, undo, s, record) && PutIndexRecord(database, undo, h, headRecord) &&
              PutSortRecord(database, undo, state.sortCount, position, s);
    if (written) {
      if (position < headPosition) ++headPosition;
      FollowInsertion(state, position);
    }
  } else {
    // The word's entry exactly as read, every link kept, then the head.
    std::string_view bytes(reinterpret_cast<const char*>(probe.entry.data()), probe.loaded.entryLength);
    const WordNumber headLink[] = {h};
    IndexRecord record{0, probe.loaded.wordLength, static_cast<std::uint8_t>(synonymLength)};
    written = written && AppendEntry(database, EncodeEntry(head, links), headRecord.dataPosition) &&
              AppendEntry(database, EncodeEntry(bytes, headLink), record.dataPosition) &&
              PutIndexRecord(database, undo, h, headRecord) && PutIndexRecord(database, undo, s, record);
  }
  if (!written) {
    TakeBack(database, undo);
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
  // One byte: in the file or not, nothing to take back.
  if (!DatabaseWritable(database) || !WriteDeletedMark(database, state.loaded)) return UpdateResult::WriteFailed;
  state.entry[state.loaded.wordLength - 1] = kDeletedMark;
  return Logged(logged);
}
