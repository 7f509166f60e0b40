// Small databases built by the database tool from a few lines of text,
// and the surgery tests do on them.
#pragma once

#include <string>
#include <string_view>

// ProgramDirectory() too: the end-to-end tests find their helper programs
// beside themselves.
#include "common/running_program.h"
#include "database/database.h"
#include "support/temp_dir.h"

// Builds SYNORAMA.DAT/.NDX/.SRT in `dir` from thesaurus text; aborts the
// test binary on a build error (a broken fixture is a broken test).
void BuildFixture(const TempDir& dir, std::string_view text);

// Writes SYNORAMA.CFG in `dir` from a configuration record.
void WriteConfig(const TempDir& dir, const ConfigRecord& config);

// synorama installed into `dir` beside a small thesaurus (happy: glad,
// joyful; glad: happy) and a configuration in colours with `hotKey` (0:
// the default); the installed program's path.
std::string InstallSynorama(const TempDir& dir, std::int16_t hotKey = 0);

// Puts the DeletedMark on the word at a SortPosition, as the editor would.
void MarkDeleted(const TempDir& dir, SortPosition position);

// The WordNumber stored at a SortPosition.
WordNumber WordAt(const TempDir& dir, SortPosition position);

// Opens the database in `dir` and fills a fresh lookup state for a program.
void OpenFixture(const TempDir& dir, Database& database, LookupState& state, Program program);
