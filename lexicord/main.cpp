// lexicord: prints a word and its synonyms, or edits the database full screen.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "common/running_program.h"
#include "database/data_directory.h"
#include "lexicord/full_screen.h"
#include "lexicord/private_copy.h"
#include "lexicord/startup.h"
#include "screen/write_all.h"

namespace {

// Lives for the whole run, so the lookup and the editor share one database and one set of colours.
Lexicord program;

constexpr std::string_view kUsage =
    "usage: lexicord WORD...   print the word and its synonyms\n"
    "       lexicord [/NC]     edit the database full screen (/NC: no colour cursor)\n"
    "       lexicord --help | --version\n"
    "The files are looked for in the program's own directory, then in\n"
    "$XDG_DATA_HOME/synorama/ (~/.local/share/synorama/), then in\n"
    "../share/synorama/ beside the program. A database you cannot write is\n"
    "copied to your private directory before it is edited. See lexicord(1).\n";


}  // namespace

int main(int argc, char** argv) {
  // A closed pipe must end the program with a status, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Help and version are answered before StartUp, so neither opens the database.
  switch (InfoRequestOf(argc, argv)) {
    case InfoRequest::Help: return WriteAll(STDOUT_FILENO, std::string(kUsage)) ? 0 : 1;
    case InfoRequest::Version: return WriteAll(STDOUT_FILENO, VersionText("lexicord")) ? 0 : 1;
    case InfoRequest::None: break;
  }
  std::string tail = LexicordTail(argc, argv);
  StartUp(program, tail, FindDataDirectory());
  // Words with no slash ask for a lookup; an empty tail, or one with a slash such as /NC, goes on
  // to the editor.
  if (!program.commandTail.empty() && !program.tailHasSlash) {
    bool written = WriteAll(STDOUT_FILENO, CommandLineLookup(program));
    CloseDatabase(program.database);
    return written ? 0 : 1;
  }
  std::string line;
  // line is only set when the program moves to a private copy or is refused; when the database is
  // used as started it stays empty and nothing is printed.
  EditPlace place = PrepareEditing(program, tail, PrivateDataDirectory(), line);
  WriteAll(STDERR_FILENO, line);
  if (place == EditPlace::Refused) {
    CloseDatabase(program.database);
    return 1;
  }
  return RunFullScreen(program);
}
