// Choosing the words and ordering the synonyms. Every order here ends in a
// comparison of texts, so the same input always gives the same thesaurus.
#include "tools/wordnet/thesaurus.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "database/records.h"
#include "tools/wordnet/inflection.h"

namespace {

// A word offered to a word, with what makes it relevant; smaller first.
// True synonyms come before related words and common words before rare
// ones, then the likelier the two words mean the same when met in text.
struct Candidate {
  int group = 0;       // 0 a synonym, 1 a related word
  int rare = 0;        // 1 when missing from the first (smallest) word list
  double score = 0;    // how likely a reader takes the two words to mean the same; larger first
  int rank = 0;        // the word's commonness rank, unique
  int senseOrder = 0;  // the word's most frequent sense that offers it, 0 the first
  int kind = 0;        // a Kind, how that sense reached it
  WordId word = -1;
  bool verbSense = false;  // offered by a sense of the word as a verb
};

// How a candidate was reached from the word's sense, closest first.
enum Kind : int { kSameSynset, kSimilar, kAlsoSee, kHypernym, kHyponym, kDerived, kDerivedOtherPart };

bool operator<(const Candidate& a, const Candidate& b) {
  return std::tie(a.group, a.rare, b.score, a.rank) < std::tie(b.group, b.rare, a.score, b.rank);
}

struct Builder {
  const WordNet& wordNet;
  const WordLists& lists;
  const ThesaurusOptions& options;
  std::vector<int> rank;                   // per WordId: 0 is the most common
  std::vector<WordId> ranked;              // WordIds by rank
  std::vector<std::vector<Candidate>> candidates;  // per WordId, best first
  std::vector<char> inSet;
  std::vector<int> seen;  // stamps for removing repeats
  int stamp = 0;
  std::vector<int> tier;                  // per WordId: WordTier
  std::vector<int> tags;                  // per WordId: times tagged in any sense
  std::vector<char> comparative;  // per WordId: the -er or -est of some adjective (larger, best)
  std::vector<char> variant;      // per WordId: another spelling of a word (colour), listed by none
  std::unordered_map<std::string, std::vector<std::string>> irregular;  // base -> its irregular forms
};

constexpr unsigned kAllParts = (1u << kPartCount) - 1;

void RankWords(Builder& b) {
  const WordNet& wn = b.wordNet;
  std::size_t count = wn.words.size();
  std::vector<int>& tier = b.tier;
  std::vector<int>& tags = b.tags;
  tier.assign(count, 0);
  tags.assign(count, 0);
  for (std::size_t w = 0; w < count; ++w) {
    tier[w] = WordTier(b.lists, wn.words[w]);
    for (const WordSense& sense : wn.senses[w]) tags[w] += wn.synsets[sense.synset].members[sense.member].tagCount;
  }
  b.ranked.resize(count);
  std::iota(b.ranked.begin(), b.ranked.end(), 0);
  std::sort(b.ranked.begin(), b.ranked.end(), [&](WordId x, WordId y) {
    return std::make_tuple(tier[x], -tags[x], -int(wn.senses[x].size()), wn.words[x].size(), std::cref(wn.words[x])) <
           std::make_tuple(tier[y], -tags[y], -int(wn.senses[y].size()), wn.words[y].size(), std::cref(wn.words[y]));
  });
  b.rank.resize(count);
  for (std::size_t r = 0; r < count; ++r) b.rank[b.ranked[r]] = int(r);
}

// Which lemmas are degrees of an adjective, and each base's irregular forms.
void MarkForms(Builder& b) {
  const WordNet& wn = b.wordNet;
  b.comparative.assign(wn.words.size(), 0);
  auto mark = [&](const std::string& form) {
    auto id = wn.wordIds.find(form);
    if (id != wn.wordIds.end()) b.comparative[id->second] = 1;
  };
  for (const Inflection& exception : wn.exceptions) {
    b.irregular[exception.base].push_back(exception.form);
    if (exception.part == kAdjective) mark(exception.form);
  }
  for (WordId w = 0; w < WordId(wn.words.size()); ++w) {
    for (const WordSense& sense : wn.senses[w]) {
      if (wn.synsets[sense.synset].part != kAdjective) continue;
      for (const InflectedForm& form : RegularForms(wn.words[w], kAdjective)) mark(form.text);
      break;
    }
  }
}

// The word's senses of the parts in `parts`, most frequent first.
std::vector<WordSense> OrderedSenses(const Builder& b, WordId word, unsigned parts) {
  const WordNet& wn = b.wordNet;
  std::vector<WordSense> senses;
  for (const WordSense& sense : wn.senses[word]) {
    if (parts & (1u << wn.synsets[sense.synset].part)) senses.push_back(sense);
  }
  auto key = [&](const WordSense& sense) {
    const SynsetMember& member = wn.synsets[sense.synset].members[sense.member];
    return std::make_tuple(-member.tagCount, member.senseNumber, int(wn.synsets[sense.synset].part), sense.synset);
  };
  std::stable_sort(senses.begin(), senses.end(),
                   [&](const WordSense& x, const WordSense& y) { return key(x) < key(y); });
  return senses;
}

// Texts that are forms of `word` itself ("worse" of "bad", "turning" of
// "turn"): a form says nothing a thesaurus should offer for its base.
std::vector<std::string> OwnForms(const Builder& b, WordId word) {
  const std::string& text = b.wordNet.words[word];
  unsigned parts = 0;
  for (const WordSense& sense : b.wordNet.senses[word]) parts |= 1u << b.wordNet.synsets[sense.synset].part;
  std::vector<std::string> forms;
  for (int p = 0; p < kPartCount; ++p) {
    if (!(parts & (1u << p))) continue;
    for (const InflectedForm& form : RegularForms(text, PartOfSpeech(p))) forms.push_back(form.text);
  }
  auto irregular = b.irregular.find(text);
  if (irregular != b.irregular.end()) forms.insert(forms.end(), irregular->second.begin(), irregular->second.end());
  return forms;
}

// How strongly a link of each kind says that its two ends mean the same.
// Also-see joins neighbouring meanings (fast: sudden), not the same one.
double Relevance(int kind) {
  static constexpr double kWeights[] = {1.0, 0.8, 0.25, 1.0, 0.7, 0.5, 0.4};
  return kWeights[kind];
}

int KindOf(Relation relation, bool samePart) {
  switch (relation) {
    case Relation::kSimilar: return kSimilar;
    case Relation::kAlsoSee: return kAlsoSee;
    case Relation::kHypernym: return kHypernym;
    case Relation::kHyponym: return kHyponym;
    case Relation::kDerived:
    case Relation::kAntonym: break;
  }
  return samePart ? kDerived : kDerivedOtherPart;
}

// A sense that makes at least this share of a word's uses is one of its
// own; a word offered through a sense of a smaller share counts for less.
constexpr double kOwnSenseShare = 0.5;
// A verb's commonest sense without synonym opens with its broader word only
// when it makes at least this share of the verb's uses.
constexpr double kOpeningShare = 1.0 / 3;

// How readily a reader takes a word in: the more often it was tagged and
// the smaller the common word list that holds it, the better; each list
// nearer the commonest counts once more.
double Familiarity(const Builder& b, WordId word) {
  int lists = std::max(1, b.options.commonLists);
  int tier = std::min(b.tier[word], lists - 1);
  return std::log2(b.tags[word] + 2.0) * double(lists - tier);
}

// Everything the word's senses of `parts` offer, best first, each word
// once: its synsets' words, similar-to and also-see synsets' words, then
// as related words the hypernyms, hyponyms and derived words one link
// away. Never an antonym of the word in any sense, never a form of it.
std::vector<Candidate> CandidatesOf(Builder& b, WordId word, unsigned parts) {
  const WordNet& wn = b.wordNet;
  std::vector<Candidate> found;
  ++b.stamp;
  b.seen[word] = b.stamp;
  for (const std::string& form : OwnForms(b, word)) {
    auto id = wn.wordIds.find(form);
    if (id != wn.wordIds.end()) b.seen[id->second] = b.stamp;
  }
  // Antonyms stand between words, but their synsets and the synsets
  // similar to them hold the indirect antonyms ("hot": "cold", "chilly",
  // "icy"), which no link of like meaning may bring back.
  auto exclude = [&](const Synset& synset) {
    for (const SynsetMember& member : synset.members) {
      if (member.word >= 0) b.seen[member.word] = b.stamp;
    }
  };
  for (const WordSense& sense : wn.senses[word]) {
    for (const SynsetLink& link : wn.synsets[sense.synset].links) {
      if (link.relation != Relation::kAntonym || (link.fromMember >= 0 && link.fromMember != sense.member)) continue;
      const Synset& opposite = wn.synsets[link.synset];
      exclude(opposite);
      for (const SynsetLink& similar : opposite.links) {
        if (similar.relation == Relation::kSimilar) exclude(wn.synsets[similar.synset]);
      }
    }
  }
  std::vector<WordSense> senses = OrderedSenses(b, word, parts);
  // How likely a sense of a word is met, by its tag count, each sense
  // counted once more so that untagged senses are not impossible.
  auto likelihood = [&](WordId w, int tagCount) {
    return double(tagCount + 1) / double(b.tags[w] + int(wn.senses[w].size()));
  };
  std::unordered_map<WordId, std::size_t> index;  // candidate word -> its place in `found`
  auto offer = [&](int senseOrder, int kind, const Synset& synset, const SynsetMember& member) {
    if (member.word < 0 || b.seen[member.word] == b.stamp || b.variant[member.word]) return;
    int group = kind <= kAlsoSee ? 0 : 1;
    // The comparative of another adjective is a degree of it, not a synonym (big: larger).
    if (synset.part == kAdjective && b.comparative[member.word]) group = 1;
    const SynsetMember& own = wn.synsets[senses[senseOrder].synset].members[senses[senseOrder].member];
    // A word met in this sense only now and then is read in its other
    // senses first (bad: pretty), however common it is.
    double typical = std::min(1.0, likelihood(member.word, member.tagCount) / kOwnSenseShare);
    double score = Relevance(kind) * likelihood(word, own.tagCount) * typical * Familiarity(b, member.word);
    bool verb = wn.synsets[senses[senseOrder].synset].part == kVerb;
    auto [place, added] = index.try_emplace(member.word, found.size());
    if (!added) {
      // A word met again: through another sense or link it means the
      // same more often; as a true synonym it counts only as such.
      Candidate& c = found[place->second];
      if (group == c.group) c.score += score;
      if (group < c.group) c = {group, c.rare, score, c.rank, senseOrder, kind, c.word, verb};
      return;
    }
    int rare = b.tier[member.word] >= b.options.commonLists ? 1 : 0;
    found.push_back({group, rare, score, b.rank[member.word], senseOrder, kind, member.word, verb});
  };
  for (int order = 0; order < int(senses.size()); ++order) {
    const Synset& synset = wn.synsets[senses[order].synset];
    for (const SynsetMember& member : synset.members) offer(order, kSameSynset, synset, member);
    for (const SynsetLink& link : synset.links) {
      if (link.relation == Relation::kAntonym) continue;
      if (link.fromMember >= 0 && link.fromMember != senses[order].member) continue;
      const Synset& target = wn.synsets[link.synset];
      int kind = KindOf(link.relation, target.part == synset.part);
      if (link.toMember < 0) {
        for (const SynsetMember& member : target.members) offer(order, kind, target, member);
      } else if (link.toMember < int(target.members.size())) {
        offer(order, kind, target, target.members[link.toMember]);
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool HasSynonymInSet(const Builder& b, WordId word) {
  for (const Candidate& c : b.candidates[word]) {
    if (b.inSet[c.word] && (c.group == 0 || b.options.maxRelated > 0)) return true;
  }
  return false;
}

int LinkLimit(const Builder& b, const std::string& word) {
  return std::max(0, std::min(b.options.maxSynonyms, (kMaxEntryLength - int(word.size())) / 2));
}

// False when the synonym is not added: the word itself, a repeat, no room.
bool AppendSynonym(const Builder& b, ThesaurusEntry& entry, WordId synonym) {
  const std::string& text = b.wordNet.words[synonym];
  if (text == entry.word || int(entry.synonyms.size()) >= LinkLimit(b, entry.word)) return false;
  if (std::find(entry.synonyms.begin(), entry.synonyms.end(), text) != entry.synonyms.end()) return false;
  entry.synonyms.push_back(text);
  return true;
}

// The share of the word's tagged uses that its most frequent sense takes.
double FirstSenseShare(const Builder& b, WordId word) {
  int most = 0;
  for (const WordSense& sense : b.wordNet.senses[word])
    most = std::max(most, b.wordNet.synsets[sense.synset].members[sense.member].tagCount);
  return b.tags[word] > 0 ? double(most) / b.tags[word] : 0.0;
}

// The chosen words among `candidates`, true synonyms first; a word with
// few of them goes on with some related words, so that the list helps.
// When the word's commonest sense is a verb with no synonym ("run" as in
// running), the first word offered is its broader word all the same
// ("hurry"), not a synonym of some rarer sense ("escape"). The broader
// word of a noun is too often an abstraction ("right": "abstraction"),
// a narrower one too often an instance ("light": "sun").
void AppendCandidates(const Builder& b, ThesaurusEntry& entry, WordId word, const std::vector<Candidate>& candidates) {
  int synonyms = 0, related = 0;
  auto chosenInFirstSense = [&](const Candidate& c) { return b.inSet[c.word] && c.senseOrder == 0; };
  if (b.options.maxRelated > 0 && std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        return chosenInFirstSense(c) && c.group == 0;
      })) {
    auto first = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return chosenInFirstSense(c) && c.verbSense && c.kind == kHypernym && c.rare == 0 && c.group == 1;
    });
    // Only where that sense is what a reader most likely means: "play" as
    // in games is under a quarter of its uses, and a play is a drama.
    auto best = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return b.inSet[c.word]; });
    bool opens = first != candidates.end() &&
                 (best == candidates.end() || best->group != 0 || best->score < first->score) &&
                 FirstSenseShare(b, word) >= kOpeningShare;
    if (opens && AppendSynonym(b, entry, first->word)) ++related;
  }
  for (const Candidate& c : candidates) {
    if (!b.inSet[c.word]) continue;
    if (c.group == 0) {
      AppendSynonym(b, entry, c.word);
      ++synonyms;
    } else if (synonyms < b.options.fewSynonyms && related < b.options.maxRelated) {
      if (AppendSynonym(b, entry, c.word)) ++related;
    }
  }
}

struct BaseOf {
  WordId base;
  PartOfSpeech part;
  friend bool operator==(const BaseOf&, const BaseOf&) = default;
};

bool HasPart(const Builder& b, WordId word, PartOfSpeech part) {
  for (const WordSense& sense : b.wordNet.senses[word]) {
    if (b.wordNet.synsets[sense.synset].part == part) return true;
  }
  return false;
}

// Inflected forms that a word list knows of the words that have something
// to list, each with its base words and their parts of speech, bases by
// rank. A form that is a word of its own with something to list is left
// to compete as that word.
std::map<std::string, std::vector<BaseOf>> InflectedForms(const Builder& b) {
  const WordNet& wn = b.wordNet;
  std::map<std::string, std::vector<BaseOf>> forms;
  auto add = [&](const std::string& form, WordId base, PartOfSpeech part) {
    if (form == wn.words[base] || !IsUsableLemma(form) || WordTier(b.lists, form) == b.lists.listCount) return;
    forms[form].push_back({base, part});
  };
  for (const Inflection& exception : wn.exceptions) {
    auto base = wn.wordIds.find(exception.base);
    if (base != wn.wordIds.end() && !b.candidates[base->second].empty() && HasPart(b, base->second, exception.part))
      add(exception.form, base->second, exception.part);
  }
  // Where the exception lists give a word's form of some kind, the regular
  // spelling of that kind is no form of it.
  std::map<std::pair<WordId, PartOfSpeech>, std::vector<FormKind>> irregularKinds;
  for (const Inflection& exception : wn.exceptions) {
    auto base = wn.wordIds.find(exception.base);
    if (base != wn.wordIds.end())
      irregularKinds[{base->second, exception.part}].push_back(KindOfIrregular(exception.form, exception.part));
  }
  for (WordId w : b.ranked) {
    if (b.candidates[w].empty()) continue;
    for (int p = 0; p < kPartCount; ++p) {
      PartOfSpeech part = PartOfSpeech(p);
      if (!HasPart(b, w, part)) continue;
      auto irregular = irregularKinds.find({w, part});
      for (const InflectedForm& form : RegularForms(wn.words[w], part)) {
        if (irregular != irregularKinds.end() &&
            std::find(irregular->second.begin(), irregular->second.end(), form.kind) != irregular->second.end())
          continue;
        add(form.text, w, part);
      }
    }
  }
  for (auto& [form, bases] : forms) {
    std::sort(bases.begin(), bases.end(), [&](const BaseOf& x, const BaseOf& y) {
      return std::make_tuple(b.rank[x.base], int(x.part)) < std::make_tuple(b.rank[y.base], int(y.part));
    });
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
  }
  return forms;
}

// How often a form is likely seen: its best base's tags in the parts of
// speech the form belongs to ("women": the noun "woman"'s).
int FormScore(const Builder& b, const std::vector<BaseOf>& bases) {
  const WordNet& wn = b.wordNet;
  int tags = 0;
  for (const WordSense& sense : wn.senses[bases.front().base]) {
    const Synset& synset = wn.synsets[sense.synset];
    for (const BaseOf& base : bases) {
      if (base.base == bases.front().base && base.part == synset.part) tags += synset.members[sense.member].tagCount;
    }
  }
  return tags;
}

// A word or an inflected form that may get a place.
struct Contender {
  int tier = 0;   // the first word list holding it
  int score = 0;  // how often it is likely seen: twice the word's tag count, or its base's in that part
  int isForm = 0;
  int senses = 0;
  bool variant = false;  // another spelling, which takes no inflection slot
  WordId word = -1;                                // a word of WordNet's, or
  const std::string* form = nullptr;               // an inflected form
  const std::vector<BaseOf>* bases = nullptr;
  const std::string& Text(const WordNet& wn) const { return form ? *form : wn.words[word]; }
};

// Words and forms compete for the places by commonness alone: first the
// smallest word list holding them, then how often they were tagged (a form
// counts half of its base's tags in that part of speech: "women" beside
// "woman"). A word whose synonyms all rank lower than the entries chosen so
// far brings its best one along ("health" brings "wellness"), so that every
// word lists at least one; a form needs a chosen base to list first. At
// most `maxForms` forms.
std::vector<const Contender*> ChooseEntries(Builder& b, const std::vector<Contender>& contenders, int limit,
                                            int maxForms) {
  const WordNet& wn = b.wordNet;
  b.inSet.assign(wn.words.size(), 0);
  std::vector<const Contender*> order;
  for (const Contender& c : contenders) order.push_back(&c);
  auto key = [&](const Contender* c) {
    return std::make_tuple(c->tier, -c->score, c->isForm, -c->senses, c->Text(wn).size(), std::cref(c->Text(wn)));
  };
  std::sort(order.begin(), order.end(), [&](const Contender* x, const Contender* y) { return key(x) < key(y); });
  std::vector<const Contender*> forms;
  int size = 0, inflections = 0;
  for (const Contender* c : order) {
    if (size == limit) break;
    if (c->form) {
      if ((!c->variant && inflections == maxForms) || LinkLimit(b, *c->form) == 0) continue;
      bool hasBase = std::any_of(c->bases->begin(), c->bases->end(), [&](const BaseOf& base) { return b.inSet[base.base]; });
      if (hasBase) forms.push_back(c), ++size, inflections += c->variant ? 0 : 1;
      continue;
    }
    WordId w = c->word;
    if (b.inSet[w] || LinkLimit(b, wn.words[w]) == 0) continue;
    const Candidate& best = b.candidates[w].front();
    if (HasSynonymInSet(b, w)) {
      b.inSet[w] = 1, ++size;
    } else if (size + 2 <= limit && (best.group == 0 || b.options.maxRelated > 0) &&
               LinkLimit(b, wn.words[best.word]) > 0) {
      b.inSet[w] = 1, b.inSet[best.word] = 1, size += 2;
    }
  }
  return forms;
}

ThesaurusEntry InflectedEntry(Builder& b, const std::string& form, const std::vector<BaseOf>& bases) {
  ThesaurusEntry entry{form, {}, true};
  // Bases come by rank, so a base's parts of speech are adjacent: "goes"
  // takes the synonyms of both the noun and the verb "go", by sense frequency.
  std::vector<std::pair<WordId, unsigned>> parts;
  for (const BaseOf& base : bases) {
    if (!b.inSet[base.base]) continue;
    if (parts.empty() || parts.back().first != base.base) parts.push_back({base.base, 0});
    parts.back().second |= 1u << base.part;
  }
  for (const auto& [base, mask] : parts) AppendSynonym(b, entry, base);
  for (const auto& [base, mask] : parts) AppendCandidates(b, entry, base, CandidatesOf(b, base, mask));
  return entry;
}

// Words of the spelling lists that no ordinary word list holds are other
// spellings ("colour", "organise") of a word that WordNet puts in every one
// of their synsets. Each is marked so that no word lists it, and gets that
// word as its base in every part of speech both have; where several words
// qualify, the one spelled most alike ("colour": "color", not "hue"), and
// none unless the first half of the two is spelled the same ("aeroplane"
// and "airplane" are no spellings of one word to a program).
std::map<std::string, std::vector<BaseOf>> SpellingVariants(Builder& b) {
  const WordNet& wn = b.wordNet;
  b.variant.assign(wn.words.size(), 0);
  for (WordId w = 0; w < WordId(wn.words.size()); ++w) {
    if (b.tier[w] == b.lists.listCount && b.lists.variants.count(wn.words[w])) b.variant[w] = 1;
  }
  std::map<std::string, std::vector<BaseOf>> variants;
  for (WordId w = 0; w < WordId(wn.words.size()); ++w) {
    if (!b.variant[w] || wn.senses[w].empty()) continue;
    std::map<WordId, int> shared;  // word -> synsets it shares with w
    for (const WordSense& sense : wn.senses[w]) {
      for (const SynsetMember& member : wn.synsets[sense.synset].members) {
        if (member.word >= 0 && member.word != w && !b.variant[member.word]) ++shared[member.word];
      }
    }
    const std::string& text = wn.words[w];
    auto samePrefix = [&](WordId other) {
      const std::string& o = wn.words[other];
      return int(std::mismatch(text.begin(), text.end(), o.begin(), o.end()).first - text.begin());
    };
    auto alike = [&](WordId other) { return std::make_tuple(-samePrefix(other), b.rank[other]); };
    WordId base = -1;
    for (const auto& [other, count] : shared) {
      if (count == int(wn.senses[w].size()) && 2 * samePrefix(other) >= int(text.size()) &&
          (base < 0 || alike(other) < alike(base)))
        base = other;
    }
    if (base < 0) continue;
    for (int p = 0; p < kPartCount; ++p) {
      if (HasPart(b, w, PartOfSpeech(p)) && HasPart(b, base, PartOfSpeech(p)))
        variants[text].push_back({base, PartOfSpeech(p)});
    }
  }
  // Their inflected forms that a spelling list knows ("organisations",
  // "realised") lead to the same word, in that part of speech.
  std::map<std::string, std::vector<BaseOf>> forms;
  for (const auto& [variant, bases] : variants) {
    for (const BaseOf& base : bases) {
      for (const InflectedForm& form : RegularForms(variant, base.part)) {
        if (!b.lists.variants.count(form.text) || WordTier(b.lists, form.text) != b.lists.listCount ||
            wn.wordIds.count(form.text))
          continue;
        std::vector<BaseOf>& formBases = forms[form.text];
        if (std::find(formBases.begin(), formBases.end(), base) == formBases.end()) formBases.push_back(base);
      }
    }
  }
  variants.merge(forms);
  return variants;
}

}  // namespace

namespace {

// Calls `take` with every line of the files named in `joined` ("a:b"
// names two), a carriage return before the line feed dropped.
template <typename Take>
bool ReadListFiles(const std::string& joined, std::string& error, Take take) {
  for (std::size_t from = 0; from <= joined.size();) {
    std::size_t colon = std::min(joined.find(':', from), joined.size());
    std::string path = joined.substr(from, colon - from);
    from = colon + 1;
    std::string text;
    if (!ReadWholeFile(path, text)) {
      error = "cannot read " + path;
      return false;
    }
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = std::min(text.find('\n', at), text.size());
      std::size_t stop = end > at && text[end - 1] == '\r' ? end - 1 : end;
      if (stop > at) take(text.substr(at, stop - at));
      at = end + 1;
    }
  }
  return true;
}

}  // namespace

bool ReadWordLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error) {
  lists = WordLists();
  for (const std::string& joined : paths) {
    if (!ReadListFiles(joined, error, [&](std::string word) { lists.tiers.try_emplace(std::move(word), lists.listCount); }))
      return false;
    ++lists.listCount;
  }
  return true;
}

bool ReadSpellingLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error) {
  for (const std::string& joined : paths) {
    if (!ReadListFiles(joined, error, [&](std::string word) { lists.variants.insert(std::move(word)); })) return false;
  }
  return true;
}

int WordTier(const WordLists& lists, const std::string& word) {
  auto found = lists.tiers.find(word);
  return found == lists.tiers.end() ? lists.listCount : found->second;
}

Thesaurus BuildThesaurus(const WordNet& wordNet, const WordLists& lists, const ThesaurusOptions& options) {
  Builder b{wordNet, lists, options, {}, {}, {}, {}, {}, 0, {}, {}, {}, {}, {}};
  std::size_t count = wordNet.words.size();
  b.seen.assign(count, 0);
  RankWords(b);
  MarkForms(b);
  std::map<std::string, std::vector<BaseOf>> variants = SpellingVariants(b);
  b.candidates.resize(count);
  for (WordId w = 0; w < WordId(count); ++w) {
    if (!b.variant[w]) b.candidates[w] = CandidatesOf(b, w, kAllParts);
  }

  int maxWords = std::max(0, options.maxWords);
  std::map<std::string, std::vector<BaseOf>> forms = InflectedForms(b);
  for (const auto& [variant, bases] : variants) forms.erase(variant);  // "travelled" is a spelling first
  std::vector<Contender> contenders;
  for (WordId w = 0; w < WordId(count); ++w) {
    if (!b.candidates[w].empty())
      contenders.push_back({b.tier[w], 2 * b.tags[w], 0, int(wordNet.senses[w].size()), false, w, nullptr, nullptr});
  }
  for (const auto& [form, bases] : forms) {
    auto known = wordNet.wordIds.find(form);
    if (known != wordNet.wordIds.end() && !b.candidates[known->second].empty()) continue;
    contenders.push_back({WordTier(lists, form), FormScore(b, bases), 1, 0, false, -1, &form, &bases});
  }
  // Another spelling ranks as a form of its base would.
  for (const auto& [variant, bases] : variants)
    contenders.push_back({b.tier[bases.front().base], FormScore(b, bases), 1, 0, true, -1, &variant, &bases});
  std::vector<const Contender*> newForms = ChooseEntries(b, contenders, maxWords, std::max(0, options.inflectionSlots));

  Thesaurus thesaurus;
  for (WordId w : b.ranked) {
    if (!b.inSet[w]) continue;
    ThesaurusEntry& entry = thesaurus.entries.emplace_back();
    entry.word = wordNet.words[w];
    // A word that is also an inflected form lists its bases too: first
    // when the form is the likelier reading ("found": "find", "eyes":
    // "eye"), as the contenders were scored; else last, room permitting.
    auto inflected = forms.find(entry.word);
    bool basesFirst = inflected != forms.end() && FormScore(b, inflected->second) > 2 * b.tags[w];
    auto appendBases = [&] {
      for (const BaseOf& base : inflected->second) {
        if (b.inSet[base.base]) AppendSynonym(b, entry, base.base);
      }
    };
    if (basesFirst) appendBases();
    AppendCandidates(b, entry, w, b.candidates[w]);
    if (inflected != forms.end() && !basesFirst) appendBases();
  }
  for (const Contender* form : newForms) {
    thesaurus.entries.push_back(InflectedEntry(b, *form->form, *form->bases));
    ++(form->variant ? thesaurus.variantCount : thesaurus.inflectedCount);
  }
  std::sort(thesaurus.entries.begin(), thesaurus.entries.end(),
            [](const ThesaurusEntry& x, const ThesaurusEntry& y) { return x.word < y.word; });
  for (const ThesaurusEntry& entry : thesaurus.entries) thesaurus.linkCount += long(entry.synonyms.size());
  return thesaurus;
}

bool WriteThesaurus(const Thesaurus& thesaurus, const std::string& path) {
  std::string text;
  for (const ThesaurusEntry& entry : thesaurus.entries) {
    text += entry.word;
    text += ':';
    for (std::size_t i = 0; i < entry.synonyms.size(); ++i) {
      text += i == 0 ? " " : ", ";
      text += entry.synonyms[i];
    }
    text += '\n';
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), std::streamsize(text.size()));
  file.close();
  return bool(file);
}
