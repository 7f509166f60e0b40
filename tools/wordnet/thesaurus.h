// The default thesaurus made from WordNet: which words it holds and which
// synonyms each lists, in which order.
//
// Words: WordNet lemmas that IsUsableLemma accepts and that have a synonym,
// ranked by commonness (first the smallest dictionary word list that holds
// the word, then how often the word was tagged in any sense, then its number
// of senses, then shorter first, then by text), the most common kept, up to
// the limit a database can name. A common word whose synonyms are all rare
// brings its best one along, so that no word is listed without synonyms.
// A few thousand of the places go to common inflected forms (ran, running,
// happier) instead, so that words of running text are found too; each lists
// its base word first, then the base's synonyms of that part of speech.
//
// Synonyms of a word: the other words of each of its synsets, and the words
// of the synsets joined to them by similar-to and also-see, read in both
// directions. Only words of the thesaurus are listed, never the word itself,
// most relevant first: the word's more frequent senses first, in a sense its
// synset's own words before linked ones, then the synonym's tag count in
// that sense, then the synonym's commonness.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "database/records.h"
#include "tools/wordnet/wordnet_source.h"

// Dictionary word lists (one word a line), smallest first: a word of an
// earlier list counts as more common than one found only in a later one.
struct WordLists {
  std::unordered_map<std::string, int> tiers;  // word -> index of the first list holding it
  int listCount = 0;
};

bool ReadWordLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error);

// The list index of `word`, or listCount when no list holds it.
int WordTier(const WordLists& lists, const std::string& word);

struct ThesaurusOptions {
  int maxWords = kMaxWords;  // what a database can name beside its 4 reserved records
  int maxSynonyms = 30;      // what the pop-up holds
  int inflectionSlots = 8000;  // inflected forms at most
  int fewSynonyms = 3;  // a word with fewer true synonyms lists related words too,
  int maxRelated = 8;   // at most this many
};

struct ThesaurusEntry {
  std::string word;
  std::vector<std::string> synonyms;
  bool inflected = false;  // an inflected form given a place of its own
};

struct Thesaurus {
  std::vector<ThesaurusEntry> entries;  // in byte order of the words
  long linkCount = 0;
  int inflectedCount = 0;
};

Thesaurus BuildThesaurus(const WordNet& wordNet, const WordLists& lists, const ThesaurusOptions& options);

// One line per word: "word: synonym, synonym, ...". False when the file
// cannot be written whole.
bool WriteThesaurus(const Thesaurus& thesaurus, const std::string& path);
