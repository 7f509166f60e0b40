/*
 * Names and opens the three database files, counts sort records and reads the configuration. Also
 * holds the text helpers both programs use on fixed-width, blank-padded slot text.
 */
#include <algorithm>

#include "database/bytes.h"
#include "database/database.h"

std::string DatabaseFileName(std::string_view dataDirectory, std::string_view extension) {
  std::string name(dataDirectory);
  name += "SYNORAMA";
  name += extension;
  return name;
}

void OpenDatabase(Database& database, std::string_view dataDirectory) {
  // Results are not checked: a file that cannot be opened stays closed, and reads from it return
  // nothing.
  OpenFile(database.entryFile, DatabaseFileName(dataDirectory, ".DAT"));
  OpenFile(database.wordIndex, DatabaseFileName(dataDirectory, ".NDX"));
  OpenFile(database.sortOrder, DatabaseFileName(dataDirectory, ".SRT"));
}

void CloseDatabase(Database& database) {
  CloseFile(database.entryFile);
  CloseFile(database.wordIndex);
  CloseFile(database.sortOrder);
}

int ReadSortCount(Database& database) {
  // Larger files than 16 bits can count are read as far as a WordNumber reaches.
  return static_cast<int>(std::min<std::uint64_t>(FileLength(database.sortOrder) / kSortRecordSize, 32767));
}

ConfigRecord ReadConfig(std::string_view dataDirectory) {
  ConfigRecord config;
  DbFile file;
  if (OpenFile(file, DatabaseFileName(dataDirectory, ".CFG"))) {
    // Each field is its own read: what the file lacks keeps its start value.
    std::uint32_t position = 1;
    auto readNumber = [&](std::int16_t& field) {
      std::uint8_t bytes[2];
      // The field's start value goes into the buffer first, so bytes the file does not supply
      // leave it in place.
      PutI16(bytes, field);
      ReadAt(file, position, bytes, 2);
      field = GetI16(bytes);
      position += 2;
    };
    for (ColorPair* pair : {&config.titleColors, &config.windowColors, &config.keyHelpColors,
                            &config.statusColors, &config.monoColors}) {
      readNumber(pair->foreground);
      readNumber(pair->background);
    }
    readNumber(config.hotKey);
    readNumber(config.reserved);
    ReadAt(file, position, config.hotKeyText.data(), kHotKeyTextLength);
  }
  config.monoColors = ColorPair{7, 0};
  return config;
}

std::string PaddedNumber(int number) {
  std::string text = std::to_string(number);
  return number < 10 ? " " + text : text;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view TrimText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::string SlotText(const SynonymSlot& slot) {
  std::string_view text(reinterpret_cast<const char*>(slot.text.data()), slot.text.size());
  return std::string(TrimText(text));
}
