/*
 * Builds the database files in a test directory and edits them directly. A word's entry is found
 * through three steps: the sort file gives its word number, the index file gives its record, and
 * the entries file holds the word. The helpers also open a built database into a lookup state, and
 * install the program beside a small database with a colour configuration.
 */
#include "support/thesaurus_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "database/bytes.h"
#include "support/run_program.h"
#include "tools/synodb/synodb.h"

void BuildFixture(const TempDir& dir, std::string_view text) {
  std::string error;
  // Any build error ends the whole test binary.
  if (!BuildDatabase(text, dir.path, error)) {
    std::fprintf(stderr, "fixture does not build: %s\n", error.c_str());
    std::abort();
  }
}

void WriteConfig(const TempDir& dir, const ConfigRecord& config) {
  std::vector<std::uint8_t> bytes(kConfigSize);
  EncodeConfig(config, bytes.data());
  WriteFileBytes(dir / "SYNORAMA.CFG", bytes);
}

WordNumber WordAt(const TempDir& dir, SortPosition position) {
  auto sortOrder = ReadFileBytes(dir / "SYNORAMA.SRT");
  // Record positions count from 1, so one is subtracted to index the byte vector.
  return GetI16(sortOrder.data() + SortRecordPosition(position) - 1);
}

void MarkDeleted(const TempDir& dir, SortPosition position) {
  auto index = ReadFileBytes(dir / "SYNORAMA.NDX");
  IndexRecord record = DecodeIndexRecord(index.data() + IndexRecordPosition(WordAt(dir, position)) - 1);
  auto entries = ReadFileBytes(dir / "SYNORAMA.DAT");
  // The byte changed is located from the index record's data position and word length, counted
  // from 1.
  entries[record.dataPosition + record.wordLength - 2] = kDeletedMark;
  WriteFileBytes(dir / "SYNORAMA.DAT", entries);
}

void OpenFixture(const TempDir& dir, Database& database, LookupState& state, Program program) {
  OpenDatabase(database, dir.path);
  state = LookupState{};
  state.program = program;
  state.sortCount = ReadSortCount(database);
  // Only Synorama gets a starting back-track position. Other programs keep the default from the
  // fresh state.
  if (program == Program::Synorama) state.backTrackPosition = 4128;
}

std::string InstallSynorama(const TempDir& dir, std::int16_t hotKey) {
  BuildFixture(dir, "happy: glad, joyful\nglad: happy\n");
  ConfigRecord config;
  config.hotKey = hotKey;
  config.titleColors = {14, 1};
  config.windowColors = {15, 1};
  config.keyHelpColors = {0, 7};
  config.statusColors = {14, 1};
  WriteConfig(dir, config);
  // Returns the path of the copy inside the directory, so the copy finds the database and
  // configuration there.
  return InstallProgram("synorama", dir.path);
}
