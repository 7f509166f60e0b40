// The terminal's own cursor style, asked once at start (DECRQSS for
// DECSCUSR). A pop-down gives back the program's cursor style; where the
// program never set one, `CSI 0 SP q` would be the way to say "the
// terminal's default", but xterm reads it as a blinking block whatever its
// user chose, so the style the terminal reported is given back instead.
#pragma once

#include <string_view>

inline constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";

// Whether the terminal named by TERM may be asked: the Linux console knows
// no strings and would print the question's letters.
bool MayAskCursorStyle(const char* term);

// The style in a reply "DCS 1 $ r Ps SP q ST" (1 to 6); 0 for a reply that
// names none ("DCS 0 $ r ST": not supported); -1 for a unit that is no reply.
int ParseCursorStyleReply(std::string_view unit);
// Whether an unfinished unit may grow into such a reply.
bool MayBeCursorStyleReply(std::string_view unit);
