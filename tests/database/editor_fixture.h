// An editor's view of a small database for the update tests: the open
// files, the lookup state and the selected synonym, and the expected bytes
// of entries and records packed here by hand rather than by the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/update.h"
#include "support/thesaurus_fixture.h"

using Bytes = std::vector<std::uint8_t>;

// SortPositions = WordNumbers: 3 CHEERFUL, 4 GLAD, 5 HAPPY, 6 JOYFUL,
// 7 PLANT, 8 SAD, 9 TREE, 10 WOOD, 11 ZOO; reserved 1, 2, 12, 13.
inline constexpr std::string_view kFixture =
    "happy: joyful, sad\n"
    "glad: cheerful\n"
    "tree: plant\n"
    "wood:\n"
    "zoo:\n";


inline Bytes Entry(std::string_view word, std::initializer_list<int> links) {
  Bytes bytes(word.begin(), word.end());
  for (int link : links) {
    bytes.push_back(static_cast<std::uint8_t>(link & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((link >> 8) & 0xFF));
  }
  return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The WordIndex with record `n` set, grown when `n` is past its end.
inline Bytes WithIndexRecord(Bytes index, int n, std::uint32_t dataPosition, int wordLength, int entryLength) {
  std::size_t offset = 5 * static_cast<std::size_t>(n - 1);
  if (index.size() < offset + 5) index.resize(offset + 5);
  index[offset] = static_cast<std::uint8_t>(dataPosition);
  index[offset + 1] = static_cast<std::uint8_t>(dataPosition >> 8);
  index[offset + 2] = static_cast<std::uint8_t>(dataPosition >> 16);
  index[offset + 3] = static_cast<std::uint8_t>(wordLength);
  index[offset + 4] = static_cast<std::uint8_t>(entryLength);
  return index;
}

// The SortOrder file with WordNumber `n` put in right after SortPosition `p`.
inline Bytes WithSortRecord(Bytes sortOrder, int p, int n) {
  Bytes record = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF)};
  sortOrder.insert(sortOrder.begin() + 2 * p, record.begin(), record.end());
  return sortOrder;
}

// Everything an update can write, for comparing before and after.
struct Files {
  Bytes entryFile, wordIndex, sortOrder;
  bool hasLog = false;
  std::string log;
  friend bool operator==(const Files&, const Files&) = default;
};

inline Files ReadFiles(const TempDir& dir) {
  Files files{ReadFileBytes(dir / "SYNORAMA.DAT"), ReadFileBytes(dir / "SYNORAMA.NDX"),
              ReadFileBytes(dir / "SYNORAMA.SRT"), std::filesystem::exists(dir / "SYNORAMA.MOD"), ""};
  Bytes log = ReadFileBytes(dir / "SYNORAMA.MOD");
  files.log.assign(log.begin(), log.end());
  return files;
}

struct Editor : testing::Test {
  TempDir dir;
  Database database;
  LookupState state;
  int selected = 1;

  void Build(std::string_view text) {
    BuildFixture(dir, text);
    Open();
  }
  void Open() {
    CloseDatabase(database);
    OpenFixture(dir, database, state, Program::Lexicord);
    selected = 1;
  }
  // As the editor's Find does it.
  void Show(std::string_view word) {
    selected = 1;
    FindWord(database, state, word);
    LoadSynonyms(database, state);
  }
  std::string Head() const { return SlotText(state.list[0]); }
  std::vector<std::string> Synonyms() const {
    std::vector<std::string> out;
    for (int i = 1; i <= state.synonymCount; ++i) out.push_back(SlotText(state.list[i]));
    return out;
  }
  Files Read() const { return ReadFiles(dir); }

  UpdateResult AddSynonym(std::string_view word) { return ::AddSynonym(database, state, dir.path, word, selected); }
  UpdateResult AddNewWord(std::string_view word) { return ::AddNewWord(database, state, dir.path, word, selected); }
  UpdateResult DeleteSynonym() { return ::DeleteSynonym(database, state, dir.path, selected); }
  UpdateResult DeleteEntry() { return ::DeleteEntry(database, state, dir.path); }
  UpdateResult StoreSynonymOrder() { return ::StoreSynonymOrder(database, state); }
};
