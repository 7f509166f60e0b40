// synorama: the resident thesaurus pop-up.
//
// Until the resident layer (the relay hosting the user's shell) is wired
// in, this runs the start-up with stand-in services: no copy is ever found
// resident and nothing stays resident, so after the banner the program
// simply ends.
#include <csignal>
#include <string>

#include "synorama/startup.h"

namespace {

Synorama program;

int NoResidentCopy(void*, std::string_view) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  // Standard output closed early must not end the program by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  ResidentServices services;
  services.findResident = NoResidentCopy;
  return StartUp(program, CommandTail(argc, argv), ProgramDirectory(), services);
}
