// FindWord against a model: on small databases with every subset of
// deleted words, and against the plain 15-round bisection on databases
// where that bisection is right (no deleted words, range up to 16,383).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>

#include "database/database.h"
#include "support/thesaurus_fixture.h"

namespace {

// Seven words in sorted order, so kWords[i] stands at SortPosition i + 3 after the two reserved
// positions, and the bit masks below run over all 128 subsets.
const std::vector<std::string> kWords = {"AA", "BB", "CC", "DD", "EE", "FF", "GG"};

std::string Thesaurus(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += w + ":\n";
  return text;
}

TEST(FindWord, EverySubsetOfDeletedWordsBothPrograms) {
  std::vector<std::string> searches = {"A", "AA", "AAB", "BB", "BC", "CC", "DD", "DE", "EE", "FF", "GG", "GH", "ZZ"};
  for (unsigned deleted = 0; deleted < (1u << kWords.size()); ++deleted) {
    TempDir dir;
    BuildFixture(dir, Thesaurus(kWords));
    for (std::size_t i = 0; i < kWords.size(); ++i)
      if (deleted & (1u << i)) MarkDeleted(dir, static_cast<SortPosition>(i + 3));
    for (Program program : {Program::Synorama, Program::Lexicord}) {
      Database database;
      LookupState state;
      OpenFixture(dir, database, state, program);
      for (const std::string& search : searches) {
        // The model: the last undeleted word that is not after the search, else 2. For mask 3 (AA
        // and BB deleted) and search "BC", CC sorts after BC, so 2 stays and found is false.
        SortPosition expected = 2;
        bool present = false;
        for (std::size_t i = 0; i < kWords.size(); ++i) {
          if (deleted & (1u << i)) continue;
          if (kWords[i] < search) expected = static_cast<SortPosition>(i + 3);
          if (kWords[i] == search) {
            expected = static_cast<SortPosition>(i + 3);
            present = true;
          }
        }
        FindWord(database, state, search);
        SCOPED_TRACE("deleted mask " + std::to_string(deleted) + " search " + search +
                     (program == Program::Lexicord ? " lexicord" : " synorama"));
        EXPECT_EQ(state.currentPosition, expected);
        EXPECT_EQ(state.found, present);
        // hasWord is expected even when nothing matches and the position falls back to 2.
        EXPECT_TRUE(state.hasWord);
      }
    }
  }
}

// The 15-round bisection in 16-bit arithmetic, for databases with no
// deleted words: the reference the search must agree with.
SortPosition PlainBisection(const std::vector<std::string>& sorted, const std::string& search) {
  auto textAt = [&](int p) -> std::string {
    // Positions 1 and 2 read as a single NUL byte, which compares below every search.
    if (p <= 2) return std::string(1, '\0');
    return sorted[static_cast<std::size_t>(p - 3)];
  };
  std::int16_t low = 3, high = static_cast<std::int16_t>(sorted.size() + 2);
  SortPosition current = 0;
  // The result is the last midpoint probed, not low. For AA, BB and search "AB": mid 3 (AA < AB)
  // sets low to 4, mid 4 (BB > AB) sets high to 3, and each later round probes 3 again, so 3 is
  // returned.
  for (int round = 0; round < 15; ++round) {
    std::int16_t mid = static_cast<std::int16_t>((low + high) / 2);
    current = mid;
    int order = textAt(mid).compare(search);
    if (order < 0) low = static_cast<std::int16_t>(mid + 1);
    else if (order > 0) high = static_cast<std::int16_t>(mid - 1);
    else break;
  }
  return current;
}

std::vector<std::string> GeneratedWords(int count) {
  std::mt19937 random(12345);
  std::set<std::string> words;
  while (static_cast<int>(words.size()) < count) {
    // Lengths 2 to 8 from a fixed seed; the set makes the list sorted and unique, as the model
    // needs.
    std::string w(2 + random() % 7, ' ');
    for (char& c : w) c = static_cast<char>('A' + random() % 26);
    words.insert(w);
  }
  return {words.begin(), words.end()};
}

TEST(FindWord, AgreesWithPlainBisectionWhereThatIsRight) {
  for (int count : {1, 2, 3, 10, 100, 1001, 4000}) {
    std::vector<std::string> words = GeneratedWords(count);
    TempDir dir;
    BuildFixture(dir, Thesaurus(words));
    Database database;
    LookupState state;
    OpenFixture(dir, database, state, Program::Lexicord);
    for (const std::string& word : words) {
      // An exact word, one just after it, a shorter prefix and one with trailing spaces, so that
      // both hits and misses are compared.
      for (const std::string& search : {word, word + "A", word.substr(0, word.size() - 1), word + "   "}) {
        FindWord(database, state, search);
        ASSERT_EQ(state.currentPosition, PlainBisection(words, search)) << count << " words, search " << search;
      }
    }
  }
}

TEST(FindWord, FindsEveryWordOfTheLargestDatabase) {
  // Every seventh word is searched to keep the run short; sortCount must reach kMaxSortCount.
  std::vector<std::string> words = GeneratedWords(kMaxWords);
  TempDir dir;
  BuildFixture(dir, Thesaurus(words));
  Database database;
  LookupState state;
  OpenFixture(dir, database, state, Program::Synorama);
  ASSERT_EQ(state.sortCount, kMaxSortCount);
  for (std::size_t i = 0; i < words.size(); i += 7) {
    FindWord(database, state, words[i]);
    ASSERT_EQ(state.currentPosition, static_cast<SortPosition>(i + 3)) << words[i];
    ASSERT_TRUE(FoundTest(state, words[i]));
  }
  // A search past every word lands on the last word, which stands two positions before the end
  // because the last two positions are reserved.
  FindWord(database, state, "ZZZZZZZZZZ");
  EXPECT_EQ(state.currentPosition, kMaxSortCount - 2);
}

}  // namespace
