// Reading WordNet 3.0's database files. Each file is read whole and cut
// into lines and blank-separated fields; nothing is kept of a line but the
// numbers and words the thesaurus needs.
#include "tools/wordnet/wordnet_source.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

namespace {

struct DataFile {
  const char* name;
  PartOfSpeech part;
};

// Read in this order, so synset indices are given nouns first, then verbs, adjectives and adverbs,
// each in file order.
constexpr DataFile kDataFiles[] = {
    {"data.noun", kNoun},
    {"data.verb", kVerb},
    {"data.adj", kAdjective},
    {"data.adv", kAdverb},
};

// Each line of these lists yields one Inflection per base, tagged with the part of speech of its
// file.
constexpr DataFile kExceptionFiles[] = {
    {"noun.exc", kNoun},
    {"verb.exc", kVerb},
    {"adj.exc", kAdjective},
    {"adv.exc", kAdverb},
};

// The pointer symbols we read; instance links lead to proper nouns.
struct LinkSymbol {
  std::string_view symbol;
  Relation relation;
};

// Symbols are compared whole, so "@i" (instance hypernym) does not match "@" and is skipped with
// any other symbol not listed.
constexpr LinkSymbol kLinkSymbols[] = {
    {"&", Relation::kSimilar},  {"^", Relation::kAlsoSee}, {"@", Relation::kHypernym},
    {"~", Relation::kHyponym},  {"+", Relation::kDerived}, {"!", Relation::kAntonym},
};

// The relation a link bears read from its far end.
Relation Reverse(Relation relation) {
  // Similar-to, also-see, derived and antonym links read the same from either end, so only the
  // hypernym and hyponym pair swaps.
  if (relation == Relation::kHypernym) return Relation::kHyponym;
  if (relation == Relation::kHyponym) return Relation::kHypernym;
  return relation;
}

// A pointer may name a synset in a file not yet read, such as a noun pointing to a verb, so links
// wait here until every data file has given its synsets indices.
struct PendingLink {
  int synset;
  std::uint64_t target;  // SynsetKey of the far end
  int fromMember;
  int toMember;
  Relation relation;
};

// The part goes in the upper 32 bits and the offset in the lower, so the same offset in two files
// stays distinct: verb offset 5 gives 0x100000005.
std::uint64_t SynsetKey(PartOfSpeech part, std::uint32_t offset) {
  return std::uint64_t(part) << 32 | offset;
}

// Synset types n, v, a, s (adjective satellite) and r; -1 for anything else.
int PartOfType(std::string_view type) {
  // Satellites share data.adj with head adjectives, so both map to kAdjective and pass the part
  // check of ReadDataFile.
  if (type.size() != 1) return -1;
  switch (type[0]) {
    case 'n': return kNoun;
    case 'v': return kVerb;
    case 'a':
    case 's': return kAdjective;
    case 'r': return kAdverb;
  }
  return -1;
}

// Sense keys number the synset types 1 n, 2 v, 3 a, 4 r, 5 s.
int PartOfSenseType(char type) {
  switch (type) {
    case '1': return kNoun;
    case '2': return kVerb;
    case '3':
    case '5': return kAdjective;
    case '4': return kAdverb;
  }
  return -1;
}

bool ParseNumber(std::string_view field, std::uint32_t& value, int base = 10) {
  // The whole field must parse; "12x", an empty field or a value beyond 32 bits gives false.
  if (field.empty()) return false;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  return error == std::errc() && end == field.data() + field.size();
}

// Splits `text` into lines; calls `visit(line, lineNumber)` for each until
// it returns false.
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
  // Lines are counted from 1; a last line without '\n' is still visited, and a final '\n' adds no
  // empty line: "a\nb" and "a\nb\n" both give two lines.
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!visit(line, lineNumber)) return false;
  }
  return true;
}

// The blank-separated fields of a line, as views into it.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  // '\r' counts as a blank so that CRLF files split alike, and runs of blanks produce no empty
  // fields.
  fields.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\r')) ++at;
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\r') ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
}

// Adjectives may carry a syntactic marker: "galore(ip)".
std::string_view StripMarker(std::string_view lemma) {
  std::size_t open = lemma.find('(');
  // A lemma without '(' is returned whole.
  return open == std::string_view::npos ? lemma : lemma.substr(0, open);
}

WordId InternWord(WordNet& wordNet, std::string_view lemma) {
  // A lemma seen for the first time takes the next id and an empty sense list, keeping words,
  // senses and wordIds the same length.
  auto [place, added] = wordNet.wordIds.try_emplace(std::string(lemma), WordId(wordNet.words.size()));
  if (added) {
    wordNet.words.emplace_back(lemma);
    wordNet.senses.emplace_back();
  }
  return place->second;
}

std::string LineError(const std::string& path, int lineNumber, std::string_view what) {
  std::ostringstream message;
  message << path << ":" << lineNumber << ": " << what;
  return message.str();
}

// A synset line holds offset, file number, type, a hex word count, a word and lex-id pair per
// word, a pointer count, then four fields per pointer; the count checks come before any field is
// indexed. With word count "02", words sit at fields 4 and 6 and the pointer count at 8.
bool ReadDataFile(const std::string& path, PartOfSpeech part, WordNet& wordNet,
                  std::unordered_map<std::uint64_t, int>& synsetIndex,
                  std::vector<PendingLink>& pending, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<std::string_view> fields;
  return ForEachLine(text, [&](std::string_view line, int lineNumber) {
    // Licence lines begin with a blank.
    if (line.empty() || line[0] == ' ') return true;  // the licence preamble
    SplitFields(line, fields);
    std::uint32_t offset = 0, wordCount = 0, linkCount = 0;
    if (fields.size() < 4 || !ParseNumber(fields[0], offset) || PartOfType(fields[2]) != part ||
        !ParseNumber(fields[3], wordCount, 16) || fields.size() < 5 + 2 * std::size_t(wordCount) ||
        !ParseNumber(fields[4 + 2 * wordCount], linkCount) ||
        fields.size() < 5 + 2 * std::size_t(wordCount) + 4 * std::size_t(linkCount)) {
      error = LineError(path, lineNumber, "not a synset line");
      return false;
    }
    int synset = int(wordNet.synsets.size());
    // The synset's position in wordNet.synsets is recorded under its key so that pending links and
    // sense lines can find it.
    synsetIndex[SynsetKey(part, offset)] = synset;
    Synset& entry = wordNet.synsets.emplace_back();
    entry.part = part;
    for (std::uint32_t i = 0; i < wordCount; ++i) {
      std::string_view lemma = StripMarker(fields[4 + 2 * i]);
      // Unusable lemmas still get a member, with word -1, so member positions stay equal to
      // WordNet's word numbers, which pointers name.
      SynsetMember member;
      if (IsUsableLemma(lemma)) {
        member.word = InternWord(wordNet, lemma);
        wordNet.senses[member.word].push_back({synset, int(i)});
      }
      entry.members.push_back(member);
    }
    std::size_t at = 5 + 2 * wordCount;
    for (std::uint32_t i = 0; i < linkCount; ++i, at += 4) {
      std::string_view symbol = fields[at];
      auto known = std::find_if(std::begin(kLinkSymbols), std::end(kLinkSymbols),
                                [&](const LinkSymbol& link) { return link.symbol == symbol; });
      // The loop's own step still moves `at` past the skipped pointer's four fields.
      if (known == std::end(kLinkSymbols)) continue;
      std::uint32_t target = 0, ends = 0;
      int targetPart = PartOfType(fields[at + 2]);
      if (!ParseNumber(fields[at + 1], target) || targetPart < 0 || !ParseNumber(fields[at + 3], ends, 16)) {
        error = LineError(path, lineNumber, "not a pointer");
        return false;
      }
      // "0000" joins whole synsets; otherwise source and target word numbers, 1-based.
      pending.push_back({synset, SynsetKey(PartOfSpeech(targetPart), target), int(ends >> 8) - 1,
                         int(ends & 0xff) - 1, known->relation});
    }
    return true;
  });
}

// A sense key reads "lemma%type:..."; the tag count and sense number land on each member of the
// keyed synset that holds the lemma.
bool ReadSenseIndex(const std::string& path, WordNet& wordNet,
                    const std::unordered_map<std::uint64_t, int>& synsetIndex, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<std::string_view> fields;
  return ForEachLine(text, [&](std::string_view line, int lineNumber) {
    if (line.empty()) return true;
    SplitFields(line, fields);
    std::uint32_t offset = 0, senseNumber = 0, tagCount = 0;
    // fields is checked for emptiness first so fields[0] is never read on an empty split.
    std::size_t percent = fields.empty() ? std::string_view::npos : fields[0].find('%');
    if (fields.size() < 4 || percent == std::string_view::npos || percent + 1 >= fields[0].size() ||
        !ParseNumber(fields[1], offset) || !ParseNumber(fields[2], senseNumber) ||
        !ParseNumber(fields[3], tagCount)) {
      error = LineError(path, lineNumber, "not a sense line");
      return false;
    }
    std::string_view lemma = fields[0].substr(0, percent);
    int part = PartOfSenseType(fields[0][percent + 1]);
    auto word = wordNet.wordIds.find(std::string(lemma));
    // Lemmas never interned, being unusable or in no synset, and unknown type digits are passed
    // over without error.
    if (part < 0 || word == wordNet.wordIds.end()) return true;
    auto synset = synsetIndex.find(SynsetKey(PartOfSpeech(part), offset));
    if (synset == synsetIndex.end()) return true;
    for (SynsetMember& member : wordNet.synsets[synset->second].members) {
      if (member.word == word->second) {
        member.tagCount = int(tagCount);
        member.senseNumber = int(senseNumber);
      }
    }
    return true;
  });
}

bool ReadExceptions(const std::string& path, PartOfSpeech part, WordNet& wordNet, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<std::string_view> fields;
  return ForEachLine(text, [&](std::string_view line, int) {
    SplitFields(line, fields);
    // A blank line gives no fields and adds nothing; pairs whose form equals the base, or where
    // either word is unusable, are dropped.
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (fields[i] != fields[0] && IsUsableLemma(fields[0]) && IsUsableLemma(fields[i]))
        wordNet.exceptions.push_back({std::string(fields[0]), std::string(fields[i]), part});
    }
    return true;
  });
}

}  // namespace

bool IsUsableLemma(std::string_view lemma) {
  // Capitals, digits and the '_' that joins collocations all fail the check below.
  if (lemma.empty() || lemma.back() == '-') return false;
  return std::all_of(lemma.begin(), lemma.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '\''; });
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  // Binary mode keeps the bytes as they are; stray '\r' is left for SplitFields to treat as a
  // blank.
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  // An empty file is read as empty text and still counts as success.
  if (file.bad()) return false;
  text = std::move(contents).str();
  return true;
}

bool ReadWordNet(const std::string& directory, WordNet& wordNet, std::string& error) {
  // Any earlier contents are dropped; a directory "wn" becomes the prefix "wn/", and an empty one
  // reads from the current directory.
  wordNet = WordNet();
  std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  std::unordered_map<std::uint64_t, int> synsetIndex;
  std::vector<PendingLink> pending;
  // All data files must be read before links are resolved, since a pointer may lead into any of
  // them.
  for (const DataFile& file : kDataFiles) {
    if (!ReadDataFile(prefix + file.name, file.part, wordNet, synsetIndex, pending, error)) return false;
  }
  for (const PendingLink& link : pending) {
    // Links whose target is in no data file are dropped; the others are stored at both ends with
    // the members swapped and the relation reversed.
    auto target = synsetIndex.find(link.target);
    if (target == synsetIndex.end()) continue;
    wordNet.synsets[link.synset].links.push_back({target->second, link.fromMember, link.toMember, link.relation});
    wordNet.synsets[target->second].links.push_back(
        {link.synset, link.toMember, link.fromMember, Reverse(link.relation)});
  }
  // WordNet states most of these links at both ends already.
  for (Synset& synset : wordNet.synsets) {
    auto order = [](const SynsetLink& a, const SynsetLink& b) {
      return std::tie(a.synset, a.fromMember, a.toMember, a.relation) <
             std::tie(b.synset, b.fromMember, b.toMember, b.relation);
    };
    auto same = [](const SynsetLink& a, const SynsetLink& b) {
      return a.synset == b.synset && a.fromMember == b.fromMember && a.toMember == b.toMember &&
             a.relation == b.relation;
    };
    // std::unique only removes adjacent equals, so the sort must come first to bring duplicate
    // links together.
    std::sort(synset.links.begin(), synset.links.end(), order);
    synset.links.erase(std::unique(synset.links.begin(), synset.links.end(), same), synset.links.end());
  }
  // The sense index comes after the data files because it needs synsetIndex and the interned
  // words.
  if (!ReadSenseIndex(prefix + "index.sense", wordNet, synsetIndex, error)) return false;
  for (const DataFile& file : kExceptionFiles) {
    if (!ReadExceptions(prefix + file.name, file.part, wordNet, error)) return false;
  }
  return true;
}
