// The default thesaurus made from WordNet: which words it holds and which
// synonyms each lists, in which order.
//
// Words: WordNet lemmas that IsUsableLemma accepts and that have something
// to list, and the inflected forms of them that a word list knows (ran,
// running, women, happier), ranked together by commonness: first the
// smallest dictionary word list that holds the word, then how often it was
// tagged in any sense (a form counts half its base's tags in that part of
// speech), then its number of senses, then shorter first, then by text.
// The most common are kept, up to the limit a database can name. A word
// whose synonyms all rank lower brings its best one along, so that no word
// is listed without synonyms; a form needs a chosen base, which it lists
// first, then the base's synonyms of that part of speech. A word that is
// also a form lists its bases first when the form is the likelier reading
// (found: find), else last.
//
// Synonyms of a word: the other words of each of its synsets, and the words
// of the synsets joined to them by similar-to and also-see, read in both
// directions; a word with fewer than three goes on with related words one
// link away (broader, then narrower, then derived words). Never an antonym
// or a word of an antonym's cluster, never a form of the word itself, and
// the comparative of another adjective (larger for big) only as related.
// Only words of the thesaurus are listed, never the word itself, most
// relevant first: true synonyms before related words, common ones (in the
// first commonLists word lists) before rare ones, then by how likely a
// reader takes the two to mean the same, summed over the senses they
// share: how often the word is met in that sense, times how much of the
// synonym's own use that sense is (full from half on), times how familiar
// the synonym is (its tags and word list), times how close the link is
// (one synset, similar-to, then also-see, a weak link). When the word's
// commonest sense is a verb with no synonym, makes a third of its uses or
// more and its broader word outscores every synonym, that word opens the list.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/records.h"
#include "tools/wordnet/wordnet_source.h"

// Dictionary word lists (one word a line), smallest first: a word of an
// earlier list counts as more common than one found only in a later one.
// A path may join several files with ":" into one list.
struct WordLists {
  std::unordered_map<std::string, int> tiers;  // word -> index of the first list holding it
  int listCount = 0;
  std::unordered_set<std::string> variants;  // other spellings of words (colour, organise)
};

// Reads the lists anew, forgetting the spellings too.
bool ReadWordLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error);
// Adds the words of spelling lists (British: colour, organise). A WordNet
// word found there and in no word list is another spelling: it is listed
// by no word, and has an entry of its own that lists its usual spelling
// first, then that word's synonyms, ranked as a form of it would be; so do
// its inflected forms found in the spelling lists (organisations).
bool ReadSpellingLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error);

// The list index of `word`, or listCount when no list holds it.
int WordTier(const WordLists& lists, const std::string& word);

struct ThesaurusOptions {
  int maxWords = kMaxWords;  // what a database can name beside its 4 reserved records
  int maxSynonyms = 30;      // what the pop-up holds
  int inflectionSlots = 8000;  // inflected forms at most
  int commonLists = 1;  // words of the first lists are common, the rest rare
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
  int variantCount = 0;  // other spellings given a place of their own
};

Thesaurus BuildThesaurus(const WordNet& wordNet, const WordLists& lists, const ThesaurusOptions& options);

// One line per word: "word: synonym, synonym, ...". False when the file
// cannot be written whole.
bool WriteThesaurus(const Thesaurus& thesaurus, const std::string& path);
