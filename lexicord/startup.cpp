#include "lexicord/startup.h"

#include <unistd.h>

#include <climits>

#include "screen/code_page.h"

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(" \t");
  return Utf8ToCp437(start == std::string::npos ? std::string_view{} : std::string_view(tail).substr(start));
}

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string directory(path, static_cast<std::size_t>(length));
  std::size_t slash = directory.rfind('/');
  return slash == std::string::npos ? std::string{} : directory.substr(0, slash + 1);
}

void StartUp(Lexicord& program, const std::string& tail, const std::string& dataDirectory) {
  program.colorDisplay = true;  // a terminal counts as colour unless the user says otherwise
  program.normalCursorShape = 0x0607;
  program.insertCursorShape = 0x010D;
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
  out = Cp437ToUtf8(SlotText(lookup.list[0])) + ":\n";
  for (int i = 1; i <= lookup.synonymCount; ++i) out += "   " + Cp437ToUtf8(SlotText(lookup.list[i])) + "\n";
  return out;
}
