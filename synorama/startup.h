// SYNORAMA's start-up: options, data directory, configuration file, and
// the choice between removing the resident copy, reporting it, and
// staying resident with the banner shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/records.h"
#include "synorama/program.h"
#include "synorama/resident_services.h"


struct Options {
  bool remove = false;   // /U
  bool noColor = false;  // /NC
  bool hasData = false;  // /DATA- was given
  std::string dataDirectory;  // the rest of the tail after /DATA-, as typed
};

// Options are found in either case anywhere in the tail; /U and /NC only
// before /DATA-, whose directory is the rest of the tail, kept as typed.
Options ReadOptions(std::string_view tail);

// The configuration as read by ReadConfig with SYNORAMA's rules applied:
// a TitleColors pair of one colour takes KeyHelpColors; HotKey 0 becomes
// the default key with its name. Gives the trimmed HotKeyText.
std::string ApplyConfigRules(ConfigRecord& config);

// The banner's lines, code page 437 bytes, without line ends.
std::vector<std::string> Banner(std::string_view hotKeyText);

// Runs the whole start-up; `dataDirectory` is where the files are when no
// /DATA- names the place. Returns the exit status: 0 on every way out of
// the start-up itself, else what stayResident gave.
int StartUp(Synorama& program, std::string_view tail, std::string_view dataDirectory,
            const ResidentServices& services);
