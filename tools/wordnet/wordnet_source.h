// What the thesaurus generator takes from WordNet 3.0: the synsets with the
// words we can use, the links between them that a thesaurus can use (and
// the antonyms, which it must keep out), how often each word was seen in
// each sense, and the irregular inflections.
//
// Files read from the WordNet directory (the layout of wndb(5WN)):
//   data.noun data.verb data.adj data.adv   one synset per line
//   index.sense                             sense key, offset, sense number, tag count
//   noun.exc verb.exc adj.exc adv.exc       "form base [base ...]" per line
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum PartOfSpeech : int { kNoun = 0, kVerb = 1, kAdjective = 2, kAdverb = 3 };
inline constexpr int kPartCount = 4;

using WordId = int;  // index into WordNet::words; -1 for a lemma we do not use

struct SynsetMember {
  WordId word = -1;
  int tagCount = 0;        // times this word was tagged in this sense
  int senseNumber = 9999;  // the word's rank among its senses of this part of speech
};

// How the far end of a link relates to the near end. Similar-to and
// also-see join synsets of like meaning; the rest give related words.
enum class Relation : int { kSimilar, kAlsoSee, kHypernym, kHyponym, kDerived, kAntonym };

// A link, stored at both ends so that every link reads in both directions
// (a hypernym read backwards is a hyponym). A member of -1 stands for the
// whole synset.
struct SynsetLink {
  int synset = 0;
  int fromMember = -1;
  int toMember = -1;
  Relation relation = Relation::kSimilar;
};

struct Synset {
  PartOfSpeech part = kNoun;
  std::vector<SynsetMember> members;
  std::vector<SynsetLink> links;
};

struct WordSense {
  int synset = 0;
  int member = 0;
};

struct Inflection {
  std::string form;
  std::string base;
  PartOfSpeech part = kNoun;
};

struct WordNet {
  std::vector<Synset> synsets;
  std::vector<std::string> words;  // usable lemmas, lower case
  std::unordered_map<std::string, WordId> wordIds;
  std::vector<std::vector<WordSense>> senses;  // per WordId, in file order
  std::vector<Inflection> exceptions;          // from the *.exc lists
};

// A lemma we can offer: one word of a-z, hyphen and apostrophe that does
// not end in "-" (a stored word ending so reads as deleted). Capitals mark
// proper nouns, which a thesaurus of ordinary words leaves out.
bool IsUsableLemma(std::string_view lemma);

// Reads the WordNet files in `directory`. False with `error` set when a
// file is missing or a line cannot be understood.
bool ReadWordNet(const std::string& directory, WordNet& wordNet, std::string& error);

// The whole file in `text`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text);
