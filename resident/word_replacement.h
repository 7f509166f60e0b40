// Putting a synonym to work: the keys that make the interrupted program
// replace the word the pop-up was opened on, typed as a user would, and the
// text a copy puts on the clipboard. Everything sent is built from the
// database's word and a few fixed keys; nothing a program printed and
// nothing the database holds can add a control to it.
#pragma once

#include <string>
#include <string_view>

// How the program wants its keys.
struct ProgramKeys {
  bool applicationCursor = false;  // DECCKM: cursor keys as SS3 C
  bool bracketedPaste = false;     // typed text goes as one bracketed paste
  char erase = 0x7F;               // the pseudo-terminal's VERASE
};

// The synonym as it goes in the word's place, code page 437: controls
// (bytes below 0x20 and 0x7F) left out, trailing blanks dropped, and its
// case following the word's: HAPPY gives GLAD, Happy Glad, happy glad.
// Without a word (or one without letters) it goes in lower case.
std::string MatchedSynonym(std::string_view word, std::string_view synonym);

// What the program is sent, UTF-8: Right as many times as `right` (the
// word's characters under and right of the cursor), the erase key once per
// character of `word`, then the matched synonym. `word` is the word as the
// screen shows it, code page 437; empty when the pop-up was opened on none,
// and the synonym is then only inserted at the cursor. Empty when the
// synonym holds nothing to type: then the word stays as it is.
std::string ReplacementKeys(std::string_view word, int right, std::string_view synonym, const ProgramKeys& keys);

// The erase character a terminal's settings name: VERASE, or DEL when it is
// disabled there.
char EraseKey(unsigned char verase);
