/*
 * Rewrites the parameter lists of SGR sequences so libvterm only receives what it reads correctly.
 * WithLibvtermSgrs finds each complete ESC [ ... m in a byte run and swaps its parameters for what
 * SplitSgrForCopy returns. SplitSgrForCopy walks the ';'-separated items and records faint,
 * conceal, overline, underline style and underline colour in the caller's ExtraPen. It rebuilds a
 * parameter string from the remaining items. Colours are read by ReadColour, which may consume the
 * items that follow, and AppendColour always writes them back in the semicolon form.
 */
#include "resident/shadow_attributes.h"

#include <vector>

namespace {

// Always yields at least one part, so empty parameters keep their places: "" gives one empty part,
// and "a;;b" gives "a", "", "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Returns -1 if any character is not a digit; an empty text gives 0. Once the value passes 99999
// it stops growing, so long digit runs cannot overflow: "1234567" ends at 123456.
int Number(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value > 99999 ? value : value * 10 + (c - '0');
  }
  return value;
}

// Clamps into 0..255: a non-number (-1) becomes 0 and "300" becomes 255.
std::uint8_t Byte(std::string_view text) {
  int value = Number(text);
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A colour after 38, 48 or 58, in either form: "5;N" and "2;R;G;B" as
// further parameters, or "5:N", "2:R:G:B" and "2:CS:R:G:B" as
// sub-parameters. False when it is cut short; `used` counts the further
// parameters taken.
bool ReadColour(const std::vector<std::string_view>& subs, const std::vector<std::string_view>& items,
                std::size_t at, SnapshotColour& colour, std::size_t& used) {
  used = 0;
  std::vector<std::string_view> values;
  // In the colon form the whole colour sits in the sub-parameters and no further item is taken. In
  // the semicolon form, "38;5;196" at index 0 gives kind 5, count 2, values "5","196" and used 2,
  // while "38;2;1;2;3" gives count 4.
  if (subs.size() > 1) {
    values.assign(subs.begin() + 1, subs.end());
  } else {
    if (at + 1 >= items.size()) return false;
    int kind = Number(items[at + 1]);
    std::size_t count = kind == 5 ? 2 : kind == 2 ? 4 : 0;
    if (count == 0 || at + count >= items.size()) return false;
    values.assign(items.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  items.begin() + static_cast<std::ptrdiff_t>(at + 1 + count));
    used = count;
  }
  // A non-numeric kind (-1), or too few values for the kind, falls through to false.
  int kind = Number(values[0]);
  colour = SnapshotColour{};
  colour.isDefault = false;
  if (kind == 5 && values.size() >= 2) {
    colour.indexed = true;
    colour.index = Byte(values[1]);
    return true;
  }
  if (kind == 2 && values.size() >= 4) {
    std::size_t first = values.size() - 3;  // a colour space id may stand before the three
    colour.red = Byte(values[first]);
    colour.green = Byte(values[first + 1]);
    colour.blue = Byte(values[first + 2]);
    return true;
  }
  return false;
}

void Append(std::string& out, std::string_view parameter) {
  if (!out.empty()) out += ';';
  out += parameter;
}

// Always emits the semicolon form, whatever form came in: base 48 with index 17 gives "48;5;17".
void AppendColour(std::string& out, int base, const SnapshotColour& colour) {
  Append(out, std::to_string(base));
  if (colour.indexed) {
    out += ";5;" + std::to_string(colour.index);
  } else {
    out += ";2;" + std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" +
           std::to_string(colour.blue);
  }
}

// These SGR codes are handed on unchanged; any code that is neither here nor in the switch of
// SplitSgrForCopy is dropped.
bool PassedAsItIs(int n) {
  return n == 1 || n == 3 || n == 5 || n == 7 || n == 9 || (n >= 10 && n <= 19) || n == 23 || n == 25 ||
         n == 27 || n == 29 || (n >= 30 && n <= 37) || n == 39 || (n >= 40 && n <= 47) || n == 49 ||
         (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
}

}  // namespace

// The pen is local, so attributes held aside are not carried from one call to the next. Only
// sequences ending in 'm' are rewritten.
std::string WithLibvtermSgrs(std::string_view bytes) {
  std::string out;
  ExtraPen kept;
  std::size_t done = 0;
  // A sequence cut off by the end of the bytes stops the scan and is copied as it stands by the
  // final append. A CSI with any other final byte is left in place and copied with the text around
  // it.
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = bytes.find_first_not_of("0123456789;:", at + 2);
    if (end == std::string_view::npos) break;
    if (bytes[end] != 'm') continue;
    out.append(bytes.substr(done, at - done));
    std::string parameters = SplitSgrForCopy(bytes.substr(at + 2, end - at - 2), kept);
    // If nothing is left for libvterm, the whole sequence is dropped: "ESC[2m" disappears from the
    // output.
    if (!parameters.empty()) out += "\x1b[" + parameters + "m";
    done = end + 1;
  }
  out.append(bytes.substr(done));
  return out;
}

std::string SplitSgrForCopy(std::string_view parameters, ExtraPen& extra) {
  // An empty list gives one empty item, which counts as 0, so "ESC[m" resets just like "ESC[0m".
  std::vector<std::string_view> items = Split(parameters, ';');
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<std::string_view> subs = Split(items[i], ':');
    // A non-numeric code gives -1, which the default case drops.
    int n = subs[0].empty() ? 0 : Number(subs[0]);
    switch (n) {
      // Clears every attribute kept aside and still passes 0, so libvterm resets its own pen too.
      case 0: extra = ExtraPen{}; Append(out, "0"); break;
      // Faint, conceal and overline are only kept, never passed on. The exception is 22, which
      // clears faint and is still passed because it also ends bold.
      case 2: extra.faint = true; break;
      case 22: extra.faint = false; Append(out, "22"); break;
      case 8: extra.conceal = true; break;
      case 28: extra.conceal = false; break;
      case 53: extra.overline = true; break;
      case 55: extra.overline = false; break;
      case 4: {
        // A bare 4 means single. An out-of-range or empty style, as in "4:9" or "4:", also becomes
        // 1. Dotted and dashed (4, 5) are passed as a plain 4, and curly as 4:3.
        int style = subs.size() > 1 ? Number(subs[1]) : 1;
        extra.underline = static_cast<std::uint8_t>(style >= 0 && style <= 5 ? style : 1);
        Append(out, extra.underline == 0 ? "24" : extra.underline == 2 ? "21" : extra.underline == 3 ? "4:3" : "4");
        break;
      }
      case 21: extra.underline = 2; Append(out, "21"); break;
      case 24: extra.underline = 0; Append(out, "24"); break;
      case 38:
      case 48:
      case 58: {
        SnapshotColour colour;
        std::size_t used = 0;
        if (!ReadColour(subs, items, i, colour, used)) return out;  // the rest cannot be told apart
        // Skips the further items the semicolon form consumed, so "5;196" is not read again as
        // blink and a parameter.
        i += used;
        // The underline colour is only kept; foreground and background colours are re-emitted.
        if (n == 58) extra.underlineColour = colour;
        else AppendColour(out, n, colour);
        break;
      }
      case 59: extra.underlineColour = SnapshotColour{}; break;
      default:
        if (PassedAsItIs(n)) Append(out, std::to_string(n));
        break;
    }
  }
  return out;
}
