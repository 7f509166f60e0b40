// Choosing the words and ordering the synonyms. Every order here ends in a
// comparison of texts, so the same input always gives the same thesaurus.
#include "tools/wordnet/thesaurus.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <tuple>

#include "database/records.h"
#include "tools/wordnet/inflection.h"

namespace {

// A synonym offered to a word, with what makes it relevant; smaller first.
struct Candidate {
  int senseOrder = 0;  // which of the word's senses, most frequent first
  int kind = 0;        // 0 same synset, 1 a linked synset
  int negativeTags = 0;
  int rank = 0;        // the synonym's commonness rank, unique
  WordId word = -1;
};

bool operator<(const Candidate& a, const Candidate& b) {
  return std::tie(a.senseOrder, a.kind, a.negativeTags, a.rank) <
         std::tie(b.senseOrder, b.kind, b.negativeTags, b.rank);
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
};

constexpr unsigned kAllParts = (1u << kPartCount) - 1;

void RankWords(Builder& b) {
  const WordNet& wn = b.wordNet;
  std::size_t count = wn.words.size();
  std::vector<int> tier(count), tags(count, 0);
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

std::vector<Candidate> CandidatesOf(Builder& b, WordId word, unsigned parts) {
  const WordNet& wn = b.wordNet;
  std::vector<Candidate> found;
  auto offer = [&](int senseOrder, int kind, const SynsetMember& member) {
    if (member.word >= 0 && member.word != word)
      found.push_back({senseOrder, kind, -member.tagCount, b.rank[member.word], member.word});
  };
  std::vector<WordSense> senses = OrderedSenses(b, word, parts);
  for (int order = 0; order < int(senses.size()); ++order) {
    const Synset& synset = wn.synsets[senses[order].synset];
    for (const SynsetMember& member : synset.members) offer(order, 0, member);
    for (const SynsetLink& link : synset.links) {
      if (link.fromMember >= 0 && link.fromMember != senses[order].member) continue;
      const Synset& target = wn.synsets[link.synset];
      if (link.toMember < 0) {
        for (const SynsetMember& member : target.members) offer(order, 1, member);
      } else if (link.toMember < int(target.members.size())) {
        offer(order, 1, target.members[link.toMember]);
      }
    }
  }
  std::sort(found.begin(), found.end());
  ++b.stamp;
  std::erase_if(found, [&](const Candidate& c) {
    if (b.seen[c.word] == b.stamp) return true;
    b.seen[c.word] = b.stamp;
    return false;
  });
  return found;
}

bool HasSynonymInSet(const Builder& b, WordId word) {
  for (const Candidate& c : b.candidates[word]) {
    if (b.inSet[c.word]) return true;
  }
  return false;
}

int LinkLimit(const Builder& b, const std::string& word) {
  return std::max(0, std::min(b.options.maxSynonyms, (kMaxEntryLength - int(word.size())) / 2));
}

// The `limit` most common words that have synonyms. A word whose synonyms
// are all rarer than the words chosen so far brings its best synonym along
// ("health" brings "wellness"), so that every chosen word lists at least one.
void ChooseWords(Builder& b, int limit) {
  b.inSet.assign(b.wordNet.words.size(), 0);
  int size = 0;
  for (WordId w : b.ranked) {
    if (size == limit) break;
    if (b.inSet[w] || b.candidates[w].empty() || LinkLimit(b, b.wordNet.words[w]) == 0) continue;
    WordId best = b.candidates[w].front().word;
    if (HasSynonymInSet(b, w)) {
      b.inSet[w] = 1, ++size;
    } else if (size + 2 <= limit && LinkLimit(b, b.wordNet.words[best]) > 0) {
      b.inSet[w] = 1, b.inSet[best] = 1, size += 2;
    }
  }
}

void AppendSynonym(const Builder& b, ThesaurusEntry& entry, WordId synonym) {
  const std::string& text = b.wordNet.words[synonym];
  if (text == entry.word || int(entry.synonyms.size()) >= LinkLimit(b, entry.word)) return;
  if (std::find(entry.synonyms.begin(), entry.synonyms.end(), text) != entry.synonyms.end()) return;
  entry.synonyms.push_back(text);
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

// Inflected forms of the chosen words that a word list knows, each with
// its chosen base words and their parts of speech, bases by rank.
std::map<std::string, std::vector<BaseOf>> InflectedForms(const Builder& b) {
  const WordNet& wn = b.wordNet;
  std::map<std::string, std::vector<BaseOf>> forms;
  auto add = [&](const std::string& form, WordId base, PartOfSpeech part) {
    if (form == wn.words[base] || !IsUsableLemma(form) || WordTier(b.lists, form) == b.lists.listCount) return;
    forms[form].push_back({base, part});
  };
  for (const Inflection& exception : wn.exceptions) {
    auto base = wn.wordIds.find(exception.base);
    if (base != wn.wordIds.end() && b.inSet[base->second] && HasPart(b, base->second, exception.part))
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
    if (!b.inSet[w]) continue;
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

ThesaurusEntry InflectedEntry(Builder& b, const std::string& form, const std::vector<BaseOf>& bases) {
  ThesaurusEntry entry{form, {}, true};
  // Bases come by rank, so a base's parts of speech are adjacent: "goes"
  // takes the synonyms of both the noun and the verb "go", by sense frequency.
  std::vector<std::pair<WordId, unsigned>> parts;
  for (const BaseOf& base : bases) {
    if (parts.empty() || parts.back().first != base.base) parts.push_back({base.base, 0});
    parts.back().second |= 1u << base.part;
  }
  for (const auto& [base, mask] : parts) AppendSynonym(b, entry, base);
  for (const auto& [base, mask] : parts) {
    for (const Candidate& c : CandidatesOf(b, base, mask)) {
      if (b.inSet[c.word]) AppendSynonym(b, entry, c.word);
    }
  }
  return entry;
}

}  // namespace

bool ReadWordLists(const std::vector<std::string>& paths, WordLists& lists, std::string& error) {
  lists = WordLists();
  for (const std::string& path : paths) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
      error = "cannot read " + path;
      return false;
    }
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = std::min(text.find('\n', at), text.size());
      std::size_t stop = end > at && text[end - 1] == '\r' ? end - 1 : end;
      if (stop > at) lists.tiers.try_emplace(text.substr(at, stop - at), lists.listCount);
      at = end + 1;
    }
    ++lists.listCount;
  }
  return true;
}

int WordTier(const WordLists& lists, const std::string& word) {
  auto found = lists.tiers.find(word);
  return found == lists.tiers.end() ? lists.listCount : found->second;
}

Thesaurus BuildThesaurus(const WordNet& wordNet, const WordLists& lists, const ThesaurusOptions& options) {
  Builder b{wordNet, lists, options, {}, {}, {}, {}, {}, 0};
  std::size_t count = wordNet.words.size();
  b.seen.assign(count, 0);
  RankWords(b);
  b.candidates.resize(count);
  for (WordId w = 0; w < WordId(count); ++w) b.candidates[w] = CandidatesOf(b, w, kAllParts);

  int maxWords = std::max(0, options.maxWords);
  int slots = std::clamp(options.inflectionSlots, 0, maxWords);
  ChooseWords(b, maxWords - slots);

  std::map<std::string, std::vector<BaseOf>> forms = InflectedForms(b);
  // Common forms of common words first.
  struct NewForm {
    int tier;
    int baseRank;
    const std::string* form;
    const std::vector<BaseOf>* bases;
  };
  std::vector<NewForm> newForms;
  for (const auto& [form, bases] : forms) {
    auto known = wordNet.wordIds.find(form);
    if (known == wordNet.wordIds.end() || !b.inSet[known->second])
      newForms.push_back({WordTier(lists, form), b.rank[bases.front().base], &form, &bases});
  }
  std::sort(newForms.begin(), newForms.end(), [](const NewForm& x, const NewForm& y) {
    return std::tie(x.tier, x.baseRank, *x.form) < std::tie(y.tier, y.baseRank, *y.form);
  });
  if (int(newForms.size()) > slots) newForms.resize(slots);

  Thesaurus thesaurus;
  for (WordId w : b.ranked) {
    if (!b.inSet[w]) continue;
    ThesaurusEntry& entry = thesaurus.entries.emplace_back();
    entry.word = wordNet.words[w];
    for (const Candidate& c : b.candidates[w]) {
      if (b.inSet[c.word]) AppendSynonym(b, entry, c.word);
    }
    // A word that is also an inflected form ("found", "left") ends with its bases, room permitting.
    auto inflected = forms.find(entry.word);
    if (inflected != forms.end()) {
      for (const BaseOf& base : inflected->second) AppendSynonym(b, entry, base.base);
    }
  }
  for (const NewForm& form : newForms) {
    thesaurus.entries.push_back(InflectedEntry(b, *form.form, *form.bases));
    ++thesaurus.inflectedCount;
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
