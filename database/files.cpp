/*
 * Wraps raw descriptors for the database. DbFile owns one descriptor and closes it when destroyed
 * or reassigned; OpenRegularFile admits only regular files, and OpenFile tries read-write and then
 * read-only on top of it. ReadAt and WriteAt loop over pread and pwrite at 1-based positions,
 * retrying interrupted calls and recording errno in the file. Each counted WriteAt also advances
 * the shared writeFaults counter, which lets a test make one numbered write fail.
 */
#include "database/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef SYNORAMA_CRASH_POINTS
// Built in only by the crash tests' helper program, which defines it: it may
// end the process with SIGKILL inside this write.
void BeforeWrite(int fd, std::uint32_t position, const void* source, std::size_t count);
#endif

WriteFaults writeFaults;

DbFile::DbFile(DbFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), readOnly(other.readOnly), lastError(other.lastError) {}

DbFile& DbFile::operator=(DbFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first; the self-check keeps a self-move from closing
    // its own.
    CloseFile(*this);
    fd = std::exchange(other.fd, -1);
    readOnly = other.readOnly;
    lastError = other.lastError;
  }
  return *this;
}

DbFile::~DbFile() { CloseFile(*this); }

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
  // Non-blocking, so a FIFO opens at once and is refused instead of
  // waiting for a writer; a terminal never becomes ours.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    // What a FIFO with no reader or a socket answers to a non-blocking open.
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  struct stat status {};
  const int error = ::fstat(fd, &status) != 0  ? errno
                    : S_ISREG(status.st_mode) ? 0
                    : S_ISDIR(status.st_mode) ? EISDIR
                                              : EINVAL;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool OpenFile(DbFile& file, const std::string& path) {
  CloseFile(file);
  // readOnly is reset so a reopened DbFile does not keep an earlier read-only fallback.
  file.readOnly = false;
  file.fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0666);
  if (file.fd < 0) {
    file.lastError = errno;
    // Not a regular file: the same under any mode.
    if (file.lastError == EISDIR || file.lastError == EINVAL) return false;
    // A read-only install or another user's files: lookups still work.
    file.fd = OpenRegularFile(path, O_RDONLY);
    if (file.fd < 0) {
      file.lastError = errno;
      return false;
    }
    file.readOnly = true;
  }
  return true;
}

void CloseFile(DbFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

bool IsOpen(const DbFile& file) { return file.fd >= 0; }

std::size_t ReadAt(DbFile& file, std::uint32_t position, void* target, std::size_t count) {
  if (file.fd < 0 || position < 1) return 0;
  auto* bytes = static_cast<std::uint8_t*>(target);
  std::size_t done = 0;
  while (done < count) {
    // Position 1 is byte offset 0. A short read continues from where it stopped, and 0 bytes means
    // end of file.
    ssize_t n = ::pread(file.fd, bytes + done, count - done, static_cast<off_t>(position - 1) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.lastError = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool WriteAt(DbFile& file, std::uint32_t position, const void* source, std::size_t count) {
  if (file.fd < 0 || position < 1) return false;
#ifdef SYNORAMA_CRASH_POINTS
  BeforeWrite(file.fd, position, source, count);
#endif
  std::size_t allowed = count;
  // Only calls with an open file and a position of 1 or more reach this count.
  const long number = ++writeFaults.writes;
  if (writeFaults.failAt != 0 && number == writeFaults.failAt) {
    // With failAt 3 and a 10-byte write, the third counted write stores 5 bytes and reports
    // ENOSPC.
    allowed = count / 2;
  } else if (writeFaults.failAt != 0 && number > writeFaults.failAt && writeFaults.diskFull) {
    const std::uint64_t offset = position - 1, length = FileLength(file);
    // File length 100, position 96 (offset 95) and 10 bytes: 105 exceeds 100, so only 5 bytes go
    // in.
    if (offset + count > length) allowed = length > offset ? static_cast<std::size_t>(length - offset) : 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(source);
  std::size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(file.fd, bytes + done, allowed - done, static_cast<off_t>(position - 1) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that stores nothing is treated as a full disk.
      file.lastError = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (allowed < count) {
    file.lastError = ENOSPC;
    return false;
  }
  return true;
}

std::uint64_t FileLength(DbFile& file) {
  struct stat status {};
  // A closed file reads as length 0 without touching lastError.
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    if (file.fd >= 0) file.lastError = errno;
    return 0;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

bool SetFileLength(DbFile& file, std::uint64_t length) {
  if (file.fd < 0) return false;
  while (::ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
    if (errno == EINTR) continue;
    file.lastError = errno;
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes, int& error) {
  bytes.clear();
  // This local DbFile closes the descriptor on every return below.
  DbFile file;
  file.fd = OpenRegularFile(path, O_RDONLY);
  if (file.fd < 0) {
    error = errno;
    return false;
  }
  const std::uint64_t length = FileLength(file);
  if (length > limit) {
    error = EFBIG;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  std::size_t read = 0;
  // A file that grows meanwhile is read as long as it was.
  while (read < bytes.size()) {
    ssize_t n = ::pread(file.fd, bytes.data() + read, bytes.size() - read, static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) break;
    read += static_cast<std::size_t>(n);
  }
  // A file that shrank meanwhile leaves the vector holding only what was actually read.
  bytes.resize(read);
  return true;
}

std::string FileErrorText(int error) {
  switch (error) {
    case EISDIR: return "a directory, not a file";
    case EINVAL: return "not a regular file";
    case EFBIG: return "larger than a database file can be";
    // Other codes get the C library's standard message.
    default: return std::strerror(error);
  }
}

