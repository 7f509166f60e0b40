// Text to the terminal's clipboard: OSC 52 ("ESC ] 52 ; c ; BASE64 ESC \").
// Only ever written; the clipboard is never asked for what it holds.
#pragma once

#include <string>
#include <string_view>

std::string Base64(std::string_view bytes);

// The sequence that puts `text` (UTF-8) on the clipboard.
std::string ClipboardCopy(std::string_view text);
