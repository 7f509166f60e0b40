// Regular English inflection, spelled out for the generator: every form a
// rule could give, some of them wrong ("hoped" from "hop" if doubling were
// skipped). Only forms found in a dictionary word list are ever used, so the
// rules may offer more than English has, but must not miss common forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/wordnet/wordnet_source.h"

enum class FormKind { kWithS, kPast, kParticiple, kComparative, kSuperlative };

struct InflectedForm {
  std::string text;
  FormKind kind = FormKind::kWithS;
  friend bool operator==(const InflectedForm&, const InflectedForm&) = default;
};

// The candidate inflected forms of a lower-case `base` used as `part`:
// nouns their plural, verbs -s, -ed and -ing, adjectives -er and -est.
// Adverbs inflect irregularly only (the exception lists cover them).
std::vector<InflectedForm> RegularForms(std::string_view base, PartOfSpeech part);

// Which regular form an irregular `form` stands in for ("saw" for the -ed
// of "see"), judged by its ending; the regular spelling of that kind is
// then not offered ("seed" is no form of "see", "bed" none of "be").
FormKind KindOfIrregular(std::string_view form, PartOfSpeech part);
