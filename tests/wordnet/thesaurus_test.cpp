// The generator on small fake WordNet directories written here, so each
// rule shows on a handful of words; then once on the installed WordNet.
#include "tools/wordnet/thesaurus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/wordnet/wordnet_source.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Synonyms = std::map<std::string, std::vector<std::string>>;

// One line of a data.* file: offset, lexicographer file, type, words, pointers, gloss.
std::string Synset(int offset, char type, const std::vector<std::string>& words,
                   const std::vector<std::string>& pointers = {}) {
  char head[32];
  // For Synset(100, 'a', {"happy", "glad"}) this gives "00000100 00 a 02": the offset padded to
  // eight digits, lexicographer file 00, the type, and the word count in two hex digits. Pointers
  // name a synset by the same eight-digit text, so Synset(20, ...) is reached by "00000020". The
  // 32-byte buffer holds these 16 characters and the terminator.
  std::snprintf(head, sizeof head, "%08d 00 %c %02x", offset, type, unsigned(words.size()));
  std::string line = head;
  for (const std::string& word : words) line += " " + word + " 0";
  // The pointer count is three decimal digits taken from pointers.size(). Each pointer string must
  // carry WordNet's four fields itself: symbol, target offset, part of speech and the
  // source/target word numbers. "^ 00000040 a 0102" runs from word 1 here to word 2 there, and
  // "0000" links the whole synsets.
  std::snprintf(head, sizeof head, " %03u", unsigned(pointers.size()));
  line += head;
  for (const std::string& pointer : pointers) line += " " + pointer;
  // The gloss after the bar, with its quoted example and two trailing spaces before the newline,
  // gives every synset line the same tail as a full data line.
  return line + " | a gloss; \"an example\"  \n";
}

// WordNet's data files open with the licence, each line indented.
constexpr const char* kPreamble = "  1 This software and database is being provided to you, the LICENSEE, by  \n";

// Each test gets its own temporary directory holding every file the reader opens. SetUp leaves
// them empty, or holding only the preamble for data files, so a test writes just the files its
// case needs.
class FakeWordNet : public testing::Test {
 protected:
  void SetUp() override {
    // The data files get the preamble even when they hold no synset, so every test also runs the
    // reader past an indented licence line.
    for (const char* name : {"data.noun", "data.verb", "data.adj", "data.adv"}) Write(name, kPreamble);
    // index.sense, the exception lists and both word lists start empty, so a word has no tags, no
    // irregular forms and no list unless a test writes them.
    for (const char* name : {"index.sense", "noun.exc", "verb.exc", "adj.exc", "adv.exc", "common", "rare"})
      Write(name, "");
  }
  // Replaces the whole file each time, so a later Write undoes an earlier one; several tests rely
  // on this to rebuild with changed lists.
  void Write(const std::string& name, const std::string& text) { WriteFileText(dir + "/" + name, text); }
  // The preamble is rewritten first, so an empty synset vector leaves a valid data file with no
  // synsets; the case loop below relies on this to clear parts of speech that a case does not use.
  void WriteData(const std::string& name, const std::vector<std::string>& synsets) {
    std::string text = kPreamble;
    for (const std::string& synset : synsets) text += synset;
    Write(name, text);
  }

  // Builds from the files, the word lists "common" then "rare".
  Thesaurus BuildThesaurusHere(const ThesaurusOptions& options) {
    WordNet wordNet;
    WordLists lists;
    std::string error;
    EXPECT_TRUE(ReadWordNet(dir, wordNet, error)) << error;
    EXPECT_TRUE(ReadWordLists({dir + "/common", dir + "/rare"}, lists, error)) << error;
    return BuildThesaurus(wordNet, lists, options);
  }
  // Flattens the entries into a std::map, so keys come out sorted and a test can index any word;
  // indexing an absent word yields an empty list rather than failing.
  Synonyms Build(ThesaurusOptions options = {}) {
    Synonyms result;
    for (const ThesaurusEntry& entry : BuildThesaurusHere(options).entries) result[entry.word] = entry.synonyms;
    return result;
  }

  TempDir temp;
  // temp is declared before dir, so it is built first and its path exists when this initializer
  // runs. Dropping the path's last character lets the "/" joins used throughout produce single
  // separators.
  std::string dir = temp.path.substr(0, temp.path.size() - 1);
};

// Keys are sorted because Synonyms is a std::map, which is why the ElementsAre checks on Keys list
// words alphabetically.
std::vector<std::string> Keys(const Synonyms& synonyms) {
  std::vector<std::string> keys;
  for (const auto& [word, list] : synonyms) keys.push_back(word);
  return keys;
}

// A missing file fails the test and yields an empty string, so the comparison that follows fails
// as well instead of reading garbage.
std::string ReadFile(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path, text)) << path;
  return text;
}

// The rejected lemmas cover a capital letter, an underscore joining several words, a digit, dots,
// a trailing hyphen, a lone hyphen, the empty string and non-ASCII bytes. A leading apostrophe, as
// in 'hood, and inner hyphens are accepted.
TEST(UsableLemma, OneWordOfLettersHyphensAndApostrophes) {
  struct {
    const char* lemma;
    bool usable;
  } kCases[] = {
      {"happy", true},      {"light-hearted", true}, {"o'clock", true}, {"'hood", true},
      {"Monday", false},    {"iPod", false},         {"well_chosen", false}, {"3d", false},
      {"a.m.", false},      {"tre-", false},         {"-", false},      {"", false},
      {"caf\xc3\xa9", false},
  };
  // The lemma is streamed into the failure message, so a failing row names itself.
  for (const auto& c : kCases) EXPECT_EQ(IsUsableLemma(c.lemma), c.usable) << c.lemma;
}

// "glad(a)" carries WordNet's adjective position marker and still appears as "glad". "Felicitous",
// "well_chosen", "tre-" and "x2" fail IsUsableLemma and vanish both as entries and from the lists
// of the others.
TEST_F(FakeWordNet, WordsOfASynsetListEachOtherAndOnlyUsableWordsAppear) {
  WriteData("data.adj", {Synset(100, 'a', {"happy", "glad(a)", "Felicitous", "well_chosen", "tre-", "x2", "it's"})});
  Synonyms synonyms = Build();
  EXPECT_THAT(Keys(synonyms), ElementsAre("glad", "happy", "it's"));
  EXPECT_THAT(synonyms["happy"], UnorderedElementsAre("glad", "it's"));
  EXPECT_THAT(synonyms["glad"], UnorderedElementsAre("happy", "it's"));
}

// The pointer symbols are & similar to, ^ also see, ! antonym, = attribute and @ hypernym. The
// test checks which of them produce list entries and in which direction.
TEST_F(FakeWordNet, SimilarToAndAlsoSeeReadBothWaysHypernymsRelateAntonymsAndAttributesLinkNothing) {
  WriteData("data.adj", {
      Synset(10, 'a', {"big", "large"}, {"& 00000020 s 0000"}),  // stated at one end only
      Synset(20, 's', {"huge", "enormous"}),
      Synset(30, 'a', {"quick", "fast"}, {"^ 00000040 a 0102"}),  // from quick to rapid alone
      Synset(40, 'a', {"speedy", "rapid"}),
      Synset(50, 'a', {"small"}, {"! 00000010 a 0101", "= 00000060 n 0000"}),
  });
  WriteData("data.noun", {Synset(60, 'n', {"size"}, {"@ 00000070 n 0000"}), Synset(70, 'n', {"magnitude"})});
  // big reaches huge only through the & written at synset 10, yet enormous lists big and large, so
  // similar-to is read both ways. quick's ^ names quick and rapid alone, so fast and speedy gain
  // nothing from it.
  Synonyms synonyms = Build();
  // size and magnitude have no synonym but are one step apart; small has only an antonym.
  EXPECT_THAT(Keys(synonyms), ElementsAre("big", "enormous", "fast", "huge", "large", "magnitude", "quick", "rapid",
                                          "size", "speedy"));
  EXPECT_THAT(synonyms["size"], ElementsAre("magnitude"));
  EXPECT_THAT(synonyms["magnitude"], ElementsAre("size"));
  EXPECT_THAT(synonyms["big"], UnorderedElementsAre("large", "huge", "enormous"));
  EXPECT_THAT(synonyms["enormous"], UnorderedElementsAre("huge", "big", "large"));
  EXPECT_THAT(synonyms["quick"], UnorderedElementsAre("fast", "rapid"));
  EXPECT_THAT(synonyms["fast"], ElementsAre("quick"));
  EXPECT_THAT(synonyms["rapid"], UnorderedElementsAre("speedy", "quick"));
  EXPECT_THAT(synonyms["speedy"], ElementsAre("rapid"));
}

// In index.sense each line is sense key, synset offset, sense number and tag count. run's sense in
// synset 20 is number 1 with 20 tags and outranks its sense in synset 10 with 5. That is why
// operate, from synset 20, leads even though synset 10 is larger.
TEST_F(FakeWordNet, MostFrequentSenseFirstThenOwnSynsetThenTagsThenCommonness) {
  WriteData("data.verb", {
      Synset(10, 'v', {"run", "scamper", "dash", "sprint"}, {"^ 00000030 v 0000"}),
      Synset(20, 'v', {"run", "operate"}),
      Synset(30, 'v', {"scurry"}),
  });
  Write("index.sense",
        "run%2:38:00:: 00000020 1 20\n"
        "run%2:38:01:: 00000010 2 5\n"
        "sprint%2:38:00:: 00000010 1 3\n");
  // With the default options only the first list counts as common, so scamper, in "rare", falls
  // behind scurry, a common word reached only through the also-see link.
  Write("common", "operate\nsprint\ndash\nscurry\n");
  Write("rare", "scamper\n");
  Synonyms synonyms = Build();
  // operate: the sense tagged 20 times; sprint: tagged 3 times in its sense;
  // scurry: a linked synset; scamper, missing from the first list, last.
  EXPECT_THAT(synonyms["run"], ElementsAre("operate", "sprint", "dash", "scurry", "scamper"));
  // Here dash and scurry are the only tier-0 words and come first; operate, sprint and scamper are
  // all tier 1 and follow in the order of senses, tags and synsets.
  Write("common", "dash\nscurry\n");
  Write("rare", "operate\nscamper\nsprint\n");
  EXPECT_THAT(Build()["run"], ElementsAre("dash", "scurry", "operate", "sprint", "scamper"));
  ThesaurusOptions options;
  options.commonLists = 2;  // nothing rare: the order of senses, kinds, tags and commonness alone
  // Trace with both lists common: operate comes from the best sense, then sprint (3 tags in its
  // own sense), then dash before scamper (tier 0 before tier 1) within synset 10, and finally
  // scurry from the linked synset.
  EXPECT_THAT(Build(options)["run"], ElementsAre("operate", "sprint", "dash", "scamper", "scurry"));
}

// Builds one synset of 43 words: qaa to qaz, then qba to qbo (i / 26 picks the middle letter and i
// % 26 the last), plus one word of 201 letters and one of 254.
TEST_F(FakeWordNet, AtMostThirtySynonymsFewerForALongWord) {
  std::vector<std::string> words;
  for (int i = 0; i < 41; ++i) words.push_back(std::string("q") + char('a' + i / 26) + char('a' + i % 26));
  std::string longWord(201, 'z');
  std::string tooLong(254, 'y');  // no room for a single link
  words.push_back(longWord);
  words.push_back(tooLong);
  WriteData("data.noun", {Synset(10, 'n', words)});
  Synonyms synonyms = Build();
  // 43 words minus tooLong: 254 letters plus 2 for even one synonym already exceeds 255, so it
  // gets no entry and no list names it.
  ASSERT_EQ(synonyms.size(), 42u);
  EXPECT_EQ(synonyms.count(tooLong), 0u);
  // All equally common: shorter first, then by text.
  EXPECT_THAT(synonyms["qaa"], ElementsAre("qab", "qac", "qad", "qae", "qaf", "qag", "qah", "qai", "qaj", "qak",
                                           "qal", "qam", "qan", "qao", "qap", "qaq", "qar", "qas", "qat", "qau",
                                           "qav", "qaw", "qax", "qay", "qaz", "qba", "qbb", "qbc", "qbd", "qbe"));
  // The checks pin three rules on every entry: at most 30 synonyms, length plus two per synonym
  // within 255, and each synonym an entry of its own.
  for (const auto& [word, list] : synonyms) {
    EXPECT_LE(list.size(), 30u) << word;
    EXPECT_LE(word.size() + 2 * list.size(), 255u) << word;
    for (const std::string& synonym : list) EXPECT_EQ(synonyms.count(synonym), 1u) << word << " lists " << synonym;
  }
  // (255 - 201) / 2 = 27 in integer division, which uses 201 + 54 = 255 exactly.
  EXPECT_EQ(synonyms[longWord].size(), 27u);  // (255 - 201) / 2
}

// Tags rank the words: money 99, health 10, tea 5, coffee 1. money still never appears, because it
// has no synonym. A place counts every word kept, including the rare partner a common word brings
// along.
TEST_F(FakeWordNet, KeepsTheCommonestWordsThatHaveSynonymsWithinTheLimit) {
  WriteData("data.noun", {
      Synset(10, 'n', {"health", "wellness"}),
      Synset(20, 'n', {"tea", "chai"}),
      Synset(30, 'n', {"coffee", "java"}),
      Synset(40, 'n', {"money"}),  // no synonym: useless in a thesaurus
  });
  Write("index.sense",
        "health%1:26:00:: 00000010 1 10\n"
        "tea%1:13:00:: 00000020 1 5\n"
        "coffee%1:13:00:: 00000030 1 1\n"
        "money%1:21:00:: 00000040 1 99\n");
  Write("common", "health\ntea\ncoffee\nmoney\n");
  Write("rare", "chai\njava\n");
  ThesaurusOptions options;
  // With no inflection slots every place under maxWords goes to words, so the counts below are
  // words alone.
  options.inflectionSlots = 0;
  // A common word whose synonyms are all rare brings its best one along.
  options.maxWords = 4;
  // Four places: health brings wellness and tea brings chai. Both partners are unlisted, yet each
  // becomes an entry so its word has something to list.
  EXPECT_THAT(Keys(Build(options)), ElementsAre("chai", "health", "tea", "wellness"));
  options.maxWords = 5;  // coffee would need two places
  // Only one place is left after the first four, and coffee plus java need two, so the result does
  // not change until six.
  EXPECT_THAT(Keys(Build(options)), ElementsAre("chai", "health", "tea", "wellness"));
  options.maxWords = 6;
  EXPECT_THAT(Keys(Build(options)), ElementsAre("chai", "coffee", "health", "java", "tea", "wellness"));
  options.maxWords = 100;
  EXPECT_EQ(Build(options).count("money"), 0u);
}

// vast is in no list and the two places go to big and large; since every synonym must be an entry,
// vast is dropped from their lists too.
TEST_F(FakeWordNet, ListsOnlyChosenWords) {
  WriteData("data.adj", {Synset(10, 'a', {"big", "large", "vast"})});
  Write("common", "big\nlarge\n");
  ThesaurusOptions options;
  options.maxWords = 2;
  options.inflectionSlots = 0;
  Synonyms synonyms = Build(options);
  EXPECT_THAT(Keys(synonyms), ElementsAre("big", "large"));
  EXPECT_THAT(synonyms["big"], ElementsAre("large"));
  EXPECT_THAT(synonyms["large"], ElementsAre("big"));
}

// Words with no synonym or few get words one link away after their true
// synonyms: broader words first, then narrower ones; a word with enough
// synonyms gets none, and an antonym is never listed, however linked.
TEST_F(FakeWordNet, RelatedWordsFollowTrueSynonymsOnlyWhereFewAndNeverAntonyms) {
  WriteData("data.noun", {
      Synset(10, 'n', {"money"}, {"@ 00000020 n 0000", "~ 00000030 n 0000", "~ 00000031 n 0000"}),
      Synset(20, 'n', {"wealth", "riches"}),
      Synset(30, 'n', {"cash", "currency"}),
      Synset(31, 'n', {"coin"}),
      Synset(40, 'n', {"car", "auto", "automobile", "motorcar"}, {"@ 00000050 n 0000"}),
      Synset(50, 'n', {"vehicle"}),
  });
  WriteData("data.adj", {
      Synset(60, 'a', {"hot"}, {"& 00000070 s 0000", "! 00000080 a 0101"}),
      Synset(70, 's', {"torrid", "scorching"}),
      Synset(80, 'a', {"cold", "chilly"}, {"^ 00000060 a 0000"}),  // also-see to its own antonym
  });
  Write("common", "money\nwealth\nriches\ncash\ncurrency\ncoin\ncar\nauto\nautomobile\nmotorcar\nvehicle\nhot\n"
                  "torrid\nscorching\ncold\nchilly\n");
  Synonyms synonyms = Build();
  // Broader riches and wealth come before narrower cash, coin and currency; inside each group
  // shorter words come first, then text order, since all are common and untagged.
  EXPECT_THAT(synonyms["money"], ElementsAre("riches", "wealth", "cash", "coin", "currency"));
  EXPECT_THAT(synonyms["wealth"], ElementsAre("riches", "money"));
  EXPECT_THAT(synonyms["car"], ElementsAre("auto", "motorcar", "automobile"));
  EXPECT_THAT(synonyms["vehicle"], ElementsAre("car", "auto", "motorcar", "automobile"));
  // cold is hot's antonym and, through its also-see, also points back at hot; neither link puts
  // cold in hot's list or hot in cold's.
  EXPECT_THAT(synonyms["hot"], ElementsAre("torrid", "scorching"));
  EXPECT_THAT(synonyms["cold"], ElementsAre("chilly"));

  ThesaurusOptions options;
  options.maxRelated = 2;
  // maxRelated caps only the related words: money has no true synonym, so just the two broader
  // words remain.
  EXPECT_THAT(Build(options)["money"], ElementsAre("riches", "wealth"));
  options.maxRelated = 0;  // as before related words: only words with synonyms
  synonyms = Build(options);
  // With no related words allowed, money and vehicle have nothing to list and get no entry.
  EXPECT_EQ(synonyms.count("money"), 0u);
  EXPECT_EQ(synonyms.count("vehicle"), 0u);
  EXPECT_THAT(synonyms["wealth"], ElementsAre("riches"));
}

// The commonest sense speaks first: with no common synonym of its own it
// opens with its broader word, before the synonyms of rarer senses.
TEST_F(FakeWordNet, CommonestSenseWithoutSynonymOpensWithItsBroaderWord) {
  // run's commonest sense, synset 10 with 100 of 110 tags, has no synonym. Its broader synset
  // holds hurry and speed; its narrower one holds sprint; its rarer sense shares escape and flee.
  WriteData("data.verb", {
      Synset(10, 'v', {"run"}, {"@ 00000020 v 0000", "~ 00000040 v 0000"}),
      Synset(20, 'v', {"hurry", "speed"}),
      Synset(30, 'v', {"run", "escape", "flee"}),
      Synset(40, 'v', {"sprint"}),
  });
  Write("index.sense",
        "run%2:38:00:: 00000010 1 100\n"
        "run%2:38:04:: 00000030 2 10\n");
  Write("common", "run\nhurry\nspeed\nescape\nflee\nsprint\n");
  // Only hurry, the first broader word, moves ahead; speed falls back behind the rarer sense's
  // flee and escape, and narrower sprint comes last.
  EXPECT_THAT(Build()["run"], ElementsAre("hurry", "flee", "escape", "speed", "sprint"));
  Write("common", "run\nspeed\nescape\nflee\nsprint\n");
  Write("rare", "hurry\n");
  // With hurry made rare, speed takes the opening place and hurry drops behind every common word.
  EXPECT_THAT(Build()["run"], ElementsAre("speed", "flee", "escape", "sprint", "hurry"));
}

// The first synonym is the likeliest stand-in for the word as readers meet
// it. Each case once came out wrong when senses, then links, then tags in
// the shared sense ordered the list.
TEST_F(FakeWordNet, FirstTheSynonymLikeliestMeantInTheWordsCommonestUse) {
  // One row per rule: data lines for each part of speech, index.sense text, both word lists, how
  // many lists count as common, the word looked up and its exact expected list.
  struct Case {
    const char* rule;
    std::vector<std::string> adjectives, verbs, nouns;
    const char* senses;  // index.sense
    const char* common;
    const char* rare;
    int commonLists;
    const char* word;
    std::vector<std::string> expected;
  } cases[] = {
      {"also-see joins a neighbouring meaning: after the similar words, however often tagged",
       {Synset(10, 'a', {"fast"}, {"& 00000020 s 0000", "^ 00000030 a 0000"}), Synset(20, 's', {"quick"}),
        Synset(30, 'a', {"sudden"})},
       {}, {},
       "fast%3:00:01:: 00000010 1 10\nquick%5:00:00:fast:01 00000020 1 5\nsudden%3:00:00:: 00000030 1 30\n",
       "fast\nquick\nsudden\n", "", 1, "fast", {"quick", "sudden"}},
      {"a word that shares only a rare sense of its own comes after one that shares its usual sense",
       {Synset(10, 'a', {"bad"}, {"& 00000020 s 0000", "& 00000030 s 0000"}), Synset(20, 's', {"awful"}),
        Synset(30, 's', {"pretty"}), Synset(40, 'a', {"pretty", "beautiful"})},
       {}, {},
       "bad%3:00:00:: 00000010 1 50\nawful%5:00:00:bad:00 00000020 1 2\npretty%5:00:00:bad:00 00000030 2 3\n"
       "pretty%3:00:00:: 00000040 1 40\n",
       "bad\nawful\npretty\nbeautiful\n", "", 1, "bad", {"awful", "pretty"}},
      {"a familiar word before a slightly likelier one from a longer word list",
       {Synset(10, 'a', {"good"}, {"& 00000020 s 0000", "& 00000030 s 0000"}), Synset(20, 's', {"solid"}),
        Synset(30, 's', {"great"}), Synset(40, 'a', {"great", "large"})},
       {}, {},
       "good%3:00:01:: 00000010 1 190\nsolid%5:00:00:good:01 00000020 1 8\ngreat%5:00:00:good:01 00000030 2 7\n"
       "great%5:00:01:large:00 00000040 1 20\n",
       "good\ngreat\nlarge\n", "solid\n", 2, "good", {"great", "solid"}},
      {"the same synset before a similar one",
       {Synset(10, 'a', {"big", "large"}, {"& 00000020 s 0000"}), Synset(20, 's', {"great"})},
       {}, {},
       "big%3:00:01:: 00000010 1 50\nlarge%3:00:00:: 00000010 1 100\ngreat%5:00:01:large:00 00000020 1 100\n",
       "big\nlarge\ngreat\n", "", 1, "big", {"large", "great"}},
      {"a verb sense without synonyms that readers mostly mean opens with its broader word",
       {}, {Synset(10, 'v', {"play"}, {"@ 00000020 v 0000"}), Synset(20, 'v', {"compete"}),
            Synset(30, 'v', {"play", "act"})},
       {Synset(40, 'n', {"play", "drama"})},
       "play%2:33:00:: 00000010 1 90\nplay%2:36:00:: 00000030 2 5\nplay%1:10:00:: 00000040 1 5\n",
       "play\ncompete\nact\ndrama\n", "", 1, "play", {"compete", "act", "drama"}},
      {"... but not one that makes under a third of its uses",
       {}, {Synset(10, 'v', {"play"}, {"@ 00000020 v 0000"}), Synset(20, 'v', {"compete"}),
            Synset(30, 'v', {"play", "act"}), Synset(50, 'v', {"play", "toy"})},
       {Synset(40, 'n', {"play", "drama"})},
       "play%2:33:00:: 00000010 1 30\nplay%2:36:00:: 00000030 2 25\nplay%1:10:00:: 00000040 1 28\n"
       "play%2:29:00:: 00000050 3 20\n",
       "play\ncompete\nact\ndrama\ntoy\n", "", 1, "play", {"drama", "act", "toy"}},
  };
  // Every part of each case is rewritten, empty vectors and strings included, so nothing from the
  // previous case survives into the next build.
  for (const Case& c : cases) {
    // Labels any failure inside this iteration with the row's rule text.
    SCOPED_TRACE(c.rule);
    WriteData("data.adj", c.adjectives);
    WriteData("data.verb", c.verbs);
    WriteData("data.noun", c.nouns);
    Write("index.sense", c.senses);
    Write("common", c.common);
    Write("rare", c.rare);
    ThesaurusOptions options;
    options.commonLists = c.commonLists;
    // EXPECT_EQ on vectors checks the full order and length. A missing entry compares as an empty
    // list, because operator[] inserts one.
    EXPECT_EQ(Build(options)[c.word], c.expected);
  }
}

// British spellings and their forms lead to the usual spelling and bring
// its synonyms of the same part of speech; no word lists them.
TEST_F(FakeWordNet, AnotherSpellingListsTheUsualOneFirstAndIsListedByNone) {
  // colour appears in two noun synsets, both shared with color; centre's synset has no "center"
  // for it to lead to.
  WriteData("data.noun", {
      Synset(10, 'n', {"color", "colour", "hue"}),
      Synset(20, 'n', {"colour", "semblance", "color"}),
      Synset(30, 'n', {"airplane", "aeroplane", "plane"}),
      Synset(40, 'n', {"centre", "middle"}),
  });
  WriteData("data.verb", {Synset(50, 'v', {"color", "tinge"})});
  Write("index.sense", "color%1:07:00:: 00000010 1 12\nsemblance%1:07:00:: 00000020 1 2\n");
  Write("common", "color\nhue\nsemblance\ntinge\nairplane\nplane\nmiddle\n");
  // The spelling file offers colour and its forms, aeroplane, centre, and hue, which is also in
  // the common list.
  Write("spelling", "colour\ncolours\ncoloured\naeroplane\ncentre\nhue\n");
  WordNet wordNet;
  WordLists lists;
  std::string error;
  ASSERT_TRUE(ReadWordNet(dir, wordNet, error)) << error;
  ASSERT_TRUE(ReadWordLists({dir + "/common", dir + "/rare"}, lists, error)) << error;
  // The spelling lists are read into the same WordLists that already holds the common and rare
  // lists; BuildThesaurus receives both in one object.
  ASSERT_TRUE(ReadSpellingLists({dir + "/spelling"}, lists, error)) << error;
  Thesaurus thesaurus = BuildThesaurus(wordNet, lists, ThesaurusOptions());
  Synonyms synonyms;
  for (const ThesaurusEntry& entry : thesaurus.entries) synonyms[entry.word] = entry.synonyms;
  // Only colour and colours count as variants; coloured, aeroplane, centre and hue all fail one of
  // the rules stated below.
  EXPECT_EQ(thesaurus.variantCount, 2);
  // Only nouns: colour is no verb here, so "coloured" is no form of it.
  EXPECT_THAT(synonyms["colour"], ElementsAre("color", "hue", "semblance"));
  EXPECT_THAT(synonyms["colours"], ElementsAre("color", "hue", "semblance"));
  EXPECT_EQ(synonyms.count("coloured"), 0u);
  // color never lists colour even though they share two synsets; its list ends with the verb
  // synonym tinge.
  EXPECT_THAT(synonyms["color"], ElementsAre("hue", "semblance", "tinge"));
  // hue is in a word list, so an ordinary word; aeroplane is spelled too
  // unlike airplane to be its spelling; centre's synset lacks "center".
  EXPECT_THAT(synonyms["hue"], ElementsAre("color"));
  EXPECT_THAT(synonyms["airplane"], ElementsAre("plane"));
  EXPECT_EQ(synonyms.count("aeroplane"), 0u);
  EXPECT_EQ(synonyms.count("centre"), 0u);
  // A ":"-joined argument fails when any one of its files is missing, and the error names that
  // file.
  EXPECT_FALSE(ReadSpellingLists({dir + "/spelling:" + dir + "/absent"}, lists, error));
  EXPECT_THAT(error, testing::HasSubstr("absent"));
}

// "worse" is a degree of "bad", not another word for it; "larger", the
// comparative of another adjective, is related to "big" at most.
TEST_F(FakeWordNet, NeverItsOwnFormsAndComparativesAfterSynonyms) {
  // huge's synset also holds larger and bigger, the regular comparatives of large and big.
  WriteData("data.adj", {
      Synset(10, 'a', {"big", "large"}, {"& 00000020 s 0000"}),
      Synset(20, 's', {"larger", "huge", "bigger"}),
      Synset(30, 'a', {"bad"}, {"& 00000040 s 0000"}),
      Synset(40, 's', {"worse", "awful", "terrible"}),
  });
  // The adj.exc line makes worse an irregular form of bad.
  Write("adj.exc", "worse bad\n");
  Write("common", "big\nlarge\nhuge\nlarger\nbigger\nbad\nworse\nawful\nterrible\n");
  Synonyms synonyms = Build();
  // big drops bigger, its own comparative, but keeps larger after the synonyms huge.
  EXPECT_THAT(synonyms["big"], ElementsAre("large", "huge", "larger"));
  EXPECT_THAT(synonyms["bad"], ElementsAre("awful", "terrible"));
  // Both comparatives sit in huge's own synset, yet they follow big and large from the similar
  // synset; bigger precedes larger because both have six letters and text order decides.
  EXPECT_THAT(synonyms["huge"], ElementsAre("big", "large", "bigger", "larger"));
}

// Inflected forms and words share the places by commonness: "women" (half
// of woman's tags) before "user", and a form lists its base first.
TEST_F(FakeWordNet, FormsCompeteWithWordsByCommonnessAndListTheirBaseFirst) {
  // zymurgy and fermentation have no tags, so they are the ones left out when places run short.
  WriteData("data.noun", {
      Synset(10, 'n', {"woman", "lady"}),
      Synset(20, 'n', {"user"}, {"@ 00000030 n 0000"}),
      Synset(30, 'n', {"person", "individual"}),
      Synset(40, 'n', {"zymurgy", "fermentation"}),
  });
  Write("index.sense",
        "woman%1:18:00:: 00000010 1 50\n"
        "user%1:18:00:: 00000020 1 4\n"
        "person%1:03:00:: 00000030 1 100\n");
  Write("common", "woman\nlady\nwomen\nuser\nusers\nperson\nindividual\nzymurgy\nfermentation\n");
  ThesaurusOptions options;
  // Six places, in tag order: person and individual (100), woman and lady (50), women (25, half of
  // woman's), then user (4). users does not fit yet.
  options.maxWords = 6;
  Synonyms synonyms = Build(options);
  EXPECT_THAT(Keys(synonyms), ElementsAre("individual", "lady", "person", "user", "woman", "women"));
  EXPECT_THAT(synonyms["women"], ElementsAre("woman", "lady"));
  // user's only link is @ to person, so its list is the broader synset.
  EXPECT_THAT(synonyms["user"], ElementsAre("person", "individual"));
  options.maxWords = 7;
  // A seventh place admits users, which lists its base user and then user's list.
  EXPECT_THAT(Build(options)["users"], ElementsAre("user", "person", "individual"));
  // With no slots no inflected form is chosen, however common.
  options.inflectionSlots = 0;
  EXPECT_EQ(Build(options).count("women"), 0u);
}

// The fixture gives run a verb and a noun sense, found a verb of its own besides being find's
// past, and happy regular comparatives in the common list.
class Inflections : public FakeWordNet {
 protected:
  void SetUp() override {
    FakeWordNet::SetUp();
    WriteData("data.verb", {
        Synset(10, 'v', {"run", "operate"}),
        Synset(11, 'v', {"find", "discover"}),
        Synset(12, 'v', {"found", "establish"}),
    });
    WriteData("data.noun", {Synset(20, 'n', {"run", "trial"})});
    WriteData("data.adj", {Synset(30, 'a', {"happy", "glad"})});
    Write("verb.exc", "ran run\nfound find\nran ran\n");
    Write("index.sense",
          "run%2:38:00:: 00000010 1 10\n"
          "run%1:04:00:: 00000020 1 1\n"
          "happy%3:00:00:: 00000030 1 2\n");
    // "runned" is listed, but "ran" holds that place; "operates" is not listed.
    Write("common",
          "run\noperate\nfind\ndiscover\ntrial\nfound\nestablish\nhappy\nglad\nran\nrunning\nruns\nhappier\n"
          "happiest\nrunned\n");
  }
};

TEST_F(Inflections, FormsOfTheCommonestWordsListTheirBaseFirst) {
  ThesaurusOptions options;
  // Three slots go to the forms of the commonest word: ran, running and runs of run, which has 11
  // tags.
  options.inflectionSlots = 3;
  Thesaurus thesaurus = BuildThesaurusHere(options);
  EXPECT_EQ(thesaurus.inflectedCount, 3);
  Synonyms synonyms;
  for (const ThesaurusEntry& entry : thesaurus.entries) {
    synonyms[entry.word] = entry.synonyms;
    // The inflected flag is set on exactly the forms chosen for slots, never on an ordinary word
    // such as found.
    EXPECT_EQ(entry.inflected, entry.word == "ran" || entry.word == "running" || entry.word == "runs") << entry.word;
  }
  EXPECT_THAT(Keys(synonyms), ElementsAre("discover", "establish", "find", "found", "glad", "happy", "operate",
                                          "ran", "run", "running", "runs", "trial"));
  EXPECT_THAT(synonyms["ran"], ElementsAre("run", "operate"));      // a verb form: the verb's synonyms
  EXPECT_THAT(synonyms["running"], ElementsAre("run", "operate"));
  // runs is both the verb's third person and the noun's plural, so it gathers operate and trial
  // after its base.
  EXPECT_THAT(synonyms["runs"], ElementsAre("run", "operate", "trial"));  // verb and plural noun
  EXPECT_THAT(synonyms["run"], ElementsAre("operate", "trial"));
  EXPECT_THAT(synonyms["found"], ElementsAre("establish", "find"));  // a word of its own, base last
}

// "found" is far more often the past of "find" than the verb of its own:
// then its base comes first.
TEST_F(Inflections, AWordThatIsLikelierAFormListsItsBaseFirst) {
  // find has 40 tags against found's 3, so found is read as a form first and its base find leads.
  Write("index.sense",
        "find%2:40:00:: 00000011 1 40\n"
        "found%2:41:00:: 00000012 1 3\n");
  EXPECT_THAT(Build()["found"], ElementsAre("find", "establish"));
  Write("index.sense",
        "find%2:40:00:: 00000011 1 40\n"
        "found%2:41:00:: 00000012 1 30\n");
  // At 30 tags found counts as a word of its own again, and establish, its true synonym, leads.
  EXPECT_THAT(Build()["found"], ElementsAre("establish", "find"));
}

// Slots are taken out of maxWords: 12 places minus 5 slots leaves 7 for the 9 words with synonyms.
TEST_F(Inflections, SlotsComeOutOfTheWordLimit) {
  ThesaurusOptions options;
  options.inflectionSlots = 5;
  options.maxWords = 12;
  Thesaurus thesaurus = BuildThesaurusHere(options);
  EXPECT_EQ(thesaurus.entries.size(), 12u);
  EXPECT_EQ(thesaurus.inflectedCount, 5);
  Synonyms synonyms;
  for (const ThesaurusEntry& entry : thesaurus.entries) synonyms[entry.word] = entry.synonyms;
  // found and establish have no tags, so they are the two words that lose out.
  EXPECT_EQ(synonyms.count("establish"), 0u);  // seven places left for words: found and establish miss out
  EXPECT_EQ(synonyms.count("found"), 0u);

  options.maxWords = 100;
  synonyms = Build(options);
  // 9 words plus 5 forms: ran, running, runs, happier and happiest. runned never competes, as the
  // next check shows.
  EXPECT_EQ(synonyms.size(), 14u);
  EXPECT_THAT(synonyms["happier"], ElementsAre("happy", "glad"));
  EXPECT_THAT(synonyms["happiest"], ElementsAre("happy", "glad"));
  EXPECT_EQ(synonyms.count("runned"), 0u);
  options.inflectionSlots = 0;
  // Without slots only the 9 words with synonyms remain.
  EXPECT_EQ(Build(options).size(), 9u);
}

TEST_F(FakeWordNet, WritesTheSameBytesEveryTime) {
  // sad's & pointer makes its synset similar to the happy synset; no antonym is involved.
  WriteData("data.adj", {Synset(10, 'a', {"happy", "glad", "well-chosen"}), Synset(20, 'a', {"sad"}, {"& 00000010 a 0000"})});
  Write("common", "sad\nhappy\n");
  std::string first = dir + "/first.txt", second = dir + "/second.txt";
  // Two separate builds of the same input are written to two files, and the bytes are compared.
  ASSERT_TRUE(WriteThesaurus(BuildThesaurusHere({}), first));
  ASSERT_TRUE(WriteThesaurus(BuildThesaurusHere({}), second));
  // glad and well-chosen are in no list: rare, so after sad.
  EXPECT_EQ(ReadFile(first),
            "glad: happy, sad, well-chosen\n"
            "happy: sad, glad, well-chosen\n"
            "sad: happy, glad, well-chosen\n"
            "well-chosen: happy, sad, glad\n");
  // Equal bytes across runs mean the ordering and formatting of the written file depend on nothing
  // but the input.
  EXPECT_EQ(ReadFile(first), ReadFile(second));
}

TEST_F(FakeWordNet, MissingOrDamagedFilesAreReportedByName) {
  WordNet wordNet;
  std::string error;
  // A missing data file makes ReadWordNet fail with the file's name in the error.
  std::filesystem::remove(dir + "/data.verb");
  EXPECT_FALSE(ReadWordNet(dir, wordNet, error));
  EXPECT_THAT(error, testing::HasSubstr("data.verb"));

  Write("data.verb", kPreamble);
  Write("data.noun", std::string(kPreamble) + Synset(10, 'n', {"dog"}) + "00000020 00 n zz dog 0 000 | x\n");
  EXPECT_FALSE(ReadWordNet(dir, wordNet, error));
  EXPECT_THAT(error, testing::HasSubstr("data.noun:3:"));

  Write("data.noun", std::string(kPreamble) + Synset(10, 'n', {"dog"}, {"& 00000010 n"}));
  EXPECT_FALSE(ReadWordNet(dir, wordNet, error));
  EXPECT_THAT(error, testing::HasSubstr("data.noun:2:"));

  Write("data.noun", kPreamble);
  // "one" stands where index.sense needs a number; the first line is reported.
  Write("index.sense", "dog%1:05:00:: 00000010 one 0\n");
  EXPECT_FALSE(ReadWordNet(dir, wordNet, error));
  EXPECT_THAT(error, testing::HasSubstr("index.sense:1:"));

  WordLists lists;
  EXPECT_FALSE(ReadWordLists({dir + "/common", dir + "/absent"}, lists, error));
  EXPECT_THAT(error, testing::HasSubstr("absent"));
  // A missing file inside a ":"-joined list is named just as a separately given file is.
  EXPECT_FALSE(ReadWordLists({dir + "/common:" + dir + "/gone"}, lists, error));
  EXPECT_THAT(error, testing::HasSubstr("gone"));

  // Files joined by ":" make one list.
  Write("common", "tea\n");
  // The CRLF ending still yields "chai", since it gets tier 0 below.
  Write("rare", "chai\r\n");
  // "common:rare" forms list 0 and "rare" alone forms list 1, so chai, found in both, takes the
  // lower tier 0.
  ASSERT_TRUE(ReadWordLists({dir + "/common:" + dir + "/rare", dir + "/rare"}, lists, error)) << error;
  EXPECT_EQ(lists.listCount, 2);
  EXPECT_EQ(WordTier(lists, "tea"), 0);
  EXPECT_EQ(WordTier(lists, "chai"), 0);
  // A word in no list gets the tier one past the last, here 2 with two lists.
  EXPECT_EQ(WordTier(lists, "java"), 2);
}

// Runs the built generator from the build's program directory and returns only its exit status.
int RunGenerator(const std::vector<std::string>& arguments) {
  return RunProgram(ProgramDirectoryOfBuild() + "wordnet_thesaurus", arguments).status;
}

TEST_F(FakeWordNet, ProgramWritesTheFileAndFailsPlainly) {
  WriteData("data.adj", {Synset(10, 'a', {"happy", "glad"})});
  std::string out = dir + "/out.txt";
  std::vector<std::string> sources = {"--wordnet", dir, "--list", dir + "/common", "--list", dir + "/rare"};
  // Prepends the source options to each argument set, so each call below varies only its tail.
  auto with = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), sources.begin(), sources.end());
    return arguments;
  };
  // A good run exits 0 and writes the same "word: synonyms" lines that WriteThesaurus produces.
  EXPECT_EQ(RunGenerator(with({out})), 0);
  EXPECT_EQ(ReadFile(out), "glad: happy\nhappy: glad\n");
  // A synonym limit of 0, a non-numeric word count, an output in a missing directory and a missing
  // WordNet directory each exit 1.
  EXPECT_EQ(RunGenerator(with({"--synonyms", "0", out})), 1);
  EXPECT_EQ(RunGenerator(with({"--words", "many", out})), 1);
  EXPECT_EQ(RunGenerator(with({dir + "/absent/out.txt"})), 1);
  EXPECT_EQ(RunGenerator({"--wordnet", dir + "/absent", out}), 1);
  // No arguments at all exits 2, apart from the runtime failures above.
  EXPECT_EQ(RunGenerator({}), 2);
}

// The installed WordNet 3.0 and word lists, as the default database uses them.
TEST(DefaultThesaurus, FromTheInstalledWordNet) {
  // The test is skipped unless index.sense, the second SCOWL level and the largest dictionary list
  // exist, so it runs only where setup installed them.
  const std::string kWordNet = "/usr/share/wordnet";
  const std::string kScowl = "/usr/share/dict/scowl/";
  // Five tiers, most common first; each of the first two joins the english and american SCOWL
  // files at one level into a single list.
  const std::vector<std::string> kLists = {
      kScowl + "english-words.10:" + kScowl + "american-words.10",
      kScowl + "english-words.20:" + kScowl + "american-words.20", "/usr/share/dict/american-english-small",
      "/usr/share/dict/american-english", "/usr/share/dict/american-english-large"};
  if (!std::filesystem::exists(kWordNet + "/index.sense") || !std::filesystem::exists(kScowl + "american-words.20") ||
      !std::filesystem::exists(kLists.back()))
    GTEST_SKIP() << "WordNet or the word lists are not installed (scripts/setup.sh installs them)";
  WordNet wordNet;
  WordLists lists;
  std::string error;
  ASSERT_TRUE(ReadWordNet(kWordNet, wordNet, error)) << error;
  ASSERT_TRUE(ReadWordLists(kLists, lists, error)) << error;
  std::string spellings;
  for (const char* kind : {"british", "british_z"}) {
    // Builds one ":"-joined list of six files (british at 10, 20 and 35, then british_z at the
    // same levels), so every variant spelling reads as part of one list.
    for (const char* level : {"10", "20", "35"})
      spellings += (spellings.empty() ? "" : ":") + kScowl + kind + "-words." + level;
  }
  ASSERT_TRUE(ReadSpellingLists({spellings}, lists, error)) << error;
  ThesaurusOptions options;
  // With three common lists, the two SCOWL levels and the small dictionary all count as common;
  // the larger dictionaries count as rare.
  options.commonLists = 3;  // as the default database is built
  Thesaurus thesaurus = BuildThesaurus(wordNet, lists, options);
  // The exact entry count pins the whole selection for these installed files; any change in
  // ranking or limits shows up here first.
  ASSERT_EQ(thesaurus.entries.size(), 32762u);

  Synonyms synonyms;
  for (const ThesaurusEntry& entry : thesaurus.entries) synonyms[entry.word] = entry.synonyms;
  long links = 0;
  // Every entry must be a usable lemma with one to 30 distinct synonyms, never itself, each of
  // them an entry.
  for (const auto& [word, list] : synonyms) {
    ASSERT_TRUE(IsUsableLemma(word)) << word;
    ASSERT_FALSE(list.empty()) << word;
    ASSERT_LE(list.size(), 30u) << word;
    // A set of the list has as many members as the list only if no synonym repeats.
    ASSERT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << word;
    for (const std::string& synonym : list) {
      ASSERT_NE(synonym, word);
      ASSERT_EQ(synonyms.count(synonym), 1u) << word << " lists " << synonym;
    }
    links += long(list.size());
  }
  // linkCount must equal the total number of listed synonyms summed over all entries.
  EXPECT_EQ(links, thesaurus.linkCount);
  EXPECT_THAT(synonyms["happy"], testing::Contains("glad"));
  EXPECT_THAT(synonyms["glad"], testing::Contains("happy"));
  EXPECT_EQ(synonyms["ran"].front(), "run");
  EXPECT_EQ(synonyms["happier"].front(), "happy");
  EXPECT_EQ(synonyms["was"].front(), "be");
  EXPECT_EQ(synonyms["women"].front(), "woman");
  EXPECT_EQ(synonyms["users"].front(), "user");
  EXPECT_EQ(synonyms.count("monday"), 0u);
  // Other spellings lead to the usual one, which never lists them.
  EXPECT_GT(thesaurus.variantCount, 100);
  EXPECT_EQ(synonyms["colour"].front(), "color");
  EXPECT_EQ(synonyms["organisation"].front(), "organization");
  EXPECT_THAT(synonyms["color"], testing::Not(testing::Contains("colour")));
  // The first synonyms of the word's commonest use; a word that shares only
  // a rare sense of its own stays out of the first five.
  EXPECT_EQ(synonyms["big"].front(), "large");
  EXPECT_EQ(synonyms["head"].front(), "mind");
  EXPECT_THAT(std::vector<std::string>(synonyms["bad"].begin(), synonyms["bad"].begin() + 5),
              testing::Not(testing::Contains("pretty")));
  // Words WordNet gives no synonym still have an entry, through related words.
  for (const char* word : {"money", "library", "nature", "fact"}) EXPECT_EQ(synonyms.count(word), 1u) << word;
  // Never an antonym, never a degree of the word itself.
  EXPECT_THAT(synonyms["good"], testing::Not(testing::Contains("bad")));
  EXPECT_THAT(synonyms["bad"], testing::Not(testing::Contains("good")));
  EXPECT_THAT(synonyms["good"], testing::Not(testing::Contains("better")));
  EXPECT_THAT(synonyms["bad"], testing::Not(testing::Contains("worse")));
  EXPECT_THAT(synonyms["big"], testing::Not(testing::Contains("small")));
  long antonymsListed = 0;
  // Walks every antonym link that names single words on both ends, since negative member indices
  // mark whole-synset links, and checks the source word's list for the target word.
  for (const auto& synset : wordNet.synsets) {
    for (const SynsetLink& link : synset.links) {
      if (link.relation != Relation::kAntonym || link.fromMember < 0 || link.toMember < 0) continue;
      const auto& other = wordNet.synsets[link.synset];
      // Member indices come from the data file, so they are checked against both synsets' sizes
      // before indexing.
      if (link.fromMember >= int(synset.members.size()) || link.toMember >= int(other.members.size())) continue;
      WordId from = synset.members[link.fromMember].word, to = other.members[link.toMember].word;
      if (from < 0 || to < 0 || !synonyms.count(wordNet.words[from])) continue;
      const std::vector<std::string>& list = synonyms[wordNet.words[from]];
      if (std::find(list.begin(), list.end(), wordNet.words[to]) != list.end()) {
        ADD_FAILURE() << wordNet.words[from] << " lists its antonym " << wordNet.words[to];
        // The inner loop stops after ten reports to keep the output readable; the outer loop goes
        // on over the remaining synsets.
        if (++antonymsListed == 10) break;
      }
    }
  }
  // Counts entries with exactly one synonym.
  long single = std::count_if(synonyms.begin(), synonyms.end(), [](const auto& entry) { return entry.second.size() == 1; });
  // single * 100 <= size * 15 allows at most 15% of entries to have a single synonym; out of 32762
  // entries that is 4914 at most.
  EXPECT_LE(single * 100, long(synonyms.size()) * 15);
}

}  // namespace
