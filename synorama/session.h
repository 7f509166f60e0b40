// synorama's whole run over the resident layer: the start-up with the
// relay's services. The program and the benchmark's stand-in share it, so
// what the relay tests run is the start-up users run.
#pragma once

#include "resident/resident.h"

struct SessionParts {
  // The pop-up body, called with the program record (Synorama) as its
  // context; null: the thesaurus pop-up.
  PopupBody body = nullptr;
  // Runs instead of the user's shell; null: the shell.
  char* const* command = nullptr;
};

// The exit status. `argv[1..argc-1]` is the command line after the name.
int RunSynorama(int argc, char** argv, const SessionParts& parts = {});
