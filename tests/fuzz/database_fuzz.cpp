// Any bytes in the three database files, the configuration file and the
// search word: every lookup, the command-line lookup, the editor's changes
// and the tool's passes must end without a crash, a hang or a read outside
// a buffer. A change that fails, with a write failed on purpose where the
// input says, must leave the three files as they were.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/update.h"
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
  // The changes' log lines would pile up from run to run.
  std::remove((Directory() + "SYNORAMA.MOD").c_str());
}

std::array<std::vector<std::uint8_t>, 3> DatabaseFiles(const std::string& directory) {
  std::array<std::vector<std::uint8_t>, 3> files;
  const char* extensions[] = {".DAT", ".NDX", ".SRT"};
  for (int i = 0; i < 3; ++i) {
    int error = 0;
    ReadWholeFile(DatabaseFileName(directory, extensions[i]), 1u << 26, files[i], error);
  }
  return files;
}

// Each of the five changes once, on the word and its own head, the one
// write numbered `failAt` failing (and, when it is even, every later write
// that lengthens a file, as on a full disk).
void RunChanges(const std::string& directory, const std::string& word, long failAt) {
  Database database;
  OpenDatabase(database, directory);
  LookupState state;
  state.program = Program::Lexicord;
  state.sortCount = ReadSortCount(database);
  int selected = 1;
  FindWord(database, state, word);
  LoadSynonyms(database, state);
  for (int change = 0; change < 5; ++change) {
    const auto before = DatabaseFiles(directory);
    writeFaults = WriteFaults{0, failAt, failAt % 2 == 0};
    UpdateResult result = UpdateResult::Done;
    switch (change) {
      case 0: result = AddSynonym(database, state, directory, word, selected); break;
      case 1: result = AddNewWord(database, state, directory, word, selected); break;
      case 2:
        selected = 1 + static_cast<int>(failAt % std::max(1, state.synonymCount));
        result = DeleteSynonym(database, state, directory, selected);
        break;
      case 3:
        std::reverse(state.list.begin() + 1, state.list.begin() + 1 + state.synonymCount);
        result = StoreSynonymOrder(database, state);
        break;
      default: result = DeleteEntry(database, state, directory); break;
    }
    writeFaults = WriteFaults{};
    if (result != UpdateResult::Done && result != UpdateResult::LogFailed && DatabaseFiles(directory) != before)
      std::abort();  // a refused or failed change left part of itself behind
  }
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

  std::vector<std::string> problems;
  std::string text, error;
  CheckDatabase(directory, problems, error);
  DumpDatabase(directory, text, error);

  RunChanges(directory, ToUpper(search), static_cast<long>(size % 9));
  CheckDatabase(directory);
  std::vector<std::string> report;
  RepairDatabase(directory, report);
  DumpDatabase(directory);
  return 0;
}
