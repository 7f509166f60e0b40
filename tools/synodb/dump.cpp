#include "screen/code_page.h"
#include "tools/synodb/image.h"
#include "tools/synodb/synodb.h"

std::string DumpDatabase(const std::string& directory) {
  std::string text, error;
  DumpDatabase(directory, text, error);
  return text;
}

bool DumpDatabase(const std::string& directory, std::string& out, std::string& error) {
  out.clear();
  DatabaseImage image;
  if (!ReadImage(directory, image, error)) return false;
  auto liveWord = [&](WordNumber w, std::string_view& text, std::string_view& entry) {
    auto found = EntryOf(image, w);
    if (!found) return false;
    entry = *found;
    text = WordOf(entry, *IndexRecordOf(image, w));
    return IsLive(text);
  };
  // The reserved records are the database's own, not the thesaurus's.
  for (SortPosition p = 3; p <= image.sortCount - 2; ++p) {
    auto head = SortRecordAt(image, p);
    std::string_view text, entry;
    if (!head || !liveWord(*head, text, entry)) continue;
    out += Cp437ToUtf8(text);
    out += ':';
    const char* separator = " ";
    for (WordNumber link : LinksOf(entry, *IndexRecordOf(image, *head))) {
      std::string_view synonym, synonymEntry;
      if (link < 1 || link > image.sortCount || !liveWord(link, synonym, synonymEntry)) continue;
      out += separator;
      out += Cp437ToUtf8(synonym);
      separator = ", ";
    }
    out += '\n';
  }
  return true;
}
