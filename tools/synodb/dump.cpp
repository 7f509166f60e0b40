#include <functional>

#include "screen/code_page.h"
#include "tools/synodb/image.h"
#include "tools/synodb/synodb.h"

namespace {

// Every live word in sorted order with its live synonyms, as stored.
bool ForEachEntry(const std::string& directory, std::string& error,
                  const std::function<void(std::string_view word, const std::vector<std::string_view>& synonyms)>& visit) {
  DatabaseImage image;
  if (!ReadImage(directory, image, error)) return false;
  auto liveWord = [&](WordNumber w, std::string_view& text, std::string_view& entry) {
    auto found = EntryOf(image, w);
    if (!found) return false;
    entry = *found;
    text = WordOf(entry, *IndexRecordOf(image, w));
    return IsLive(text);
  };
  std::vector<std::string_view> synonyms;
  // The reserved records are the database's own, not the thesaurus's.
  for (SortPosition p = 3; p <= image.sortCount - 2; ++p) {
    auto head = SortRecordAt(image, p);
    std::string_view text, entry;
    if (!head || !liveWord(*head, text, entry)) continue;
    synonyms.clear();
    for (WordNumber link : LinksOf(entry, *IndexRecordOf(image, *head))) {
      std::string_view synonym, synonymEntry;
      if (link >= 1 && link <= image.sortCount && liveWord(link, synonym, synonymEntry)) synonyms.push_back(synonym);
    }
    visit(text, synonyms);
  }
  return true;
}

// Lower case, blanks (and the backslash itself) escaped with a backslash.
std::string VimWord(std::string_view word) {
  std::string out;
  for (char c : Cp437ToUtf8(word)) {
    if (c == ' ' || c == '\\') out += '\\';
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return out;
}

}  // namespace

std::string DumpDatabase(const std::string& directory) {
  std::string text, error;
  DumpDatabase(directory, text, error);
  return text;
}

bool DumpDatabase(const std::string& directory, std::string& out, std::string& error) {
  out.clear();
  return ForEachEntry(directory, error, [&](std::string_view word, const std::vector<std::string_view>& synonyms) {
    out += Cp437ToUtf8(word);
    out += ':';
    const char* separator = " ";
    for (std::string_view synonym : synonyms) {
      out += separator;
      out += Cp437ToUtf8(synonym);
      separator = ", ";
    }
    out += '\n';
  });
}

bool DumpVimThesaurus(const std::string& directory, std::string& out, std::string& error) {
  out.clear();
  return ForEachEntry(directory, error, [&](std::string_view word, const std::vector<std::string_view>& synonyms) {
    // Vim reads a thesaurus line in pieces of kVimLineBytes: an entry
    // longer than that goes on further lines, each led by the word.
    const std::string head = VimWord(word);
    std::string line = head;
    bool holdsSynonym = false;
    for (std::string_view synonym : synonyms) {
      std::string next = VimWord(synonym);
      if (holdsSynonym && line.size() + 1 + next.size() > kVimLineBytes) {
        out += line + '\n';
        line = head;
      }
      line += ' ' + next;
      holdsSynonym = true;
    }
    out += line + '\n';
  });
}
