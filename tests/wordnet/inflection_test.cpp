/*
 * Tests RegularForms, which spells the regular inflections of a base word for a part of speech,
 * and KindOfIrregular, which names the FormKind slot an irregular form fills. The cases show that
 * RegularForms returns every candidate spelling a rule allows, including ones English lacks such
 * as "potatos" and "humen". Several spellings may come back for one slot. Nothing comes back for
 * two-letter nouns, adverbs or a word ending in an apostrophe.
 */
#include "tools/wordnet/inflection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drops each form's kind so the spelling cases compare text alone.
std::vector<std::string> Texts(const std::vector<InflectedForm>& forms) {
  std::vector<std::string> texts;
  for (const InflectedForm& form : forms) texts.push_back(form.text);
  return texts;
}

// The cases trace each rule. A final y after a consonant becomes "ies"/"ied" but stays after a
// vowel (day, play). One-syllable "hop" doubles its consonant while "hope" drops its e. "occur"
// yields both the doubled and the single spelling, and "die" gives "dying".
TEST(RegularForms, SpellingRules) {
  struct {
    const char* base;
    PartOfSpeech part;
    std::vector<std::string> forms;
  } kCases[] = {
      {"dog", kNoun, {"dogs"}},
      {"box", kNoun, {"boxes"}},
      {"church", kNoun, {"churches"}},
      {"city", kNoun, {"cities"}},
      {"day", kNoun, {"days"}},
      {"potato", kNoun, {"potatoes", "potatos"}},
      {"woman", kNoun, {"womans", "women"}},  // the word list keeps the real one
      {"human", kNoun, {"humans", "humen"}},
      {"ox", kNoun, {}},  // two-letter nouns: "is" is no plural of "i"
      {"go", kVerb, {"goes", "gos", "goed", "going"}},
      {"hop", kVerb, {"hops", "hopped", "hopping"}},  // one syllable doubles, never "hoped"
      {"hope", kVerb, {"hopes", "hoped", "hoping"}},
      {"occur", kVerb, {"occurs", "occurred", "occured", "occurring", "occuring"}},
      {"try", kVerb, {"tries", "tried", "trying"}},
      {"play", kVerb, {"plays", "played", "playing"}},
      {"die", kVerb, {"dies", "died", "dying"}},
      {"see", kVerb, {"sees", "seed", "seeing"}},
      {"fix", kVerb, {"fixes", "fixed", "fixing"}},
      {"happy", kAdjective, {"happier", "happiest"}},
      {"big", kAdjective, {"bigger", "biggest"}},
      {"nice", kAdjective, {"nicer", "nicest"}},
      {"quick", kAdjective, {"quicker", "quickest"}},
      {"fast", kAdverb, {}},
      {"o'er", kVerb, {"o'ers", "o'ered", "o'ering"}},
      {"tam-o'", kVerb, {}},
  };
  // Order is ignored but the count must match, so one extra or one missing spelling fails the
  // case.
  for (const auto& c : kCases) {
    EXPECT_THAT(Texts(RegularForms(c.base, c.part)), testing::UnorderedElementsAreArray(c.forms)) << c.base;
  }
}

// Verbs fill kWithS, kPast and kParticiple; adjectives fill kComparative and kSuperlative. The
// match compares whole InflectedForm values, kind included.
TEST(RegularForms, KindsNameTheSlotEachFormFills) {
  std::vector<InflectedForm> forms = RegularForms("walk", kVerb);
  EXPECT_THAT(forms, testing::UnorderedElementsAre(InflectedForm{"walks", FormKind::kWithS},
                                                   InflectedForm{"walked", FormKind::kPast},
                                                   InflectedForm{"walking", FormKind::kParticiple}));
  forms = RegularForms("tall", kAdjective);
  EXPECT_THAT(forms, testing::UnorderedElementsAre(InflectedForm{"taller", FormKind::kComparative},
                                                   InflectedForm{"tallest", FormKind::kSuperlative}));
}

// The cases show forms ending in "ing" as participles, "ed" as past, "er" as comparative and "est"
// as superlative. Irregular nouns such as "geese" fill kWithS, and "has" does too. "ran" and
// "saw", which have none of these endings, still come out as kPast.
TEST(KindOfIrregular, ByEnding) {
  struct {
    const char* form;
    PartOfSpeech part;
    FormKind kind;
  } kCases[] = {
      {"geese", kNoun, FormKind::kWithS},       {"ran", kVerb, FormKind::kPast},
      {"saw", kVerb, FormKind::kPast},          {"has", kVerb, FormKind::kWithS},
      {"abetting", kVerb, FormKind::kParticiple}, {"kissed", kVerb, FormKind::kPast},
      {"better", kAdjective, FormKind::kComparative}, {"best", kAdjective, FormKind::kSuperlative},
      {"further", kAdverb, FormKind::kComparative},
  };
  for (const auto& c : kCases) EXPECT_EQ(KindOfIrregular(c.form, c.part), c.kind) << c.form;
}

}  // namespace
