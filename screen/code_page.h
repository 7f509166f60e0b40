// Code page 437, the character set of every text in the files and on the
// screen, and its meeting point with the UTF-8 of terminals and text files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character shown for a code page 437 byte. Control bytes show
// as the PC's glyphs (0x01 is a smiling face); byte 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// Byte 0 has no Unicode character of its own (the blank maps to 0x20).
int UnicodeToCp437(char32_t character);

// Code page 437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t character);

// UTF-8 text as code page 437 bytes. A character with no code page 437
// byte, or a piece that is not well-formed UTF-8, becomes `replacement`.
std::string Utf8ToCp437(std::string_view text, char replacement = '?');
