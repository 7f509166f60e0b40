#include "database/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <utility>

#ifdef SYNORAMA_CRASH_POINTS
// Built in only by the crash tests' helper program, which defines it: it may
// end the process with SIGKILL inside this write.
void BeforeWrite(int fd, std::uint32_t position, const void* source, std::size_t count);
#endif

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
#ifdef SYNORAMA_CRASH_POINTS
  BeforeWrite(file.fd, position, source, count);
#endif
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

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string directory(path, static_cast<std::size_t>(length));
  std::size_t slash = directory.rfind('/');
  return slash == std::string::npos ? std::string{} : directory.substr(0, slash + 1);
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(" \t");
  return start == std::string::npos ? std::string{} : tail.substr(start);
}
