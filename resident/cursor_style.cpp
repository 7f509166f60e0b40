/*
 * Parses the terminal's DECRQSS reply into a cursor style and tells whether a unit that is still
 * arriving may become one. It also decides from TERM whether asking is allowed.
 */
#include "resident/cursor_style.h"

int ParseCursorStyleReply(std::string_view unit) {
  if (!unit.starts_with("\x1bP") || !unit.ends_with("\x1b\\")) return -1;
  std::string_view body = unit.substr(2, unit.size() - 4);
  if (body.starts_with("0$r")) return 0;
  if (!body.starts_with("1$r") || !body.ends_with(" q")) return -1;
  std::string_view style = body.substr(3, body.size() - 5);
  // "ESC P 1$r2 q ESC \" gives 2; any other style text counts as naming none.
  if (style.size() != 1 || style[0] < '1' || style[0] > '6') return 0;
  return style[0] - '0';
}

bool MayBeCursorStyleReply(std::string_view unit) {
  std::string_view opening = "\x1bP";
  if (unit.size() <= opening.size()) return opening.starts_with(unit);
  // The 32-byte limit stops a long, unfinished unit from being held as a possible reply.
  return unit.starts_with(opening) && unit.size() < 32;
}

bool MayAskCursorStyle(const char* term) {
  std::string_view name = term ? term : "";
  // A missing TERM counts as empty, so such a terminal is never asked.
  return !name.empty() && !name.starts_with("linux") && name != "dumb";
}
