// Thousands of random changes on a random database, each followed by the
// database tool's check and by lookups compared with a plain model: words
// by WordNumber with their links, the SortOrder as a list, and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "database/bytes.h"
#include "editor_fixture.h"
#include "tools/synodb/synodb.h"

namespace {

// Plain model of the database: words indexed by WordNumber with their text and links in stored
// order, the SortOrder as WordNumbers, and the expected log text. A word counts as deleted when
// its text ends in '-'.
struct Model {
  struct Word {
    std::string text;
    std::vector<int> links;
  };
  // Index 0 holds an empty Word so a WordNumber indexes words directly; Live rejects 0, so that
  // empty text is never read.
  std::vector<Word> words{1};  // by WordNumber; 0 unused
  // order[i] is the WordNumber at SortPosition i + 1, so Count is the SortCount.
  std::vector<int> order;      // WordNumbers by SortPosition - 1
  std::string log;

  int Count() const { return static_cast<int>(order.size()); }
  // The last character being '-' is how ModelDeleteEntry marks a word; numbers outside words count
  // as dead.
  bool Live(int w) const { return w >= 1 && w < static_cast<int>(words.size()) && words[w].text.back() != '-'; }
  int At(int position) const { return order[static_cast<std::size_t>(position - 1)]; }
  // The greatest live word at or below `word`, as FindWord ends on it.
  int Find(std::string_view word, bool& found) const {
    // Scans only SortPositions 3 to Count - 2, skipping two reserved records at each end, and
    // falls back to 2 when no live word is at or below. With "A" at 3, "B-" at 4 and "C" at 5,
    // looking up "BZ" gives 3 and found false, because "B-" is dead.
    int position = 2;
    found = false;
    for (int p = 3; p <= Count() - 2; ++p)
      if (Live(At(p)) && words[At(p)].text <= word) {
        position = p;
        found = words[At(p)].text == word;
      }
    return position;
  }
  // Keeps only links within 1..Count to live words, in stored order, as the editor lists them;
  // dead links stay in words[w].links.
  std::vector<int> Listed(int w) const {
    std::vector<int> listed;
    for (int link : words[w].links)
      if (link >= 1 && link <= Count() && Live(link)) listed.push_back(link);
    return listed;
  }
  // Text bytes plus two bytes per link, dead links included; "HAPPY" with two links gives 9.
  int EntryLength(int w) const { return static_cast<int>(words[w].text.size() + 2 * words[w].links.size()); }
  // The new word takes the next WordNumber and SortPosition after + 1, pushing later positions up
  // by one.
  int Add(std::string_view text, std::vector<int> links, int after) {
    words.push_back({std::string(text), std::move(links)});
    int n = static_cast<int>(words.size()) - 1;
    order.insert(order.begin() + after, n);
    return n;
  }
};

// Cuts to kSlotTextLength and passes the text through TrimText, so model words compare with what
// Head and Synonyms return, the 251-byte ones included.
std::string Shown(std::string text) {
  text.resize(std::min<std::size_t>(text.size(), kSlotTextLength));
  return std::string(TrimText(text));
}

struct RandomRun : Editor {
  // The fixed seed makes every run take the same steps, so a failing step number repeats.
  std::mt19937 random{20240601};
  Model model;
  int position = 0;  // the model's CurrentPosition

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Short words collide often; a few long ones fill their entries with 2 links.
  std::string RandomWord() {
    // Values 0 to 2 give 250 'L's plus 'A' or 'B', 251 bytes, so two links make 255 and a third is
    // refused. Values 3 to 5 give one to three letters from A to D plus a final '-', a word that
    // reads as deleted.
    int kind = Uniform(0, 99);
    if (kind < 3) return std::string(250, 'L') + static_cast<char>('A' + Uniform(0, 1));
    std::string word;
    for (int i = Uniform(1, 3); i > 0; --i) word += static_cast<char>('A' + Uniform(0, 3));
    if (kind < 6) word += '-';
    return word;
  }

  void BuildRandom() {
    std::map<std::string, std::vector<std::string>> heads;
    // Draws until 40 distinct heads exist; a repeated head adds its synonyms to the same list, and
    // dashed words are dropped as heads and synonyms.
    while (heads.size() < 40) {
      std::string head = RandomWord();
      if (head.back() == '-') continue;
      auto& synonyms = heads[head];
      for (int i = Uniform(0, 4); i > 0; --i) {
        std::string synonym = RandomWord();
        if (synonym.back() != '-') synonyms.push_back(synonym);
      }
    }
    std::string text;
    // Every word used as a head or synonym, kept sorted by std::map, so WordNumbers are handed out
    // in sorted order below.
    std::map<std::string, int> numbers;
    for (auto& [head, synonyms] : heads) {
      // Registers the head even when it has no synonyms, so it still gets a WordNumber.
      numbers[head];
      text += head + ":";
      for (std::size_t i = 0; i < synonyms.size(); ++i) {
        text += (i ? ", " : " ") + synonyms[i];
        numbers[synonyms[i]];
      }
      text += "\n";
    }
    Build(text);
    // The tool numbers the words in order after the two leading reserved records.
    model.Add(std::string(1, '\0'), {}, 0);
    model.Add(std::string(2, '\0'), {}, 1);
    // Each word goes last, so SortPosition and WordNumber both follow the map order, starting at
    // 3.
    for (auto& [word, number] : numbers) number = model.Add(word, {}, model.Count());
    for (auto& [head, synonyms] : heads)
      for (const std::string& synonym : synonyms) model.words[numbers[head]].links.push_back(numbers[synonym]);
    // Two more reserved records close the SortOrder at Count - 1 and Count; Find and
    // ModelAddSynonym never treat them as words.
    model.Add(std::string(254, '\xFF'), {}, model.Count());
    model.Add(std::string(255, '\xFF'), {}, model.Count());
  }

  // A fatal assertion here only leaves this helper, so callers check HasFatalFailure afterwards.
  void ExpectShown(const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(state.currentPosition, position);
    ASSERT_EQ(state.sortCount, model.Count());
    int head = model.At(position);
    ASSERT_EQ(Head(), Shown(model.words[head].text));
    std::vector<std::string> synonyms;
    for (int link : model.Listed(head)) synonyms.push_back(Shown(model.words[link].text));
    ASSERT_EQ(Synonyms(), synonyms);
  }

  void Find(const std::string& word) {
    Show(word);
    bool found = false;
    position = model.Find(word, found);
    ASSERT_EQ(state.found, found) << word;
    ExpectShown("find " + word);
  }

  void ExpectFiles() {
    Bytes sortOrder;
    // Each WordNumber as two bytes, low byte first, in SortPosition order.
    for (int w : model.order) sortOrder.insert(sortOrder.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
    Files files = Read();
    ASSERT_EQ(files.sortOrder, sortOrder);
    ASSERT_EQ(files.log, model.log);
  }

  UpdateResult ModelAddSynonym(const std::string& word) {
    int h = model.At(position);
    // Refusal comes before any log line or link is written.
    if (position <= 2 || position >= model.Count() - 1) return UpdateResult::NotAllowed;
    std::vector<int> listed = model.Listed(h);
    bool found = false;
    int p = model.Find(word, found);
    int s = found ? model.At(p) : 0;
    // The rewritten head holds only its listed links plus the new one; a 251-byte head with two
    // listed links needs 251 + 6 = 257 and gets EntryFull.
    int headLength = static_cast<int>(model.words[h].text.size() + 2 * (listed.size() + 1));
    // An existing synonym keeps all its stored links, dead ones too, and gains the back link; a
    // new word holds its text and one link.
    int synonymLength = found ? model.EntryLength(s) + 2 : static_cast<int>(word.size()) + 2;
    if (headLength > 255 || synonymLength > 255) return UpdateResult::EntryFull;
    // The logged length is the head's stored length before the change, dead links counted: HAPPY
    // with two links logs "[ 9]".
    model.log += model.words[h].text + " (A) " + word + " [" + PaddedNumber(model.EntryLength(h)) + "]\r\n";
    if (!found) {
      // The new word, already listing the head, goes in after SortPosition p; when that is below
      // the head, say p 4 with the head at 6, the head moves to 7.
      s = model.Add(word, {h}, p);
      if (p < position) ++position;
    }
    // Read after the insert, so a new word's links are {h}. When s is h itself, the write below
    // replaces the head's, leaving all of h's stored links plus h.
    std::vector<int> old = model.words[s].links;
    listed.push_back(s);
    model.words[h].links = listed;
    if (found) {
      old.push_back(h);
      model.words[s].links = old;
    }
    return UpdateResult::Done;
  }

  UpdateResult ModelAddNewWord(const std::string& word) {
    bool found = false;
    int p = model.Find(word, found);
    model.log += word + " (*) [0]\r\n";
    if (!found) model.Add(word, {}, p);
    // Logs even when the word exists; this second Find lands on the word, or for a dashed word on
    // the live word below it.
    position = model.Find(word, found);
    return UpdateResult::Done;
  }

  // k is the 1-based slot. Only the head is rewritten, from its remaining listed links, so the
  // other word keeps its back link; an empty list logs nothing.
  UpdateResult ModelDeleteSynonym(int k) {
    int h = model.At(position);
    std::vector<int> listed = model.Listed(h);
    if (listed.empty()) return UpdateResult::Done;
    model.log += model.words[h].text + " (D) " + model.words[listed[k - 1]].text + "\r\n";
    listed.erase(listed.begin() + (k - 1));
    model.words[h].links = listed;
    return UpdateResult::Done;
  }

  UpdateResult ModelDeleteEntry() {
    if (position <= 2 || position >= model.Count() - 1) return UpdateResult::NotAllowed;
    int h = model.At(position);
    model.log += model.words[h].text + " (!) [0]\r\n";
    // The last character is replaced rather than a dash appended, so the text length stays.
    model.words[h].text.back() = '-';
    return UpdateResult::Done;
  }
};

TEST_F(RandomRun, EveryChangeKeepsTheFilesSoundAndAgreesWithTheModel) {
  BuildRandom();
  std::map<UpdateResult, int> results;
  std::map<std::string, int> operations;
  // Stops once a helper's fatal assertion fired, since that only returned from the helper.
  for (int step = 0; step < 2000 && !HasFatalFailure(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Sometimes look a listed synonym up, as the editor's Enter does.
    if (state.synonymCount > 0 && Uniform(0, 3) == 0)
      Find(model.words[model.Listed(model.At(position))[Uniform(1, state.synonymCount) - 1]].text);
    else
      Find(RandomWord());
    if (HasFatalFailure()) return;

    UpdateResult expected, actual;
    std::string what, kind;
    // Weights: add synonym 8, add new word 4, delete synonym 4, store 2, delete entry 1.
    std::discrete_distribution<int> kinds({8, 4, 4, 2, 1});
    switch (kinds(random)) {
      case 0: {
        std::string word = RandomWord();
        kind = "add synonym";
        what = kind + " " + word;
        expected = ModelAddSynonym(word);
        actual = AddSynonym(word);
        break;
      }
      case 1: {
        std::string word = RandomWord();
        kind = "add new word";
        what = kind + " " + word;
        expected = ModelAddNewWord(word);
        actual = AddNewWord(word);
        break;
      }
      case 2: {
        // 1-based slot to delete; with an empty list the mark is 1 and nothing is deleted.
        selected = state.synonymCount > 0 ? Uniform(1, state.synonymCount) : 1;
        kind = "delete synonym";
        what = kind + " " + std::to_string(selected);
        int last = state.synonymCount;
        // Deleting the last of several synonyms moves the mark to the new last; otherwise it
        // stays. Three synonyms, delete 3: mark 2. One synonym, delete 1: mark 1.
        int expectedSelected = selected == last && last > 1 ? last - 1 : selected;
        expected = ModelDeleteSynonym(selected);
        actual = DeleteSynonym();
        EXPECT_EQ(selected, expectedSelected) << what;
        break;
      }
      case 3: {
        what = kind = "store synonym order";
        std::vector<int> listed = model.Listed(model.At(position));
        std::vector<int> permutation(listed.size());
        for (std::size_t i = 0; i < permutation.size(); ++i) permutation[i] = static_cast<int>(i);
        // One permutation reorders both the editor's slots and the model's listed links, so dead
        // links drop out of the model as the store drops them.
        std::shuffle(permutation.begin(), permutation.end(), random);
        // Copied first because the loop below overwrites state.list in place.
        std::vector<SynonymSlot> slots(state.list.begin() + 1, state.list.begin() + 1 + state.synonymCount);
        std::vector<int> links;
        for (std::size_t i = 0; i < permutation.size(); ++i) {
          state.list[i + 1] = slots[static_cast<std::size_t>(permutation[i])];
          links.push_back(listed[static_cast<std::size_t>(permutation[i])]);
        }
        model.words[model.At(position)].links = links;
        expected = UpdateResult::Done;
        actual = StoreSynonymOrder();
        break;
      }
      default: {
        what = kind = "delete entry";
        expected = ModelDeleteEntry();
        actual = DeleteEntry();
        if (actual == UpdateResult::Done) {
          // As the dialog does, the next word is looked up afresh.
          Find(RandomWord());
          if (HasFatalFailure()) return;
        }
        break;
      }
    }
    ASSERT_EQ(actual, expected) << what;
    results[actual]++;
    operations[kind]++;
    // A successful add marks the new synonym, last in the list.
    if (kind == "add synonym" && actual == UpdateResult::Done) {
      ASSERT_EQ(selected, state.synonymCount);
    }
    ExpectShown(what);
    if (HasFatalFailure()) return;
    auto problems = CheckDatabase(dir.path);
    // The message is built only on failure, so front() is reached only when problems is non-empty.
    ASSERT_TRUE(problems.empty()) << what << ": " << problems.front();
    // Whole files are compared at step 0, every hundredth step after, and once at the end.
    if (step % 100 == 0) ExpectFiles();
    if (HasFatalFailure()) return;
  }
  ExpectFiles();
  // The run reached every kind of change and the refusal of a full entry.
  EXPECT_GT(results[UpdateResult::EntryFull], 0);
  EXPECT_GT(results[UpdateResult::NotAllowed], 0);
  for (const char* name : {"add synonym", "add new word", "delete synonym", "store synonym order", "delete entry"})
    EXPECT_GT(operations[name], 0) << name;
}

}  // namespace
