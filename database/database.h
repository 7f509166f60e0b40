// The operations on the synonym database: opening it, reading the
// configuration, looking a word up and loading entries. The two programs
// share them; where they differ, the LookupState says which one is asking.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/files.h"
#include "database/records.h"

struct Database {
  DbFile entryFile;  // .DAT
  DbFile wordIndex;  // .NDX
  DbFile sortOrder;  // .SRT
};

// DataDirectory + "SYNORAMA" + extension (".DAT", ".CFG", ...).
std::string DatabaseFileName(std::string_view dataDirectory, std::string_view extension);

// Opens .DAT, .NDX and .SRT in that order, creating missing ones empty.
void OpenDatabase(Database& database, std::string_view dataDirectory);
void CloseDatabase(Database& database);
// SortOrder file length / 2, rounded down; at most what 16 bits can count.
int ReadSortCount(Database& database);

// Reads the configuration record by its rules: fields in file order, a
// field not (wholly) in the file keeps its start value, MonoColors becomes
// 7 on 0. A missing file is created empty.
ConfigRecord ReadConfig(std::string_view dataDirectory);

enum class Program { Synorama, Lexicord };

inline constexpr int kSynoramaCapacity = 30;
inline constexpr int kLexicordCapacity = kMaxLinks;  // a rewrite from the list never drops a link

struct SynonymSlot {
  std::array<std::uint8_t, kSlotTextLength> text;  // blank-padded
  WordNumber wordNumber = 0;                       // kept by LEXICORD only
  SynonymSlot() { text.fill(' '); }
};

// Slot 0 is the head word, slots 1..synonymCount its synonyms.
using SynonymList = std::array<SynonymSlot, kLexicordCapacity + 1>;

struct LookupState {
  Program program = Program::Lexicord;
  int sortCount = 0;
  SortPosition currentPosition = 0;
  SortPosition backTrackPosition = 0;
  int skipDirection = 0;
  int synonymCount = 0;
  bool found = false;   // LEXICORD: FindWord's exact hit
  bool hasWord = false; // false when no live word could be loaded
  // The loaded entry: its IndexRecord and bytes.
  IndexRecord loaded;
  std::array<std::uint8_t, kMaxEntryLength + 1> entry{};
  SynonymList list;
};

int Capacity(const LookupState& state);
bool ReadIndexRecord(Database& database, WordNumber wordNumber, IndexRecord& record);

void FindWord(Database& database, LookupState& state, std::string_view searchWord);
void LoadEntry(Database& database, LookupState& state);
void LoadSynonyms(Database& database, LookupState& state);
void PreviousWord(Database& database, LookupState& state);
void NextWord(Database& database, LookupState& state);
// False (and nothing changes) when BackTrackPosition lies outside the file.
bool BackTrack(Database& database, LookupState& state);

// SYNORAMA's found test: the search word in lower case, trailing blanks and
// NULs removed, equals slot 0 treated the same way.
bool FoundTest(const LookupState& state, std::string_view searchWord);

// Text helpers shared by both programs.
std::string ToUpper(std::string_view text);  // a-z only
// Decimal, with one blank in front when below 10: 8 gives " 8", 21 "21".
std::string PaddedNumber(int number);
std::string ToLower(std::string_view text);  // A-Z only
std::string_view TrimText(std::string_view text);  // trailing blanks and NULs
std::string SlotText(const SynonymSlot& slot);     // trimmed
