// Which program the session runs, and running it. The user's $SHELL comes
// first, then the password database's shell, then /bin/sh: a shell that
// cannot be run is named on the terminal with the reason, and the next one
// is tried, so a broken $SHELL still gives a session.
#pragma once

#include <array>
#include <string>

struct ShellChoices {
  std::array<std::string, 3> paths;  // in the order they are tried, none twice
  int count = 0;
};

ShellChoices UserShells();

// In the forked child, its standard descriptors on the pseudo-terminal:
// runs `argv` when it is given, else the first of `shells` that can be
// run. Each failure is one line on the terminal; when nothing could be
// run the child ends with status 127.
[[noreturn]] void ExecSession(const ShellChoices& shells, char* const* argv);
