/*
 * Builds thesaurus text as "word: synonym, synonym" lines, using four-letter words generated from
 * numbers.
 */
#include "generated_thesaurus.h"

namespace {

// The letters are n's low four base-26 digits, least significant first: Word(27) is "bbaa".
std::string Word(int n) {
  std::string text;
  for (int i = 0; i < 4; ++i, n /= 26) text += static_cast<char>('a' + n % 26);
  return text;
}

}  // namespace

std::string GeneratedThesaurus(int count, const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += w + ": " + Word(1) + ", " + Word(2) + "\n";
  for (int n = 0; n < count; ++n) {
    text += Word(n) + ":";
    for (int k = 1; k <= 8; ++k) text += (k > 1 ? ", " : " ") + Word((n * 31 + k * 977) % count);
    text += "\n";
  }
  return text;
}
