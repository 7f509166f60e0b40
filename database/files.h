// The file layer: positioned reads and writes at 1-based byte positions.
// Nothing is buffered, so a write is in the file when the call returns.
// Errors are recorded in the file, never shown; the caller does less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Opens for reading and writing, creating a missing file empty; falls back
// to read-only when writing is refused. False when neither works.
bool OpenFile(DbFile& file, const std::string& path);
void CloseFile(DbFile& file);
bool IsOpen(const DbFile& file);

// Reads up to `count` bytes at 1-based `position`; returns how many were
// read. Bytes of `target` past that count are left as they were.
std::size_t ReadAt(DbFile& file, std::uint32_t position, void* target, std::size_t count);
// True when all `count` bytes were written.
bool WriteAt(DbFile& file, std::uint32_t position, const void* source, std::size_t count);
std::uint64_t FileLength(DbFile& file);

// The directory of the running program's own file (symlinks resolved),
// ending in "/": both programs look for their files there.
std::string ProgramDirectory();

// The command tail as typed: the arguments joined by single blanks, with
// leading blanks and tabs skipped.
std::string CommandTail(int argc, char** argv);
