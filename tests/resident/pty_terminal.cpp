/*
 * Runs a program on a pseudo-terminal for tests, feeds everything it writes into a libvterm
 * screen, and answers the terminal queries it sends. Pump is the one place that reads output: it
 * appends the bytes to program.output, feeds them to the virtual terminal, scans them for
 * keyboard-protocol requests, then sends the collected replies or holds them for ReleaseReplies.
 * WaitFor and its helpers call Pump in a loop until a condition holds or time runs out, and they
 * reap the child on the way. RowText, ScreenText and Snapshot read the libvterm screen 1-based,
 * and FirstDifference names the first place where two snapshots differ.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "screen/code_page.h"
#include "support/thesaurus_fixture.h"

namespace {

// The wait does not block, so a child that is still running leaves everything unchanged; after the
// child is reaped, exited stops any later wait on the same pid.
void Reap(PtyTerminal& term) {
  PtyProgram& p = term.program;
  if (p.exited || p.pid <= 0) return;
  int status = 0;
  if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
    p.exited = true;
    p.exitStatus = status;
    // A signal death becomes 128 plus the signal number, as shells report it: SIGKILL (9) gives
    // 137.
    term.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

void FillColour(const VTermColor& colour, int& type, int& index, int& red, int& green, int& blue) {
  type = colour.type;
  // Only the fields for the colour's own kind are written; the others keep whatever the caller's
  // cell already held.
  if (VTERM_COLOR_IS_INDEXED(&colour)) index = colour.indexed.idx;
  else red = colour.rgb.red, green = colour.rgb.green, blue = colour.rgb.blue;
}

VTermScreen* ScreenOf(PtyTerminal& term) { return term.program.terminal->screen; }

// The protocol's requests in the output not yet walked; the answers to
// queries go to `replies`. Only whole sequences are taken.
void WalkKeyProtocol(PtyTerminal& term, std::string& replies) {
  const std::string& out = term.program.output;
  // Scanning resumes where the last pump stopped, so each request is handled once even though
  // output keeps growing.
  std::size_t i = term.keyScanned;
  while ((i = out.find('\x1b', i)) != std::string::npos) {
    // A lone ESC at the end could still start a sequence, so scanning stops on it and resumes
    // there after the next read.
    if (i + 1 >= out.size()) break;
    // ESC c resets the terminal: both flag sets clear and the main screen is back.
    if (out[i + 1] == 'c') {
      term.keyFlags[0] = term.keyFlags[1] = 0;
      term.alternateScreen = false;
      i += 2;
      continue;
    }
    if (out[i + 1] != '[') {
      ++i;
      continue;
    }
    std::size_t j = i + 2;
    while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) ++j;
    // No final byte yet: keyScanned is left on this ESC so the whole sequence is read once it is
    // complete.
    if (j >= out.size()) break;
    std::string body = out.substr(i + 2, j - i - 2);
    // Main and alternate screens keep separate flags; index 1 belongs to the alternate screen.
    int& flags = term.keyFlags[term.alternateScreen ? 1 : 0];
    char prefix = body.empty() ? 0 : body[0];
    int value = 0, mode = 1;
    // Reads after the prefix character, with value defaulting to 0 and mode to 1: "=5;2" gives
    // value 5 and mode 2.
    if (prefix) std::sscanf(body.c_str() + 1, "%d;%d", &value, &mode);
    // A query is answered with the current flags: flags 1 gives "\x1b[?1u".
    if (out[j] == 'u' && prefix == '?') replies += "\x1b[?" + std::to_string(flags) + "u";
    // Mode 1 replaces the flags, 2 adds bits and 3 clears them: flags 3 with "=1;3u" become 2.
    if (out[j] == 'u' && prefix == '=') flags = mode == 2 ? flags | value : mode == 3 ? flags & ~value : value;
    if (out[j] == 'u' && prefix == '>') flags = value;  // the stack is not kept: the relay only sets
    if (out[j] == 'u' && prefix == '<') flags = 0;
    if ((out[j] == 'h' || out[j] == 'l') && (body == "?1049" || body == "?1047" || body == "?47"))
      term.alternateScreen = out[j] == 'h';
    i = j + 1;
  }
  // find gives npos only when no ESC remains, so the whole output counts as scanned; otherwise
  // scanning stops at an unfinished ESC.
  term.keyScanned = i == std::string::npos ? out.size() : i;
}

}  // namespace

bool StartInPty(PtyTerminal& term, int rows, int columns, const std::vector<std::string>& argv,
                const std::vector<std::string>& env) {
  // Set here, so they replace what the test's own environment has.
  for (const std::string& entry : env) {
    std::size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  return StartProgram(term.program, argv, rows, columns);
}

bool Running(const PtyTerminal& term) { return !term.program.exited; }

void Pump(PtyTerminal& term, int milliseconds) {
  PtyProgram& p = term.program;
  // Data must arrive within the timeout, and once it does everything available is read before
  // replies are worked out.
  pollfd wait{p.master, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) > 0) {
    char buffer[65536];
    for (;;) {
      ssize_t count = read(p.master, buffer, sizeof buffer);
      // Stops when read reports nothing more or an error.
      if (count <= 0) break;
      // output keeps the raw bytes for WalkKeyProtocol, while the virtual terminal gets the same
      // bytes to draw.
      p.output.append(buffer, static_cast<size_t>(count));
      Feed(*p.terminal, std::string_view(buffer, static_cast<size_t>(count)));
    }
  }
  std::string replies;
  if (term.keyEvents) WalkKeyProtocol(term, replies);  // before the device attributes, as terminals answer
  replies += TakeReplies(*p.terminal);
  // While holdReplies is set, replies build up until ReleaseReplies sends them all at once.
  if (term.holdReplies) term.heldReplies += replies;
  else if (!replies.empty()) SendKeys(p, replies);
  // Reaping comes after the read, so output written just before exit is still collected.
  Reap(term);
}

bool WaitFor(PtyTerminal& term, const std::function<bool()>& done, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // done is checked before each pump, so a condition that already holds returns at once, and the
  // deadline is overrun by at most one 20 ms pump.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(term, 20);
  }
  return true;
}

bool WaitForText(PtyTerminal& term, std::string_view text, int milliseconds) {
  return WaitFor(term, [&] { return ScreenText(term).find(text) != std::string::npos; }, milliseconds);
}

bool WaitForExit(PtyTerminal& term, int milliseconds) {
  return WaitFor(term, [&] { return !Running(term); }, milliseconds);
}

void Send(PtyTerminal& term, std::string_view bytes) { SendKeys(term.program, bytes); }

void ReleaseReplies(PtyTerminal& term) {
  term.holdReplies = false;
  std::string replies;
  // The swap empties heldReplies before the send, so nothing can go out twice.
  replies.swap(term.heldReplies);
  Send(term, replies);
}

std::string RowText(PtyTerminal& term, int row) {
  std::string text;
  for (int column = 1; column <= term.program.terminal->columns; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(ScreenOf(term), VTermPos{row - 1, column - 1}, &cell);
    // -1 marks the right half of a wide character, so each wide character is counted once.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;
    // An empty cell counts as a space, so text keeps its column positions.
    if (cell.chars[0] == 0) text += ' ';
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k) AppendUtf8(text, cell.chars[k]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenText(PtyTerminal& term) {
  std::string text;
  // Every row ends in a newline, blank rows included, so row n is line n.
  for (int row = 1; row <= term.program.terminal->rows; ++row) text += RowText(term, row) + "\n";
  return text;
}

TermSnapshot Snapshot(PtyTerminal& term) {
  TermSnapshot snapshot;
  const VirtualTerminal& terminal = *term.program.terminal;
  snapshot.rows = terminal.rows;
  snapshot.columns = terminal.columns;
  for (int row = 0; row < terminal.rows; ++row)
    for (int column = 0; column < terminal.columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell);
      TermCell out;
      // The right half of a wide character: libvterm leaves stale characters behind its mark.
      int count = cell.chars[0] == static_cast<uint32_t>(-1) ? 1 : VTERM_MAX_CHARS_PER_CELL;
      for (int k = 0; k < count && cell.chars[k]; ++k)
        if (!(k == 0 && cell.chars[0] == ' ')) out.text += static_cast<char32_t>(cell.chars[k]);
      out.width = cell.width;
      out.bold = cell.attrs.bold;
      out.italic = cell.attrs.italic;
      out.blink = cell.attrs.blink;
      out.reverse = cell.attrs.reverse;
      out.strike = cell.attrs.strike;
      out.underline = cell.attrs.underline;
      FillColour(cell.fg, out.fgType, out.fgIndex, out.fgRed, out.fgGreen, out.fgBlue);
      FillColour(cell.bg, out.bgType, out.bgIndex, out.bgRed, out.bgGreen, out.bgBlue);
      // Nothing of the right half of a wide character shows but the character itself.
      if (cell.chars[0] == static_cast<uint32_t>(-1)) out = TermCell{out.text};
      snapshot.cells.push_back(out);
    }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal.vt), &cursor);
  // libvterm counts from 0 and the snapshot from 1, the same as the cell lookups.
  snapshot.cursorRow = cursor.row + 1;
  snapshot.cursorColumn = cursor.col + 1;
  // Visibility and shape come from the terminal's own cursor record, not from libvterm's state.
  snapshot.cursorVisible = terminal.cursor.visible;
  snapshot.cursorShape = terminal.cursor.shape;
  return snapshot;
}

// Returns "" when the snapshots match; otherwise it reports the first difference, checking size,
// then cells row by row, then cursor position, visibility and shape.
std::string FirstDifference(const TermSnapshot& a, const TermSnapshot& b) {
  if (a.rows != b.rows || a.columns != b.columns) return "size";
  for (int row = 1; row <= a.rows; ++row)
    for (int column = 1; column <= a.columns; ++column)
      if (!(a.at(row, column) == b.at(row, column))) {
        // Prints code points in decimal along with some attributes; italic, blink and strike are
        // compared but not printed.
        auto describe = [](const TermCell& cell) {
          std::string text;
          for (char32_t c : cell.text) text += std::to_string(static_cast<long>(c)) + " ";
          return "[" + text + "w" + std::to_string(cell.width) + " b" + std::to_string(cell.bold) + " u" +
                 std::to_string(cell.underline) + " r" + std::to_string(cell.reverse) + " fg" +
                 std::to_string(cell.fgType) + "/" + std::to_string(cell.fgIndex) + " bg" +
                 std::to_string(cell.bgType) + "/" + std::to_string(cell.bgIndex) + "]";
        };
        std::string what = describe(a.at(row, column)) + " vs " + describe(b.at(row, column));
        return std::to_string(row) + "," + std::to_string(column) + ": " + what;
      }
  if (a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn)
    return "cursor " + std::to_string(a.cursorRow) + "," + std::to_string(a.cursorColumn) + " vs " +
           std::to_string(b.cursorRow) + "," + std::to_string(b.cursorColumn);
  if (a.cursorVisible != b.cursorVisible) return "cursor visibility";
  if (a.cursorShape != b.cursorShape) return "cursor shape";
  return "";
}

bool StartSynoramaOverScript(PtyTerminal& term, const TempDir& dir, const std::string& log) {
  std::string synorama = InstallSynorama(dir);
  // An empty ENV gives the interactive sh no startup file to read, so the prompt is exactly "sh$
  // ".
  if (!StartInPty(term, 25, 80, {synorama}, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}) || !WaitForText(term, "sh$"))
    return false;
  Send(term, ProgramDirectory() + "screen_script " + log + "\r");
  return WaitFor(term, [&] {
    TermSnapshot s = Snapshot(term);
    // READY on the screen is not enough: the wait also needs the cursor at row 22, column 10.
    return ScreenText(term).find("READY") != std::string::npos && s.cursorRow == 22 && s.cursorColumn == 10;
  });
}
