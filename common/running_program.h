// The running program: where its own file lies, its command tail, the two
// requests every program answers before it starts anything, and the place
// it takes its files from. Both programs and the database tool start here;
// the database layer itself knows nothing of the process it runs in.
#pragma once

#include <string>
#include <string_view>

// The directory of the running program's own file (symlinks resolved),
// ending in "/": both programs look for their files there.
std::string ProgramDirectory();

// The command tail as typed: the arguments joined by single blanks, with
// leading blanks and tabs skipped.
std::string CommandTail(int argc, char** argv);

// A tail of exactly "--help" or "--version". Anything else keeps its old
// meaning.
enum class InfoRequest { None, Help, Version };
InfoRequest InfoRequestOf(int argc, char** argv);
// "<program> <version>" and the licence, one line each, for --version.
std::string VersionText(std::string_view program);

// The data directory (ChooseDataDirectory) for this program's own
// directory and this process's environment.
std::string FindDataDirectory();
