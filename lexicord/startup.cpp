/*
 * Fills the Lexicord record for the run. StartUp sets the defaults, takes the colours from the
 * configuration, opens the database and starts a fresh lookup with its SortCount. It also keeps
 * the tail in upper case. CommandLineLookup then answers from that state.
 */
#include "lexicord/startup.h"

#include "common/running_program.h"
#include "screen/code_page.h"

std::string LexicordTail(int argc, char** argv) { return Utf8ToCp437(CommandTail(argc, argv)); }

void StartUp(Lexicord& program, const std::string& tail, const std::string& dataDirectory) {
  program.colorDisplay = true;  // a terminal counts as colour unless the user says otherwise
  program.normalCursorShape = 0x0607;
  program.insertCursorShape = 0x010D;
  // Only "/nc" and "/NC" switch colour off; a mixed case such as "/Nc" does not, since this runs
  // before ToUpper.
  if (tail.find("/nc") != std::string::npos || tail.find("/NC") != std::string::npos) program.colorDisplay = false;
  program.dataDirectory = dataDirectory;
  ConfigRecord config = ReadConfig(dataDirectory);
  program.titleColors = config.titleColors;
  program.windowColors = config.windowColors;
  program.keyHelpColors = config.keyHelpColors;
  program.statusColors = config.statusColors;
  OpenDatabase(program.database, dataDirectory);
  program.lookup = LookupState{};
  program.lookup.program = Program::Lexicord;
  program.lookup.sortCount = ReadSortCount(program.database);
  program.commandTail = ToUpper(tail);
  program.tailHasSlash = tail.find('/') != std::string::npos;
}

std::string CommandLineLookup(Lexicord& program) {
  LookupState& lookup = program.lookup;
  FindWord(program.database, lookup, program.commandTail);
  std::string out;
  if (!lookup.found) {
    out = Cp437ToUtf8(program.commandTail) + " Not Found. Sorry\n";
    return out;
  }
  LoadSynonyms(program.database, lookup);
  // list[0] is printed as the heading and list[1] to list[synonymCount] as the indented lines
  // below it.
  out = Cp437ToUtf8(SlotText(lookup.list[0])) + ":\n";
  for (int i = 1; i <= lookup.synonymCount; ++i) out += "   " + Cp437ToUtf8(SlotText(lookup.list[i])) + "\n";
  return out;
}
