// The editor's side of every change: run the operation of the database
// layer, then draw what the files hold. A change the files did not take
// (refused, or a write that failed) gets a one-line notice where the head
// line stands, until a key is pressed; the list is then drawn again from
// the files.
#include "lexicord/changes.h"

#include <algorithm>

#include "database/update.h"
#include "lexicord/messages.h"
#include "screen/keyboard.h"

namespace {

constexpr int kPage = 0;

// A failed write says why, in the system's words, as far as the line
// above the list reaches.
std::string WriteFailedNotice(const Database& database) {
  const int error = DatabaseWriteError(database);
  if (error == 0) return std::string(kWriteFailedNotice);
  std::string notice = std::string(kWriteFailedBecause) + FileErrorText(error);
  return notice.substr(0, kListRight - kHeadColumn + 1);
}

std::string NoticeOf(UpdateResult result, const Database& database) {
  switch (result) {
    case UpdateResult::Done: return {};
    case UpdateResult::LogFailed: return std::string(kLogFailedNotice);
    case UpdateResult::WriteFailed: return WriteFailedNotice(database);
    case UpdateResult::EntryFull: return std::string(kEntryFullNotice);
    case UpdateResult::DatabaseFull: return std::string(kDatabaseFullNotice);
    case UpdateResult::NotAllowed: return std::string(kNotAllowedNotice);
  }
  return {};
}

std::string HeadText(const LookupState& lookup) {
  if (!lookup.hasWord) return {};
  return std::string(reinterpret_cast<const char*>(lookup.entry.data()), lookup.loaded.wordLength);
}

// True when the change is on disk as the screen will show it. Otherwise
// the notice stands until a key is pressed, then the head word shown
// before the change (`head`) is drawn again as the files hold it.
bool Report(Editor& editor, UpdateResult result, const std::string& head) {
  const std::string notice = NoticeOf(result, editor.program.database);
  if (notice.empty()) return true;
  PrintAt(editor.screen, notice, kPage, kHeadRow, kHeadColumn, editor.statusAttribute);
  WaitKey(editor.console, editor.screen, editor.program.normalCursorShape, 0, 0);
  if (result == UpdateResult::LogFailed) return true;
  ReloadHead(editor, head);
  return false;
}

}  // namespace

bool OnDeletableWord(const Editor& editor) {
  const LookupState& lookup = editor.program.lookup;
  return lookup.hasWord && !IsReservedPosition(lookup, lookup.currentPosition);
}

void ReloadHead(Editor& editor) { ReloadHead(editor, HeadText(editor.program.lookup)); }

void ReloadHead(Editor& editor, const std::string& head) {
  Lexicord& program = editor.program;
  LookupState& lookup = program.lookup;
  lookup.sortCount = ReadSortCount(program.database);
  // By its text: an insertion may have moved it in the SortOrder file.
  FindWord(program.database, lookup, head);
  LoadSynonyms(program.database, lookup);
  if (editor.selectedSynonym > lookup.synonymCount) editor.selectedSynonym = std::max(lookup.synonymCount, 1);
  RedrawList(editor);
}

void AddWord(Editor& editor, const std::string& word, bool newWord) {
  Lexicord& program = editor.program;
  const std::string head = HeadText(program.lookup);
  ClearFileErrors(program.database);
  UpdateResult result =
      newWord ? AddNewWord(program.database, program.lookup, program.dataDirectory, word, editor.selectedSynonym)
              : AddSynonym(program.database, program.lookup, program.dataDirectory, word, editor.selectedSynonym);
  if (Report(editor, result, head)) RedrawList(editor);
}

void DeleteMarkedSynonym(Editor& editor) {
  Lexicord& program = editor.program;
  if (program.lookup.synonymCount == 0) return;
  const std::string head = HeadText(program.lookup);
  ClearFileErrors(program.database);
  UpdateResult result = DeleteSynonym(program.database, program.lookup, program.dataDirectory, editor.selectedSynonym);
  if (Report(editor, result, head)) RedrawList(editor);
}

void DeleteHeadEntry(Editor& editor) {
  Lexicord& program = editor.program;
  const std::string head = HeadText(program.lookup);
  ClearFileErrors(program.database);
  UpdateResult result = DeleteEntry(program.database, program.lookup, program.dataDirectory);
  bool done = Report(editor, result, head);
  DrawTitle(editor);
  if (!done) return;
  NextWord(program.database, program.lookup);
  editor.selectedSynonym = 1;
  RedrawList(editor);
}

void StoreOrder(Editor& editor) {
  Lexicord& program = editor.program;
  const std::string head = HeadText(program.lookup);
  ClearFileErrors(program.database);
  Report(editor, StoreSynonymOrder(program.database, program.lookup), head);
}
