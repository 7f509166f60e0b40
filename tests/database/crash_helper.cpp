// The crash tests' editor: runs changes on a database and is killed with
// SIGKILL inside its Nth write, the file layer being built here with a
// hook in WriteAt. Deterministic: the same arguments die at the same byte.
//
//   crash_helper random DIR SEED STEPS COUNTDOWN PAGES
//   crash_helper add DIR WORD COUNTDOWN PAGES
//
// COUNTDOWN: the write to die in (0: never). PAGES: how many whole pages of
// that write reach the file first; a kill cuts a write only between pages.
// `random` notes each change in DIR/JOURNAL before and after it:
//   begin ADD|NEW|DEL|SYN|ORD <word>   ...   end <UpdateResult>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "database/update.h"

namespace {

long countdown = 0;
long pages = 0;
int journal = -1;

void Note(const std::string& line) {
  std::string text = line + "\n";
  if (::write(journal, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(2);
}

}  // namespace

void BeforeWrite(int fd, std::uint32_t position, const void* source, std::size_t count) {
  if (countdown == 0 || --countdown > 0) return;
  constexpr std::uint64_t kPage = 4096;
  std::uint64_t offset = position - 1;
  std::uint64_t cut = (offset / kPage + static_cast<std::uint64_t>(pages)) * kPage;
  if (pages > 0 && cut > offset && cut < offset + count)
    if (::pwrite(fd, source, cut - offset, static_cast<off_t>(offset)) < 0) std::_Exit(2);
  std::raise(SIGKILL);
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "random" && argc == 7) || (mode == "add" && argc == 6))) {
    std::fprintf(stderr, "usage: crash_helper random DIR SEED STEPS COUNTDOWN PAGES | add DIR WORD COUNTDOWN PAGES\n");
    return 2;
  }
  std::string directory = std::string(argv[2]) + "/";
  countdown = std::atol(argv[argc - 2]);
  pages = std::atol(argv[argc - 1]);

  Database database;
  OpenDatabase(database, directory);
  if (!LockDatabase(database)) return 3;
  LookupState state;
  state.sortCount = ReadSortCount(database);
  int selected = 1;

  if (mode == "add") {
    UpdateResult result = AddNewWord(database, state, directory, argv[3], selected);
    return result == UpdateResult::Done ? 0 : 4;
  }

  journal = ::open((directory + "JOURNAL").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (journal < 0) return 2;
  std::mt19937 random(static_cast<unsigned>(std::atol(argv[3])));
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Words from few letters, so that adds find words already there; those
  // starting with A insert near the start and move the most records.
  auto randomWord = [&] {
    std::string word(1, static_cast<char>(uniform(0, 2) == 0 ? 'A' : 'A' + uniform(0, 25)));
    for (int i = uniform(2, 4); i > 0; --i) word += static_cast<char>('A' + uniform(0, 5));
    return word;
  };
  const int steps = std::atoi(argv[4]);
  for (int step = 0; step < steps; ++step) {
    selected = 1;
    FindWord(database, state, randomWord());
    LoadSynonyms(database, state);
    UpdateResult result = UpdateResult::Done;
    std::string head(reinterpret_cast<const char*>(state.entry.data()), state.loaded.wordLength);
    switch (uniform(0, 9)) {
      case 0: case 1: case 2: {
        std::string word = randomWord();
        Note("begin ADD " + word);
        result = AddSynonym(database, state, directory, word, selected);
        break;
      }
      case 3: case 4: case 5: {
        std::string word = randomWord();
        Note("begin NEW " + word);
        result = AddNewWord(database, state, directory, word, selected);
        break;
      }
      case 6: case 7:
        Note("begin SYN " + head);
        selected = state.synonymCount > 0 ? uniform(1, state.synonymCount) : 1;
        result = DeleteSynonym(database, state, directory, selected);
        break;
      case 8:
        Note("begin ORD " + head);
        std::reverse(state.list.begin() + 1, state.list.begin() + 1 + state.synonymCount);
        result = StoreSynonymOrder(database, state);
        break;
      default:
        Note("begin DEL " + head);
        result = DeleteEntry(database, state, directory);
        break;
    }
    Note("end " + std::to_string(static_cast<int>(result)));
  }
  return 0;
}
