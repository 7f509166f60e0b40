// The file layer: positioned reads and writes at 1-based byte positions.
// Nothing is buffered, so a write is in the file when the call returns.
// Errors are recorded in the file, never shown; the caller does less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DbFile {
  int fd = -1;
  bool readOnly = false;  // read-write was refused; writes fail
  int lastError = 0;      // errno of the last failed call, for tests and diagnostics

  DbFile() = default;
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;
  DbFile(DbFile&& other) noexcept;
  DbFile& operator=(DbFile&& other) noexcept;
  ~DbFile();
};

// Every database, configuration and change-log file is opened here, and
// only a regular file is kept: a directory, a FIFO, a device or a socket
// under one of our names is refused (errno EISDIR for a directory, EINVAL
// for the rest), so nothing reads forever from /dev/zero or waits on a
// FIFO. `flags` as for open(2); the descriptor is close-on-exec. -1 on
// refusal or failure, with errno saying why.
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0);

// Opens for reading and writing, creating a missing file empty; falls back
// to read-only when writing is refused. False when neither works or the
// name is not a regular file.
bool OpenFile(DbFile& file, const std::string& path);
void CloseFile(DbFile& file);
bool IsOpen(const DbFile& file);

// Reads up to `count` bytes at 1-based `position`; returns how many were
// read. Bytes of `target` past that count are left as they were.
std::size_t ReadAt(DbFile& file, std::uint32_t position, void* target, std::size_t count);
// True when all `count` bytes were written.
bool WriteAt(DbFile& file, std::uint32_t position, const void* source, std::size_t count);
std::uint64_t FileLength(DbFile& file);
// Cuts the file to `length` bytes (or lengthens it with zeros).
bool SetFileLength(DbFile& file, std::uint64_t length);

// A whole regular file read into memory, for the database tool; files
// longer than `limit` are refused (EFBIG). False with `error` an errno.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes, int& error);
// What an errno from this layer means, in a few words.
std::string FileErrorText(int error);

// A stand-in for a failing disk, for the tests of what a failed write
// leaves behind. Every WriteAt is counted in `writes`. The write numbered
// `failAt` (0: none) puts only the first half of its bytes in the file and
// fails with ENOSPC, as a write that runs out of room part way does. With
// `diskFull`, every later write that would lengthen its file fails the
// same way at the file's old end, as on a disk with no room left; writes
// inside a file still succeed there.
struct WriteFaults {
  long writes = 0;
  long failAt = 0;
  bool diskFull = false;
};
extern WriteFaults writeFaults;

