// The editor's changes to the database. Each one goes to the files at once
// and is first logged as one line of the ChangeLog (SYNORAMA.MOD), so the
// log names every change that was attempted.
//
// A write that fails (a full disk) takes the whole change back: the files
// are left as they were, and the result says WriteFailed. The writes come
// in an order that a kill at any point leaves mendable as well: an entry is
// appended whole before an IndexRecord points at it, and a new word's
// SortOrder record is inserted only after its IndexRecord is written. A
// kill inside InsertSortRecord can leave the SortOrder file with a record
// twice; `synodb repair` mends that.
//
// The operations take the open database, the lookup state whose head word
// (slot 0) and list they work on, and the data directory that holds the
// ChangeLog. After every call the head word and the list in memory describe
// the files again (DeleteEntry excepted: its caller moves on with NextWord).
#pragma once

#include <string>
#include <string_view>

#include "database/database.h"

enum class UpdateResult {
  Done,          // the change is in the files and in the ChangeLog (or there was nothing to change)
  LogFailed,     // the change is in the files, but its ChangeLog line could not be written
  WriteFailed,   // a database write failed, or the database is not writable: nothing of the
                 // change is in the files (but its log line); the head was reloaded
  EntryFull,     // refused, nothing written: an entry would pass 255 bytes
  DatabaseFull,  // refused, nothing written: the EntryFile would pass 16,777,215 bytes, or SortCount is at 32,766
  NotAllowed,    // refused, nothing written: no head word, a reserved or deleted head, a selection
                 // outside the list, a word that cannot be stored, a database that needs repair
                 // first, or a LookupState that is not the editor's (it keeps no WordNumbers)
};

// Links `word` and the head word both ways, creating `word` first when it
// is not in the database; reloads the head and marks the new synonym.
UpdateResult AddSynonym(Database& database, LookupState& state, std::string_view dataDirectory,
                        std::string_view word, int& selectedSynonym);
// Creates `word` with no synonyms when it is not in the database (into an
// empty database: the four reserved records first); shows it either way.
UpdateResult AddNewWord(Database& database, LookupState& state, std::string_view dataDirectory,
                        std::string_view word, int& selectedSynonym);
// Removes the selected synonym from the head's entry only.
UpdateResult DeleteSynonym(Database& database, LookupState& state, std::string_view dataDirectory,
                           int& selectedSynonym);
// Puts the DeletedMark on the head word; the caller then runs NextWord.
UpdateResult DeleteEntry(Database& database, LookupState& state, std::string_view dataDirectory);
// Writes the list, in its present order, back to the head's entry. No log line.
UpdateResult StoreSynonymOrder(Database& database, LookupState& state);

// Appends `text` and CR LF to the ChangeLog, creating it when missing.
bool WriteLogLine(std::string_view dataDirectory, std::string_view text);

// True on the four reserved records: SortPositions 1, 2, SortCount - 1, SortCount.
bool IsReservedPosition(const LookupState& state, SortPosition position);

// True when all three files are open for writing; every change refuses a
// database that is not (WriteFailed, nothing written but the log line).
bool DatabaseWritable(const Database& database);
// Why a change found the database unwritable or had a write fail: the
// errno of a file open read-only (why read-write was refused), else of the
// first file with a failed call since ClearFileErrors; 0 when none.
int DatabaseWriteError(const Database& database);
// Forgets the failed calls of the files open for writing, before a change.
void ClearFileErrors(Database& database);
// Takes the editor's exclusive lock on the open SortOrder file, held until
// the file is closed. False when another editor holds it. Lookups take no
// lock, and neither does a database that is not writable: its editor can
// only browse, and a user who may merely read the files cannot keep their
// owner out.
bool LockDatabase(Database& database);
