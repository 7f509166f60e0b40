// The spelling rules behind RegularForms. Stress decides whether a final
// consonant doubles (occurred, visited), and spelling does not show stress:
// a word of one syllable doubles, a longer one offers both spellings and the
// word list keeps the real one.
#include "tools/wordnet/inflection.h"

namespace {

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

bool IsConsonant(char c) { return IsLetter(c) && !IsVowel(c); }

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int SyllableCount(std::string_view word) {
  int count = 0;
  bool inVowels = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    bool vowel = IsVowel(word[i]) || (word[i] == 'y' && i > 0);
    if (vowel && !inVowels) ++count;
    inVowels = vowel;
  }
  return count;
}

// Consonant, single vowel, consonant other than w, x, y at the end: "run", "occur".
bool EndsConsonantVowelConsonant(std::string_view word) {
  std::size_t n = word.size();
  if (n < 2) return false;
  char last = word[n - 1];
  if (!IsConsonant(last) || last == 'w' || last == 'x' || last == 'y') return false;
  if (!IsVowel(word[n - 2])) return false;
  return n == 2 || IsConsonant(word[n - 3]);
}

bool EndsConsonantY(std::string_view word) {
  return word.size() >= 2 && word.back() == 'y' && IsConsonant(word[word.size() - 2]);
}

// Adds a suffix beginning with a vowel: -ed, -ing, -er, -est.
void AddVowelSuffix(std::string_view base, std::string_view suffix, FormKind kind,
                    std::vector<InflectedForm>& forms) {
  std::string stem(base);
  if (EndsConsonantVowelConsonant(base)) {
    forms.push_back({stem + base.back() + std::string(suffix), kind});
    if (SyllableCount(base) == 1) return;
  }
  forms.push_back({stem + std::string(suffix), kind});
}

void AddPlural(std::string_view base, std::vector<InflectedForm>& forms) {
  std::string stem(base);
  constexpr FormKind kind = FormKind::kWithS;
  if (EndsConsonantY(base)) {
    forms.push_back({stem.substr(0, stem.size() - 1) + "ies", kind});
  } else if (EndsWith(base, "s") || EndsWith(base, "x") || EndsWith(base, "z") || EndsWith(base, "ch") ||
             EndsWith(base, "sh")) {
    forms.push_back({stem + "es", kind});
  } else if (EndsWith(base, "o")) {
    forms.push_back({stem + "es", kind});  // potatoes, does
    forms.push_back({stem + "s", kind});   // pianos
  } else {
    forms.push_back({stem + "s", kind});
  }
  if (EndsWith(base, "man")) forms.push_back({stem.substr(0, stem.size() - 2) + "en", kind});  // women, chairmen
}

void AddPast(std::string_view base, std::vector<InflectedForm>& forms) {
  std::string stem(base);
  constexpr FormKind kind = FormKind::kPast;
  if (EndsWith(base, "e")) {
    forms.push_back({stem + "d", kind});
  } else if (EndsConsonantY(base)) {
    forms.push_back({stem.substr(0, stem.size() - 1) + "ied", kind});
  } else {
    AddVowelSuffix(base, "ed", kind, forms);
  }
}

void AddParticiple(std::string_view base, std::vector<InflectedForm>& forms) {
  std::string stem(base);
  constexpr FormKind kind = FormKind::kParticiple;
  if (EndsWith(base, "ie")) {
    forms.push_back({stem.substr(0, stem.size() - 2) + "ying", kind});  // die, dying
  } else if (EndsWith(base, "e") && !EndsWith(base, "ee") && !EndsWith(base, "ye") && !EndsWith(base, "oe") &&
             base.size() > 2) {
    forms.push_back({stem.substr(0, stem.size() - 1) + "ing", kind});
  } else {
    AddVowelSuffix(base, "ing", kind, forms);
  }
}

void AddComparison(std::string_view base, std::string_view suffix, FormKind kind,
                   std::vector<InflectedForm>& forms) {
  std::string stem(base);
  if (EndsWith(base, "e")) {
    forms.push_back({stem + std::string(suffix.substr(1)), kind});  // nicer, nicest
  } else if (EndsConsonantY(base)) {
    forms.push_back({stem.substr(0, stem.size() - 1) + "i" + std::string(suffix), kind});
  } else {
    AddVowelSuffix(base, suffix, kind, forms);
  }
}

}  // namespace

std::vector<InflectedForm> RegularForms(std::string_view base, PartOfSpeech part) {
  std::vector<InflectedForm> forms;
  if (base.empty() || !IsLetter(base.back())) return forms;
  // Nouns of one or two letters are letters and abbreviations; their
  // plurals would shadow common words (is, as, us, has).
  if (base.size() < (part == kNoun ? 3u : 2u)) return forms;
  switch (part) {
    case kNoun:
      AddPlural(base, forms);
      break;
    case kVerb:
      AddPlural(base, forms);
      AddPast(base, forms);
      AddParticiple(base, forms);
      break;
    case kAdjective:
      AddComparison(base, "er", FormKind::kComparative, forms);
      AddComparison(base, "est", FormKind::kSuperlative, forms);
      break;
    case kAdverb:
      break;
  }
  return forms;
}

FormKind KindOfIrregular(std::string_view form, PartOfSpeech part) {
  switch (part) {
    case kNoun:
      return FormKind::kWithS;
    case kVerb:
      if (EndsWith(form, "ing")) return FormKind::kParticiple;
      if (EndsWith(form, "s") && !EndsWith(form, "ss")) return FormKind::kWithS;
      return FormKind::kPast;
    case kAdjective:
    case kAdverb:
      return EndsWith(form, "st") ? FormKind::kSuperlative : FormKind::kComparative;
  }
  return FormKind::kWithS;
}
