// The database tool's operations, callable from tests as well as from its
// command line: build a database from a text thesaurus, check one against
// the layout's rules, dump one back to text, write a configuration file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.h"

// The text form: one line per word, "word: synonym, synonym, ...", UTF-8.
// Blank lines and lines starting with "#" are skipped; a word listed twice
// gets the synonyms of both lines; every synonym becomes a word too.
// Writes SYNORAMA.DAT, .NDX and .SRT into `directory` (ending in "/"),
// replacing what was there only once the new files are whole. On failure
// `error` names the line.
bool BuildDatabase(std::string_view text, const std::string& directory, std::string& error);

// One line per broken rule in `problems`, none when the database is sound.
// False, with `error` saying why, when its files cannot be read at all.
bool CheckDatabase(const std::string& directory, std::vector<std::string>& problems, std::string& error);
// The same with the error, if any, as the one line.
std::vector<std::string> CheckDatabase(const std::string& directory);

// Rebuilds the SortOrder file from the WordIndex and the entries, keeping
// the reserved records at both ends: what a change cut off inside
// InsertSortRecord leaves behind (a record twice, a record missing, the
// WordIndex a record ahead) is mended. Takes the editor's lock first.
// `report` gets one line per change, or "nothing to repair"; false (with
// nothing written) when the database is broken in ways this cannot mend.
bool RepairDatabase(const std::string& directory, std::vector<std::string>& report);

// The database as text in the build format (live words only, in order).
// False, with `error` saying why, when its files cannot be read.
bool DumpDatabase(const std::string& directory, std::string& text, std::string& error);
// The same, empty when the files cannot be read.
std::string DumpDatabase(const std::string& directory);

// The longest line Vim reads whole from a thesaurus file, its end excluded.
inline constexpr std::size_t kVimLineBytes = 510;
// The database as a Vim 'thesaurus' file, UTF-8: one line per live word,
// the word then its synonyms, lower case, separated by blanks; a blank
// inside a word is written "\ " (and a backslash "\\"). An entry too long
// for one line of kVimLineBytes goes on as more lines led by the word.
bool DumpVimThesaurus(const std::string& directory, std::string& text, std::string& error);

