// Diffing the grid against what was last sent. Unchanged cells between
// two changes are sent again when that is shorter than a new cursor
// position, unless the terminal shows them in a way the grid cannot say; the terminal cursor is followed so that a run that starts
// where the cursor already stands needs no position at all (typing one
// character in a field costs the character and the update bracket).
#include "screen/presenter.h"

#include <algorithm>
#include <array>

#include "screen/code_page.h"

namespace {

constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kMergeGap = 4;  // resend up to this many unchanged cells rather than reposition

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void MoveTo(std::string& out, Presenter& p, int row, int column) {
  if (p.cursorRow == row && p.cursorColumn == column) return;
  out += "\x1b[";
  int terminalRow = row + p.top, terminalColumn = column + p.left;
  if (terminalRow != 1 || terminalColumn != 1) {
    AppendNumber(out, terminalRow);
    if (terminalColumn != 1) {
      out += ';';
      AppendNumber(out, terminalColumn);
    }
  }
  out += 'H';
  p.cursorRow = row;
  p.cursorColumn = column;
}

// Sends cells [first, last] of a row.
void SendRun(std::string& out, Presenter& p, const TextScreen& next, int row, int first, int last) {
  MoveTo(out, p, row, first);
  for (int column = first; column <= last; ++column) {
    const Cell& cell = At(next, row, column);
    if (cell.attribute != p.pen) {
      out += AttributeSgr(cell.attribute);
      p.pen = cell.attribute;
    }
    AppendUtf8(out, Cp437ToUnicode(cell.character));
  }
  // Writing the last column leaves the terminal waiting to wrap: position unknown.
  if (last < p.columns) {
    p.cursorColumn = last + 1;
  } else {
    p.cursorRow = 0;
    p.cursorColumn = 0;
  }
}

bool& Inexact(Presenter& p, int row, int column) {
  return p.inexact[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

bool InArea(const GridArea& area, int row, int column) {
  return area.top > 0 && row >= area.top && row <= area.bottom && column >= area.left && column <= area.right;
}

bool NeedsSending(Presenter& p, const TextScreen& next, int row, int column) {
  if (!p.shownKnown || At(p.shown, row, column) != At(next, row, column)) return true;
  return Inexact(p, row, column) && InArea(p.redrawn, row, column);
}

void SendRow(std::string& out, Presenter& p, const TextScreen& next, int row, int width) {
  int column = 1;
  while (column <= width) {
    if (!NeedsSending(p, next, row, column)) {
      ++column;
      continue;
    }
    int first = column, last = column;
    for (int c = column + 1; c <= width && c - last <= kMergeGap + 1; ++c) {
      if (NeedsSending(p, next, row, c)) last = c;
      else if (Inexact(p, row, c)) break;  // never bridged over: it would come back converted
    }
    SendRun(out, p, next, row, first, last);
    for (int c = first; c <= last; ++c) Inexact(p, row, c) = false;
    column = last + 1;
  }
}

void SendCursor(std::string& out, Presenter& p, const TextScreen& next) {
  CursorLook look = LookOfCursor(next);
  if (next.cursorRow > p.rows || next.cursorColumn > p.columns) look = CursorLook::kHidden;
  if (look == CursorLook::kHidden) {
    if (p.cursorVisible != 0) out += "\x1b[?25l";
    p.cursorVisible = 0;
    return;
  }
  if (p.cursorLook != static_cast<int>(look)) {
    out += look == CursorLook::kBlock ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC's cursor
    p.cursorLook = static_cast<int>(look);
  }
  MoveTo(out, p, next.cursorRow, next.cursorColumn);
  if (p.cursorVisible != 1) out += "\x1b[?25h";
  p.cursorVisible = 1;
}

}  // namespace

std::string AttributeSgr(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  AppendNumber(sgr, (foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground & 7]);
  sgr += ';';
  AppendNumber(sgr, 40 + kAnsiOfPc[background]);
  if (attribute & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

std::string PresentFrame(Presenter& p, const TextScreen& next) {
  std::string body;
  int height = std::min(p.rows, kRows);
  int width = std::min(p.columns, kColumns);
  for (int row = 1; row <= height; ++row) SendRow(body, p, next, row, width);
  SendCursor(body, p, next);
  p.shown = next;
  p.shownKnown = true;
  if (body.empty()) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

void StartFromFrame(Presenter& p, const TextScreen& known, const std::array<bool, kRows * kColumns>& inexact,
                    GridArea redrawn) {
  ForgetTerminal(p);
  p.shown = known;
  p.shownKnown = true;
  p.inexact = inexact;
  p.redrawn = redrawn;
}

void ForgetTerminal(Presenter& p) {
  p.shownKnown = false;
  p.inexact = {};
  p.redrawn = {};
  p.pen = -1;
  p.cursorRow = 0;
  p.cursorColumn = 0;
  p.cursorVisible = -1;
  p.cursorLook = -1;
}
