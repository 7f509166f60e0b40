#include "resident/word_replacement.h"

#include <algorithm>

#include "screen/code_page.h"

namespace {

enum class WordCase { kLower, kUpper, kCapital };

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// A lone capital ("I", "A") reads as the start of a sentence, not as shouting.
WordCase CaseOf(std::string_view word) {
  int letters = 0, capitals = 0;
  bool firstCapital = false;
  for (char c : word) {
    if (!IsUpper(c) && !IsLower(c)) continue;
    if (letters == 0) firstCapital = IsUpper(c);
    ++letters;
    capitals += IsUpper(c);
  }
  if (letters >= 2 && capitals == letters) return WordCase::kUpper;
  return firstCapital ? WordCase::kCapital : WordCase::kLower;
}

constexpr std::string_view kPasteStart = "\x1b[200~", kPasteEnd = "\x1b[201~";

}  // namespace

std::string MatchedSynonym(std::string_view word, std::string_view synonym) {
  std::string text;
  // A control in a database word would be a key of its own once typed.
  for (char c : synonym)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text += c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const WordCase wanted = CaseOf(word);
  bool first = true;
  for (char& c : text) {
    if (!IsUpper(c) && !IsLower(c)) continue;
    bool capital = wanted == WordCase::kUpper || (wanted == WordCase::kCapital && first);
    if (capital && IsLower(c)) c = static_cast<char>(c - 32);
    if (!capital && IsUpper(c)) c = static_cast<char>(c + 32);
    first = false;
  }
  return text;
}

std::string ReplacementKeys(std::string_view word, int right, std::string_view synonym, const ProgramKeys& keys) {
  const std::string typed = Cp437ToUtf8(MatchedSynonym(word, synonym));
  if (typed.empty()) return {};
  const int length = static_cast<int>(word.size());
  right = std::clamp(right, 0, length);
  std::string out;
  // The cursor goes to the word's end first: the erase key takes what lies left of it.
  for (int i = 0; i < right; ++i) out += keys.applicationCursor ? "\x1bOC" : "\x1b[C";
  out.append(word.size(), keys.erase);
  // No ESC can be in `typed`, so the end marker can only be ours.
  if (keys.bracketedPaste) out += kPasteStart;
  out += typed;
  if (keys.bracketedPaste) out += kPasteEnd;
  return out;
}

char EraseKey(unsigned char verase) { return verase == 0 ? '\x7f' : static_cast<char>(verase); }
