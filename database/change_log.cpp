// The ChangeLog: a text file of one line per change, appended to and never
// read by the programs.
#include <cstdint>
#include <string>

#include "database/update.h"

bool WriteLogLine(std::string_view dataDirectory, std::string_view text) {
  DbFile log;
  if (!OpenFile(log, DatabaseFileName(dataDirectory, ".MOD"))) return false;
  std::string line(text);
  line += "\r\n";
  std::uint64_t length = FileLength(log);
  if (length + line.size() > UINT32_MAX) return false;  // past what a file position here can address
  // The line is in the file whole or not at all: what a full disk let
  // through is cut off again, so the next line starts a line.
  if (WriteAt(log, static_cast<std::uint32_t>(length + 1), line.data(), line.size())) return true;
  SetFileLength(log, length);
  return false;
}

