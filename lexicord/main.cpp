// lexicord: prints a word and its synonyms, or edits the database full screen.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "lexicord/full_screen.h"
#include "lexicord/startup.h"

namespace {

Lexicord program;

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe must end the program with a status, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::string tail = LexicordTail(argc, argv);
  StartUp(program, tail, ProgramDirectory());
  if (!program.commandTail.empty() && !program.tailHasSlash) {
    bool written = WriteAll(STDOUT_FILENO, CommandLineLookup(program));
    CloseDatabase(program.database);
    return written ? 0 : 1;
  }
  return RunFullScreen(program);
}
