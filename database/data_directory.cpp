/*
 * Builds candidate data directories from the environment and from the program's location, and
 * picks one. The first choice is any candidate holding a readable SYNORAMA.SRT, then a writable
 * own directory not named bin, then the private or shared path. MakePrivateDirectory then creates
 * a private path one component at a time.
 */
#include "database/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "database/database.h"
#include "database/files.h"

namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The last name of a directory path ending in "/".
std::string_view LastName(std::string_view directory) {
  if (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  std::size_t slash = directory.rfind('/');
  return slash == std::string_view::npos ? directory : directory.substr(slash + 1);
}

bool Writable(std::string_view directory) {
  return !directory.empty() && ::access(std::string(directory).c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string PrivateDataDirectoryFrom(const char* dataHome, const char* home) {
  // XDG_DATA_HOME=/x gives /x/synorama/; if it is unset or relative, HOME=/home/u gives
  // /home/u/.local/share/synorama/.
  if (Absolute(dataHome)) return WithSlash(dataHome) + "synorama/";
  if (Absolute(home)) return WithSlash(home) + ".local/share/synorama/";
  return {};
}

std::string PrivateDataDirectory() {
  return PrivateDataDirectoryFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string SharedDataDirectory(std::string_view programDirectory) {
  std::string_view parent = programDirectory;
  if (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  std::size_t slash = parent.rfind('/');
  // /usr/local/bin/ becomes /usr/local/ and then /usr/local/share/synorama/; a directory with no
  // slash left yields the relative share/synorama/.
  parent = slash == std::string_view::npos ? std::string_view() : parent.substr(0, slash + 1);
  return std::string(parent) + "share/synorama/";
}

bool HoldsDatabase(std::string_view directory) {
  if (directory.empty()) return false;
  // Opened, not merely looked at: an unreadable copy or a FIFO under the
  // name holds nothing the programs could use.
  int fd = OpenRegularFile(DatabaseFileName(directory, ".SRT"), O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string ChooseDataDirectory(std::string_view programDirectory, std::string_view privateDirectory) {
  const std::string shared = programDirectory.empty() ? std::string() : SharedDataDirectory(programDirectory);
  // HoldsDatabase rejects an empty string, so a missing home or program directory simply drops out
  // of the order.
  for (std::string_view place : {programDirectory, privateDirectory, std::string_view(shared)})
    if (HoldsDatabase(place)) return std::string(place);
  // Writable also needs search permission, and LastName turns /usr/bin/ into bin, so an installed
  // bin directory is never chosen here.
  if (Writable(programDirectory) && LastName(programDirectory) != "bin") return std::string(programDirectory);
  // With no home at all there is no private place; the installed one is left.
  return std::string(privateDirectory.empty() ? std::string_view(shared) : privateDirectory);
}

bool MakePrivateDirectory(const std::string& directory) {
  // The search starts at index 1 to skip the root. Each prefix up to a slash is made in turn, so
  // the trailing slash is what makes the last name itself. An existing component keeps its mode
  // and only has to be a directory.
  for (std::size_t slash = directory.find('/', 1); slash != std::string::npos; slash = directory.find('/', slash + 1)) {
    std::string path = directory.substr(0, slash);
    if (::mkdir(path.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
  }
  return true;
}
