// LEXICORD's program-wide values, fixed once at start-up and kept for the
// whole run, and the start-up that fixes them.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

struct Lexicord {
  std::string dataDirectory;  // the program's own directory, ending in "/"
  bool colorDisplay = true;   // decides only the cursor shape left behind on exit
  std::uint16_t normalCursorShape = 0x0607;
  std::uint16_t insertCursorShape = 0x010D;
  ColorPair titleColors, windowColors, keyHelpColors, statusColors;
  std::string commandTail;  // code page 437, upper case
  bool tailHasSlash = false;
  Database database;
  LookupState lookup;
};

// The command tail as typed, its UTF-8 turned into code page 437.
std::string LexicordTail(int argc, char** argv);

// Everything up to the choice between the command-line lookup and the
// full-screen editor: colours, data directory, the three files, SortCount.
void StartUp(Lexicord& program, const std::string& tail, const std::string& dataDirectory);

// Runs the lookup of the command tail and gives the text to print.
std::string CommandLineLookup(Lexicord& program);
