/*
 * Turns thesaurus text into a fresh database. Each line that is neither blank nor a '#' comment
 * holds a head word, optionally followed by a colon and comma-separated synonyms. Words are
 * normalised by StoredWord and collected in a byte-ordered map, so a word's rank in the map fixes
 * both its WordNumber and its SortPosition, after the two leading reserved records. The files are
 * written into a temporary directory inside the target and renamed into place only once every
 * record has been written, so an error while writing records leaves the target's files untouched.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "database/writer.h"
#include "screen/code_page.h"
#include "tools/synodb/synodb.h"

namespace {

// One word of the thesaurus: the synonyms listed after it on its head lines, in input order with
// duplicates kept, and the line that first mentioned it, as head or synonym, which error messages
// cite.
struct Word {
  std::vector<std::string> synonyms;
  int line = 0;  // where the word first appeared
};

// Strips blanks and tabs from both ends and '\r' from the end, so files with CRLF line endings
// parse like LF ones.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string LineError(int line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

// The stored form of a word, or an error message.
bool StoredWord(std::string_view text, std::string& word, std::string& message) {
  std::string_view trimmed = Trim(text);
  // '\0' is given to the conversion for characters it cannot map, and the search below reports any
  // '\0' in the result as such a character; upper-casing makes "Big" and "BIG" the same stored
  // word.
  word = ToUpper(Utf8ToCp437(trimmed, '\0'));
  if (word.find('\0') != std::string::npos) {
    message = "\"" + std::string(trimmed) + "\" has a character that code page 437 cannot hold";
    return false;
  }
  if (word.empty()) {
    message = "an empty word";
    return false;
  }
  // Tested after conversion, so these are code page 437 bytes; 0x7F is DEL.
  for (unsigned char c : word)
    if (c < 0x20 || c == 0x7F) {
      message = "\"" + std::string(trimmed) + "\" has a control character";
      return false;
    }
  // The stored length must fit the one-byte WordLength of an IndexRecord.
  if (word.size() > 255) {
    message = "\"" + std::string(trimmed) + "\" is longer than 255 bytes";
    return false;
  }
  // IsLive treats a trailing '-' as a deleted word, so a live word may not end in one.
  if (word.back() == '-') {
    message = "\"" + std::string(trimmed) + "\" ends in \"-\", which marks a deleted word";
    return false;
  }
  return true;
}

// The directory already ends in '/', so "out/" gives "out/.synodb-XXXXXX" inside it, with the X's
// filled in by mkdtemp; being on the same file system lets rename move the files. Returns empty on
// failure.
std::string TempDirectory(const std::string& directory) {
  std::string pattern = directory + ".synodb-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern + "/";
}

}  // namespace

bool BuildDatabase(std::string_view text, const std::string& directory, std::string& error) {
  std::map<std::string, Word> words;  // byte order, as the SortOrder file wants
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;

    // Everything before the first colon is the head; a line with no colon holds only a head word,
    // which is added with no synonyms.
    std::size_t colon = line.find(':');
    std::string head, message;
    if (!StoredWord(line.substr(0, colon), head, message)) {
      error = LineError(lineNumber, message);
      return false;
    }
    // Inserts the word if it is new, keeping the line of its first appearance, and returns false
    // once the number of distinct words passes kMaxWords; a repeated word does not count again.
    auto addWord = [&](const std::string& word) {
      Word& entry = words[word];
      if (entry.line == 0) entry.line = lineNumber;
      return words.size() <= static_cast<std::size_t>(kMaxWords);
    };
    if (!addWord(head)) {
      error = LineError(lineNumber, "more than " + std::to_string(kMaxWords) + " words");
      return false;
    }
    std::string_view rest = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view piece = Trim(rest.substr(0, comma));
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      // Empty pieces, as in "a: b,,c" or after a trailing comma, are skipped.
      if (piece.empty()) continue;
      std::string synonym;
      if (!StoredWord(piece, synonym, message)) {
        error = LineError(lineNumber, message);
        return false;
      }
      // Links run one way: the synonym gets its own entry but no link back to the head unless some
      // line lists it so.
      words[head].synonyms.push_back(synonym);
      if (!addWord(synonym)) {
        error = LineError(lineNumber, "more than " + std::to_string(kMaxWords) + " words");
        return false;
      }
      // An entry holds the word's bytes plus two bytes per link, so a 5-byte head fits at most
      // (kMaxEntryLength-5)/2 synonyms; later lines for the same head add to the same count.
      if (head.size() + 2 * words[head].synonyms.size() > kMaxEntryLength) {
        error = LineError(lineNumber, "\"" + Cp437ToUtf8(head) + "\" has more synonyms than its entry can hold (" +
                                          std::to_string((kMaxEntryLength - head.size()) / 2) + ")");
        return false;
      }
    }
  }
  // WordNumbers follow the alphabetical order, the reserved records included.
  const int sortCount = static_cast<int>(words.size()) + kReservedRecords;
  // The map's byte order is the sort order, so the Nth word gets WordNumber N+2, after the two
  // leading reserved records; e.g. BIG and LARGE get 3 and 4. The keys view the strings held in
  // words, whose nodes never move.
  std::map<std::string_view, WordNumber> numbers;
  WordNumber next = 3;
  for (auto& [word, entry] : words) numbers[word] = next++;

  std::string temp = TempDirectory(directory);
  if (temp.empty()) {
    error = "cannot write into " + directory;
    return false;
  }
  Database database;
  OpenDatabase(database, temp);
  bool written = true;
  std::uint64_t entryBytes = 0;
  // Writes one word at a SortPosition that also serves as its WordNumber, so the fresh SortOrder
  // file maps each position to itself. entryBytes sums every entry, so the size limit is caught
  // before the append, citing the input line (0 for reserved records).
  auto writeWord = [&](SortPosition position, const std::string& word, const std::vector<WordNumber>& links,
                       int line) {
    std::vector<std::uint8_t> entry = EncodeEntry(word, links);
    entryBytes += entry.size();
    if (entryBytes > kMaxEntryFileSize) {
      error = LineError(line, "the entry file would pass " + std::to_string(kMaxEntryFileSize) + " bytes");
      return false;
    }
    IndexRecord record{0, static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(entry.size())};
    if (!AppendEntry(database, entry, record.dataPosition) || !WriteIndexRecord(database, position, record) ||
        !WriteSortRecord(database, position, position)) {
      error = "cannot write the database into " + directory;
      return false;
    }
    return true;
  };
  // Reserved records 0 and 1 come before any thesaurus word.
  written = writeWord(1, ReservedWord(0), {}, 0) && writeWord(2, ReservedWord(1), {}, 0);
  for (auto it = words.begin(); written && it != words.end(); ++it) {
    std::vector<WordNumber> links;
    // Every synonym is in numbers, because addWord put it into words.
    for (const std::string& synonym : it->second.synonyms) links.push_back(numbers[synonym]);
    written = writeWord(numbers[it->first], it->first, links, it->second.line);
  }
  // Reserved records 2 and 3 close the order; && stops at the first failure.
  written = written && writeWord(sortCount - 1, ReservedWord(2), {}, 0) && writeWord(sortCount, ReservedWord(3), {}, 0);
  CloseDatabase(database);

  // On success each file is renamed over the target, and the remove that follows finds nothing.
  // After any failure the rename is skipped, and remove deletes the temporary file.
  for (const char* extension : {".DAT", ".NDX", ".SRT"}) {
    std::string from = DatabaseFileName(temp, extension);
    if (written && std::rename(from.c_str(), DatabaseFileName(directory, extension).c_str()) != 0) {
      error = "cannot move the new database into " + directory;
      written = false;
    }
    std::remove(from.c_str());
  }
  ::rmdir(temp.c_str());
  return written;
}
