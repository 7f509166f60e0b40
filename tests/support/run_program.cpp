/*
 * Runs a program in a forked child with standard input taken from /dev/null, and collects its
 * standard output and standard error through pipes. The parent reads both pipes with poll until
 * each reaches end of file, and only then waits for the child. Standard output may instead go to a
 * named file. With closedPipe, the output pipe has no reader at all.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Unset gives an empty prefix, so program names resolve against the current directory.
std::string ProgramDirectoryOfBuild() {
  const char* bin = std::getenv("SYNORAMA_BIN");
  return bin ? std::string(bin) + "/" : std::string();
}

// The directory must end in "/", as TempDir's path does, because it is concatenated directly with
// the name.
std::string InstallProgram(const std::string& name, const std::string& directory) {
  std::string target = directory + name;
  std::filesystem::copy_file(ProgramDirectoryOfBuild() + name, target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& stdoutPath, bool closedPipe) {
  int out[2], err[2];
  // On pipe failure the result is a default ProgramRun, whose status is -1.
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  // With no reader left anywhere, the program's first write meets a closed pipe.
  if (closedPipe) ::close(out[0]);
  pid_t child = ::fork();
  if (child == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    // The file is opened for writing without O_CREAT, so it must already exist.
    if (!stdoutPath.empty()) {
      int fd = ::open(stdoutPath.c_str(), O_WRONLY);
      ::dup2(fd, 1);
    } else {
      ::dup2(out[1], 1);
    }
    ::dup2(err[1], 2);
    // A program that leaves a daemon behind (a tmux server) must not keep
    // the pipes open, or the run would never end.
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd != out[0] || !closedPipe) ::close(fd);
    // execv needs argv[0], the arguments, and a terminating null pointer.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  // poll skips a negative descriptor, so with closedPipe only standard error is watched. `open`
  // counts the pipes still live.
  pollfd fds[2] = {{closedPipe ? -1 : out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = closedPipe ? 1 : 2;
  char buffer[4096];
  while (open > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is accepted as well, so that a hang-up with no data still reaches read. That read
      // returns 0 and the pipe is retired.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // For example, a child killed by signal 13 reports 141.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
