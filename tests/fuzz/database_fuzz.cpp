// Any bytes in the three database files, the configuration file and the
// search word: every lookup, the command-line lookup and the tool's passes
// must end without a crash, a hang or a read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "database/database.h"
#include "lexicord/startup.h"
#include "tools/synodb/synodb.h"

namespace {

std::string Directory() {
  static std::string directory = [] {
    char pattern[] = "/tmp/synorama-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern) + "/";
  }();
  return directory;
}

// Input layout: four 2-byte lengths (DAT, NDX, SRT, CFG), the four files,
// then the search word.
void WriteParts(const std::uint8_t* data, std::size_t size, std::string& search) {
  const char* names[] = {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT", "SYNORAMA.CFG"};
  std::size_t lengths[4] = {};
  std::size_t at = 0;
  for (auto& length : lengths) {
    if (at + 2 <= size) length = data[at] | data[at + 1] << 8;
    at += 2;
  }
  at = std::min(at, size);
  for (int i = 0; i < 4; ++i) {
    std::size_t length = std::min(lengths[i], size - at);
    std::ofstream(Directory() + names[i], std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
    at += length;
  }
  search.assign(reinterpret_cast<const char*>(data + at), size - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string search;
  WriteParts(data, size, search);
  const std::string directory = Directory();

  for (Program program : {Program::Synorama, Program::Lexicord}) {
    Database database;
    OpenDatabase(database, directory);
    LookupState state;
    state.program = program;
    state.sortCount = ReadSortCount(database);
    state.backTrackPosition = 4128;
    FindWord(database, state, ToUpper(search));
    LoadSynonyms(database, state);
    FoundTest(state, search);
    NextWord(database, state);
    PreviousWord(database, state);
    PreviousWord(database, state);
    BackTrack(database, state);
    state.currentPosition = state.sortCount - 3;
    NextWord(database, state);
  }

  Lexicord lexicord;
  StartUp(lexicord, search.empty() ? std::string("A") : search, directory);
  if (!lexicord.tailHasSlash) CommandLineLookup(lexicord);

  CheckDatabase(directory);
  DumpDatabase(directory);
  return 0;
}
