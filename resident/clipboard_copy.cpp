/*
 * Base64-encodes bytes three at a time into four digits and pads the last group with '='.
 * ClipboardCopy wraps the result in the OSC 52 sequence.
 */
#include "resident/clipboard_copy.h"

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // "Ma" leaves two bytes: the group is 0x4D6100, which gives digits 19, 22 and 4, so the output
  // is "TWE=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t left = bytes.size() - i;
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

std::string ClipboardCopy(std::string_view text) { return "\x1b]52;c;" + Base64(text) + "\x1b\\"; }
