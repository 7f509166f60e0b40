// What R and C send from a database word: whatever the word holds, the
// program gets only the fixed keys and printable text, one paste that no
// word can end, and the clipboard gets one well-formed OSC 52. And the
// word at the cursor, taken from any screen line, lies inside that line.
// Input: a flags byte (application cursor, bracketed paste, erase key), a
// byte for `right` and the cursor column, then the screen word, the
// synonym and the screen line separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resident/clipboard_copy.h"
#include "resident/word_replacement.h"
#include "synorama/popup.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Printable UTF-8: no C0, DEL or C1 control, no broken or overlong form.
bool PrintableUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int more = lead < 0x80 ? 0 : lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size() + (more == 0 ? 1 : 0)) return false;
    char32_t code = more == 0 ? lead : more == 1 ? lead & 0x1F : lead & 0x0F;
    for (int k = 1; k <= more; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || (more == 2 && code < 0x800)) return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ProgramKeys keys;
  keys.applicationCursor = data[0] & 1;
  keys.bracketedPaste = data[0] & 2;
  keys.erase = EraseKey(data[0] & 4 ? 0x08 : data[0] & 8 ? 0 : 0x7F);
  const int right = static_cast<int>(data[1]) - 8;
  std::vector<std::string> parts(1);
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 3) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(3);
  const std::string& word = parts[0];
  const std::string& synonym = parts[1];

  const std::string sent = ReplacementKeys(word, right, synonym, keys);
  const std::string typed = MatchedSynonym(word, synonym);
  // A control the database word holds is left out, not shown as its PC glyph.
  for (char c : typed) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  if (typed.empty()) {
    Check(sent.empty());  // nothing to type: the word is not erased either
  } else {
    std::string_view rest = sent;
    const std::string_view cursorRight = keys.applicationCursor ? "\x1bOC" : "\x1b[C";
    int moves = 0;
    while (rest.starts_with(cursorRight)) rest.remove_prefix(cursorRight.size()), ++moves;
    Check(moves >= 0 && moves <= static_cast<int>(word.size()) && moves == std::max(0, std::min(right, static_cast<int>(word.size()))));
    for (std::size_t i = 0; i < word.size(); ++i) {
      Check(!rest.empty() && rest.front() == keys.erase);
      rest.remove_prefix(1);
    }
    if (keys.bracketedPaste) {
      Check(rest.starts_with("\x1b[200~") && rest.ends_with("\x1b[201~"));
      rest = rest.substr(6, rest.size() - 12);
    }
    Check(!rest.empty() && PrintableUtf8(rest));  // so no ESC: the paste cannot end early
    Check(rest.back() != ' ');
  }

  const std::string copy = ClipboardCopy(typed);
  Check(copy.starts_with("\x1b]52;c;") && copy.ends_with("\x1b\\"));
  std::string_view base64 = std::string_view(copy).substr(7, copy.size() - 9);
  Check(base64.size() % 4 == 0 &&
        base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
            std::string_view::npos);

  // The word at the cursor of a screen line: inside the line, and the
  // cursor inside it or just behind it.
  const std::string& line = parts[2];
  const int column = static_cast<int>(data[1]) - 2;
  WordPlace place = WordPlaceAtCursor(line, column);
  if (place.length > 0) {
    Check(place.column >= 1 && place.column + place.length - 1 <= static_cast<int>(line.size()));
    Check(column >= place.column && column <= place.column + place.length);
    Check(WordAtCursor(line, column).size() == static_cast<std::size_t>(place.length));
  } else {
    Check(WordAtCursor(line, column).empty());
  }
  return 0;
}
