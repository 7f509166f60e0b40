/*
 * Works out what each program needs before it starts: its own directory, its command-line
 * arguments, any --help or --version request, and the data directory, which combines its own
 * directory with the private one.
 */
#include "common/running_program.h"

#include <unistd.h>

#include <climits>

#include "database/data_directory.h"

std::string ProgramDirectory() {
  char path[PATH_MAX];
  // One byte is held back and the string is built from the returned length, because readlink adds
  // no terminating NUL.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string directory(path, static_cast<std::size_t>(length));
  std::size_t slash = directory.rfind('/');
  // For /usr/bin/synorama this gives /usr/bin/; a failed readlink or a path with no slash gives
  // "".
  return slash == std::string::npos ? std::string{} : directory.substr(0, slash + 1);
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(" \t");
  // The arguments "  a" and "b" give "a b": only blanks and tabs at the very start are dropped.
  return start == std::string::npos ? std::string{} : tail.substr(start);
}

InfoRequest InfoRequestOf(int argc, char** argv) {
  if (argc != 2) return InfoRequest::None;
  const std::string_view tail = argv[1];
  if (tail == "--help") return InfoRequest::Help;
  if (tail == "--version") return InfoRequest::Version;
  return InfoRequest::None;
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " " SYNORAMA_VERSION "\n"
         "MIT licence, copyright the synorama authors; the default thesaurus comes from WordNet 3.0 under its own licence.\n";
}

std::string FindDataDirectory() { return ChooseDataDirectory(ProgramDirectory(), PrivateDataDirectory()); }
