// Two editors on one database would each keep SortCount in memory and
// overwrite each other's new records; the first one to start keeps the other out.
#include <sys/file.h>

#include <cerrno>

#include "database/update.h"

bool LockDatabase(Database& database) {
  DbFile& file = database.sortOrder;
  if (!IsOpen(file)) return false;
  while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    file.lastError = errno;
    return false;
  }
  return true;
}
