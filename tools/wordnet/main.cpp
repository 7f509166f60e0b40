// wordnet_thesaurus: writes the default English thesaurus as text, one line
// per word ("word: synonym, synonym, ..."), from WordNet 3.0 and the
// dictionary word lists; the database tool turns it into the database.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wordnet/thesaurus.h"
#include "tools/wordnet/wordnet_source.h"

namespace {

// Printed to standard error whenever the arguments cannot be understood, and main then exits with
// 2; failures after parsing exit with 1 through Fail.
constexpr const char* kUsage =
    "usage: wordnet_thesaurus [--wordnet DIR] [--list FILE]... [--spelling FILE]... [--words N] [--synonyms N]\n"
    "                         [--inflections N] [--related N] [--common N] [--stats] OUTPUT\n"
    "  --wordnet DIR     WordNet 3.0 database files (default /usr/share/wordnet)\n"
    "  --list FILE       a dictionary word list, most common list first; repeatable;\n"
    "                    FILE:FILE... reads several files as one list\n"
    "                    (default: the levels 10 and 20 of the word lists in\n"
    "                    /usr/share/dict/scowl, then american-english-small,\n"
    "                    american-english and american-english-large from /usr/share/dict)\n"
    "  --spelling FILE   words spelled otherwise (British: colour, organise); repeatable,\n"
    "                    FILE:FILE... as for --list (default with the default lists:\n"
    "                    SCOWL's British levels 10 to 35); each found in WordNet and in\n"
    "                    no list gets an entry that lists its usual spelling first\n"
    "  --common N        words of the first N lists are common, the others rare, listed\n"
    "                    after the common synonyms (default 1; 3 for the default lists)\n"
    "  --words N         words in the thesaurus (default 32762, the most a database holds;\n"
    "                    the default database takes 30762 to leave room for new words)\n"
    "  --synonyms N      synonyms a word lists at most (default 30)\n"
    "  --inflections N   inflected forms such as ran, running at most (default 8000)\n"
    "  --related N       related words listed at most by a word with few synonyms (default 8)\n"
    "  --stats           report counts and time on standard error\n";

// Takes only a whole decimal number from 0 to 1000000, so "12x" (end stops at 'x') and "" (end
// equals text) are both rejected, and value is left unchanged on rejection.
bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 0 || number > 1000000) return false;
  value = int(number);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "wordnet_thesaurus: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Exit status is 0 on success, 1 when reading, building or writing fails, and 2 for bad usage.
int main(int argc, char** argv) {
  std::string wordNetDirectory = "/usr/share/wordnet";
  std::vector<std::string> listPaths;
  std::vector<std::string> spellingPaths;
  std::string output;
  ThesaurusOptions options;
  bool stats = false;
  bool commonGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An option given as the last argument has no value, so it matches none of the option branches
    // and falls through to the usage message.
    bool hasValue = i + 1 < argc;
    if (arg == "--wordnet" && hasValue) {
      wordNetDirectory = argv[++i];
    } else if (arg == "--list" && hasValue) {
      listPaths.emplace_back(argv[++i]);
    } else if (arg == "--spelling" && hasValue) {
      spellingPaths.emplace_back(argv[++i]);
    } else if (arg == "--words" && hasValue) {
      if (!ParseCount(argv[++i], options.maxWords)) return Fail("bad --words");
    } else if (arg == "--synonyms" && hasValue) {
      // A count of zero passes ParseCount, so --synonyms needs its own check that at least one
      // synonym is allowed.
      if (!ParseCount(argv[++i], options.maxSynonyms) || options.maxSynonyms < 1) return Fail("bad --synonyms");
    } else if (arg == "--inflections" && hasValue) {
      if (!ParseCount(argv[++i], options.inflectionSlots)) return Fail("bad --inflections");
    } else if (arg == "--related" && hasValue) {
      if (!ParseCount(argv[++i], options.maxRelated)) return Fail("bad --related");
    } else if (arg == "--common" && hasValue) {
      if (!ParseCount(argv[++i], options.commonLists)) return Fail("bad --common");
      commonGiven = true;
    } else if (arg == "--stats") {
      stats = true;
    } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The defaults apply only when no --list was given; each of the first two entries joins two
  // files at the same level and is read as one list.
  if (listPaths.empty()) {
    listPaths = {"/usr/share/dict/scowl/english-words.10:/usr/share/dict/scowl/american-words.10",
                 "/usr/share/dict/scowl/english-words.20:/usr/share/dict/scowl/american-words.20",
                 "/usr/share/dict/american-english-small", "/usr/share/dict/american-english",
                 "/usr/share/dict/american-english-large"};
    // Checked after the loop, so an explicit --common wins wherever it appears on the command
    // line.
    if (!commonGiven) options.commonLists = 3;
    // With --list given but no --spelling, spellingPaths stays empty and no spelling lists are
    // read.
    if (spellingPaths.empty()) {
      std::string joined;
      // Builds one colon-joined entry of six files (british then british_z, each at levels 10, 20
      // and 35), read as a single spelling list.
      for (const char* kind : {"british", "british_z"}) {
        for (const char* level : {"10", "20", "35"})
          joined += (joined.empty() ? "" : ":") + std::string("/usr/share/dict/scowl/") + kind + "-words." + level;
      }
      spellingPaths.push_back(joined);
    }
  }

  // Taken after argument parsing, so the time reported by --stats covers reading, building and
  // writing.
  auto start = std::chrono::steady_clock::now();
  std::string error;
  WordNet wordNet;
  if (!ReadWordNet(wordNetDirectory, wordNet, error)) return Fail(error);
  WordLists lists;
  // ReadWordLists resets `lists`, so the spelling lists must be read after it or their words would
  // be lost; the || stops at the first failure and `error` then names the unreadable file.
  if (!ReadWordLists(listPaths, lists, error) || !ReadSpellingLists(spellingPaths, lists, error)) return Fail(error);
  Thesaurus thesaurus = BuildThesaurus(wordNet, lists, options);
  // The thesaurus is written in the "word: synonym, synonym" text form that the database tool
  // builds from.
  if (!WriteThesaurus(thesaurus, output)) return Fail("cannot write " + output);
  if (stats) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%zu words (%d inflected forms, %d other spellings), %ld links, %.2f s\n",
                 thesaurus.entries.size(), thesaurus.inflectedCount, thesaurus.variantCount, thesaurus.linkCount, seconds);
  }
  return 0;
}
