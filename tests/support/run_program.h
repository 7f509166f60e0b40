// Runs a built program of this project as a user would, without a
// terminal, and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// The directory the build puts the programs in.
std::string ProgramDirectoryOfBuild();

// Copies a built program into `directory`, so that it finds its files there.
std::string InstallProgram(const std::string& name, const std::string& directory);

// Runs `path` with `arguments`; standard output goes to `stdoutPath` when
// given (e.g. "/dev/full"), else is collected.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& stdoutPath = "", bool closedPipe = false);
