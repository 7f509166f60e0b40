/*
 * Builds the list of shells a session may run and starts one of them in the forked child.
 * UserShells gathers $SHELL, the password entry's shell and /bin/sh in that order, skipping empty
 * and repeated paths. ExecSession runs `argv` when given, else tries each shell in turn, writing
 * one line on standard error for each failed exec before moving to the next.
 */
#include "resident/shell_exec.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "screen/write_all.h"

namespace {

void Add(ShellChoices& shells, const char* path) {
  if (!path || !*path) return;
  for (int i = 0; i < shells.count; ++i)
    if (shells.paths[i] == path) return;
  // A path beyond the three slots is dropped without notice.
  if (shells.count < static_cast<int>(shells.paths.size())) shells.paths[shells.count++] = path;
}

// One line through the pseudo-terminal, so the relay's copy of the screen
// holds it as the terminal does.
void SayCannotRun(const char* path, int error, const char* next) {
  std::string line = std::string("Cannot run ") + path + ": " + std::strerror(error);
  if (next) line += std::string("; trying ") + next;
  line += "\n";
  WriteAll(STDERR_FILENO, line);
}

}  // namespace

ShellChoices UserShells() {
  ShellChoices shells;
  Add(shells, getenv("SHELL"));
  passwd* entry = getpwuid(getuid());
  if (entry) Add(shells, entry->pw_shell);
  Add(shells, "/bin/sh");
  return shells;
}

void ExecSession(const ShellChoices& shells, char* const* argv) {
  if (argv && argv[0]) {
    execvp(argv[0], argv);
    SayCannotRun(argv[0], errno, nullptr);
    _exit(127);
  }
  for (int i = 0; i < shells.count; ++i) {
    const char* shell = shells.paths[i].c_str();
    const char* base = strrchr(shell, '/');
    // The program's own name is the path's last component, so /bin/bash runs as bash; execl
    // returns only when it fails.
    execl(shell, base ? base + 1 : shell, static_cast<char*>(nullptr));
    SayCannotRun(shell, errno, i + 1 < shells.count ? shells.paths[i + 1].c_str() : nullptr);
  }
  _exit(127);
}
