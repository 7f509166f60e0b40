#include "database/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

DbFile::DbFile(DbFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), readOnly(other.readOnly), lastError(other.lastError) {}

DbFile& DbFile::operator=(DbFile&& other) noexcept {
  if (this != &other) {
    CloseFile(*this);
    fd = std::exchange(other.fd, -1);
    readOnly = other.readOnly;
    lastError = other.lastError;
  }
  return *this;
}

DbFile::~DbFile() { CloseFile(*this); }

bool OpenFile(DbFile& file, const std::string& path) {
  CloseFile(file);
  file.readOnly = false;
  file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (file.fd < 0) {
    file.lastError = errno;
    // A read-only install or another user's files: lookups still work.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) return false;
    file.readOnly = true;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // A directory or a device where a file should be reads as nothing.
    file.lastError = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    CloseFile(file);
    return false;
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
  const auto* bytes = static_cast<const std::uint8_t*>(source);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(file.fd, bytes + done, count - done, static_cast<off_t>(position - 1) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file.lastError = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t FileLength(DbFile& file) {
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    if (file.fd >= 0) file.lastError = errno;
    return 0;
  }
  return static_cast<std::uint64_t>(status.st_size);
}
