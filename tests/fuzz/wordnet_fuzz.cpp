// The thesaurus generator on WordNet files and a word list it has never
// seen: whatever they hold, it reads them or says which line is wrong, and
// what it builds lists only its own words, never a word itself, each once,
// within the record's length.
// Input: data.noun, data.verb, data.adj, index.sense, verb.exc, the word
// list and a list of other spellings, separated by NUL bytes.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "database/records.h"
#include "tools/wordnet/thesaurus.h"
#include "tools/wordnet/wordnet_source.h"

namespace {

// One directory for the whole run, removed when the fuzzer exits.
struct ScratchDirectory {
  std::string path;
  ScratchDirectory() {
    path = (std::filesystem::temp_directory_path() / ("wordnet_fuzz." + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(path);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& Directory() {
  static const ScratchDirectory directory;
  return directory.path;
}

void Write(const std::string& name, const std::string& text) {
  std::ofstream file(Directory() + name, std::ios::binary | std::ios::trunc);
  file << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(std::max<std::size_t>(parts.size(), 7));
  const char* kNames[] = {"data.noun", "data.verb", "data.adj", "index.sense", "verb.exc", "list", "spelling"};
  for (int i = 0; i < 7; ++i) Write(kNames[i], parts[i]);
  for (const char* name : {"data.adv", "noun.exc", "adj.exc", "adv.exc"}) Write(name, "");

  WordNet wordNet;
  WordLists lists;
  std::string error;
  if (!ReadWordNet(Directory(), wordNet, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!ReadWordLists({Directory() + "list"}, lists, error)) std::abort();
  if (!ReadSpellingLists({Directory() + "spelling"}, lists, error)) std::abort();
  ThesaurusOptions options;
  options.maxWords = 50;
  options.inflectionSlots = 10;
  Thesaurus thesaurus = BuildThesaurus(wordNet, lists, options);
  if (int(thesaurus.entries.size()) > options.maxWords) std::abort();
  std::set<std::string> words;
  for (const ThesaurusEntry& entry : thesaurus.entries) {
    if (!words.insert(entry.word).second || entry.synonyms.empty()) std::abort();
  }
  for (const ThesaurusEntry& entry : thesaurus.entries) {
    std::set<std::string> listed(entry.synonyms.begin(), entry.synonyms.end());
    if (listed.size() != entry.synonyms.size() || listed.count(entry.word) ||
        int(entry.word.size() + 2 * entry.synonyms.size()) > kMaxEntryLength)
      std::abort();
    for (const std::string& synonym : entry.synonyms) {
      if (!words.count(synonym)) std::abort();
      // Another spelling has an entry of its own but is listed by none.
      if (lists.variants.count(synonym) && WordTier(lists, synonym) == lists.listCount) std::abort();
    }
  }
  return 0;
}
