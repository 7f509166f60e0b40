// Where the programs look for their files when no option names the place,
// in this order: their own directory when it holds a database (a directory
// of copies), the user's private copy, the installed data. A directory
// "holds a database" when its SYNORAMA.SRT is a regular file this user may
// read. With no database anywhere, a directory the programs may fill: their
// own when it is writable and no "bin", else the private one. Nothing is
// ever created in a bin directory or in a shared directory that held no
// database.
#pragma once

#include <string>
#include <string_view>

// "$XDG_DATA_HOME/synorama/", or "$HOME/.local/share/synorama/" when
// XDG_DATA_HOME is unset, empty or relative (a relative one is to be
// ignored, as the base-directory rules say); "" when HOME is no absolute
// path either. Null for an unset variable.
std::string PrivateDataDirectoryFrom(const char* dataHome, const char* home);
// The same from this process's environment. (No look-up of the password
// database: lexicord is linked statically, where that needs glibc's
// shared modules at run time.)
std::string PrivateDataDirectory();

// "../share/synorama/" from `programDirectory` (ending in "/"), without the
// "..": the installed tree may sit under any prefix or DESTDIR.
std::string SharedDataDirectory(std::string_view programDirectory);

bool HoldsDatabase(std::string_view directory);

// The order above, from given places (each ending in "/", or "" for none):
// the program's own directory and PrivateDataDirectory().
std::string ChooseDataDirectory(std::string_view programDirectory, std::string_view privateDirectory);

// Makes `directory` (ending in "/") and any missing parent, each new one
// with mode 0700. False with errno when one cannot be made or is no
// directory.
bool MakePrivateDirectory(const std::string& directory);
