// The editor never writes a database its user may only read (the shared
// one of an installed system): it copies the database and its
// configuration into the user's private directory first and edits the
// copy, which every program then finds ahead of the shared one.
#pragma once

#include <string>

#include "lexicord/startup.h"

// Copies SYNORAMA.CFG (when there is one), .DAT, .NDX and .SRT from `from`
// into `to`, making `to` with mode 0700 when missing. Each file is written
// under a temporary name and renamed once whole, .SRT last, so a copy cut
// off part way holds no database. False, with `error` one line, when a
// file cannot be read or written.
bool CopyDatabase(const std::string& from, const std::string& to, std::string& error);

enum class EditPlace {
  AsStarted,  // the database in use may be written, or there is nothing to copy it to
  Copied,     // the program now works on a fresh private copy; `line` says so
  Refused,    // the copy could not be made; `line` says why
};

// Run before the full-screen editor with the program started up: when its
// database is one this user cannot write and lies outside
// `privateDirectory`, copies it there and starts the program up again on
// the copy (with `tail`). A private directory that already holds a
// SYNORAMA.SRT it could not use is never overwritten.
EditPlace PrepareEditing(Lexicord& program, const std::string& tail, const std::string& privateDirectory,
                         std::string& line);
