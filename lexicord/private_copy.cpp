/*
 * Makes the editor work on a writable database. PrepareEditing checks whether the database in use
 * can be written; when it cannot, it copies the database into the private directory and starts the
 * program up again there. CopyDatabase calls CopyFile once for each extension, .SRT last. CopyFile
 * reads the whole source, writes it under a ".copy" name, syncs it and only then renames it over
 * the target.
 */
#include "lexicord/private_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "database/data_directory.h"
#include "database/update.h"

namespace {

// Larger than any database file can grow; bounds what is read.
constexpr std::uint64_t kLargestFile = 32u << 20;

bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
  std::vector<std::uint8_t> bytes;
  int failure = 0;
  if (!ReadWholeFile(from, kLargestFile, bytes, failure)) {
    error = "cannot read " + from + ": " + FileErrorText(failure);
    return false;
  }
  const std::string temporary = to + ".copy";
  DbFile out;
  out.fd = OpenRegularFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  failure = out.fd < 0 ? errno : 0;
  if (failure == 0 && !bytes.empty() && !WriteAt(out, 1, bytes.data(), bytes.size())) failure = out.lastError;
  // The bytes are synced before the rename, so the target name never points at a file that was
  // only partly written.
  if (failure == 0 && ::fsync(out.fd) != 0) failure = errno;
  CloseFile(out);
  if (failure == 0 && std::rename(temporary.c_str(), to.c_str()) != 0) failure = errno;
  if (failure != 0) {
    if (failure != EISDIR && failure != EINVAL) std::remove(temporary.c_str());
    error = "cannot write " + to + ": " + FileErrorText(failure);
    return false;
  }
  return true;
}

// True on any existence, whatever the permissions; any failure of access counts as absent.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

bool CopyDatabase(const std::string& from, const std::string& to, std::string& error) {
  if (!MakePrivateDirectory(to)) {
    error = "cannot make " + to + ": " + FileErrorText(errno);
    return false;
  }
  // The configuration is optional; .SRT last, as it marks a database.
  for (const char* extension : {".CFG", ".DAT", ".NDX", ".SRT"}) {
    const std::string source = DatabaseFileName(from, extension);
    // Only a missing .CFG is skipped; a missing .DAT, .NDX or .SRT fails in ReadWholeFile and
    // stops the copy.
    if (std::string_view(extension) == ".CFG" && !Exists(source)) continue;
    if (!CopyFile(source, DatabaseFileName(to, extension), error)) return false;
  }
  return true;
}

EditPlace PrepareEditing(Lexicord& program, const std::string& tail, const std::string& privateDirectory,
                         std::string& line) {
  const std::string shared = program.dataDirectory;
  // Nothing is copied when the database can be written, when there is no private directory, when
  // the program already runs on it, or when the shared directory holds no database.
  if (DatabaseWritable(program.database) || privateDirectory.empty() || shared == privateDirectory ||
      !HoldsDatabase(shared))
    return EditPlace::AsStarted;
  // The editor reached the shared files even though this .SRT exists, so it refuses rather than
  // overwrite it.
  if (Exists(DatabaseFileName(privateDirectory, ".SRT"))) {
    line = "lexicord: " + privateDirectory + " holds a database that cannot be read; nothing copied\n";
    return EditPlace::Refused;
  }
  std::string error;
  if (!CopyDatabase(shared, privateDirectory, error)) {
    line = "lexicord: " + error + "\n";
    return EditPlace::Refused;
  }
  // The shared files are closed before StartUp opens the copy, which also resets the lookup and
  // reads the copy's SortCount.
  CloseDatabase(program.database);
  StartUp(program, tail, privateDirectory);
  line = "lexicord: " + shared + " cannot be written; editing a private copy in " + privateDirectory + "\n";
  return EditPlace::Copied;
}
