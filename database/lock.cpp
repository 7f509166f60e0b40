// Two editors on one database would each keep SortCount in memory and
// overwrite each other's new records; the first one to start keeps the other out.
#include <sys/file.h>

#include <cerrno>

#include "database/update.h"

bool DatabaseWritable(const Database& database) {
  for (const DbFile* file : {&database.entryFile, &database.wordIndex, &database.sortOrder})
    if (!IsOpen(*file) || file->readOnly) return false;
  return true;
}

int DatabaseWriteError(const Database& database) {
  const DbFile* files[] = {&database.entryFile, &database.wordIndex, &database.sortOrder};
  for (const DbFile* file : files)
    if (file->readOnly || !IsOpen(*file)) return file->lastError;
  for (const DbFile* file : files)
    if (file->lastError != 0) return file->lastError;
  return 0;
}

void ClearFileErrors(Database& database) {
  for (DbFile* file : {&database.entryFile, &database.wordIndex, &database.sortOrder})
    if (IsOpen(*file) && !file->readOnly) file->lastError = 0;
}

bool LockDatabase(Database& database) {
  // Anyone who may read the files could take the lock; only a user who can
  // change them needs it, and one who cannot must not keep the owner out.
  if (!DatabaseWritable(database)) return true;
  DbFile& file = database.sortOrder;
  while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    file.lastError = errno;
    return false;
  }
  return true;
}
