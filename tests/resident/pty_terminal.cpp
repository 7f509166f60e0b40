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

#include "screen/code_page.h"

namespace {

void Answer(const char* bytes, size_t length, void* user) {
  PtyTerminal& term = *static_cast<PtyTerminal*>(user);
  if (term.holdReplies) {
    term.heldReplies.append(bytes, length);
    return;
  }
  if (write(term.master, bytes, length) < 0) {
  }
}

int OnBell(void* user) {
  ++static_cast<PtyTerminal*>(user)->bells;
  return 1;
}

int OnProperty(VTermProp property, VTermValue* value, void* user) {
  PtyTerminal& term = *static_cast<PtyTerminal*>(user);
  if (property == VTERM_PROP_CURSORVISIBLE) term.cursorVisible = value->boolean;
  if (property == VTERM_PROP_CURSORSHAPE) term.cursorShape = value->number;
  return 1;
}

VTermScreenCallbacks callbacks = [] {
  VTermScreenCallbacks c{};
  c.bell = OnBell;
  c.settermprop = OnProperty;
  return c;
}();

void Reap(PtyTerminal& term) {
  if (term.child <= 0) return;
  int status = 0;
  if (waitpid(term.child, &status, WNOHANG) == term.child) {
    term.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    term.child = -1;
  }
}

void FillColour(const VTermColor& colour, int& type, int& index, int& red, int& green, int& blue) {
  type = colour.type;
  if (VTERM_COLOR_IS_INDEXED(&colour)) index = colour.indexed.idx;
  else red = colour.rgb.red, green = colour.rgb.green, blue = colour.rgb.blue;
}

}  // namespace

PtyTerminal::~PtyTerminal() {
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (master >= 0) close(master);
  if (vterm) vterm_free(vterm);
}

bool StartInPty(PtyTerminal& term, int rows, int columns, const std::vector<std::string>& argv,
                const std::vector<std::string>& env) {
  term.rows = rows;
  term.columns = columns;
  term.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (term.master < 0 || grantpt(term.master) || unlockpt(term.master)) return false;
  std::string slaveName = ptsname(term.master);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(term.master, TIOCSWINSZ, &size);
  term.vterm = vterm_new(rows, columns);
  vterm_set_utf8(term.vterm, 1);
  vterm_output_set_callback(term.vterm, Answer, &term);
  term.screen = vterm_obtain_screen(term.vterm);
  vterm_screen_set_callbacks(term.screen, &callbacks, &term);
  vterm_screen_enable_altscreen(term.screen, 1);
  vterm_screen_reset(term.screen, 1);

  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  term.child = child;
  fcntl(term.master, F_SETFL, fcntl(term.master, F_GETFL) | O_NONBLOCK);
  return true;
}

void Pump(PtyTerminal& term, int milliseconds) {
  pollfd wait{term.master, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) > 0) {
    char buffer[65536];
    for (;;) {
      ssize_t count = read(term.master, buffer, sizeof buffer);
      if (count <= 0) break;
      vterm_input_write(term.vterm, buffer, static_cast<size_t>(count));
    }
  }
  Reap(term);
}

bool WaitFor(PtyTerminal& term, const std::function<bool()>& done, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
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
  return WaitFor(term, [&] { return term.child <= 0; }, milliseconds);
}

void Send(PtyTerminal& term, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(term.master, bytes.data(), bytes.size());
    if (count > 0) bytes.remove_prefix(static_cast<size_t>(count));
    else if (errno == EAGAIN) Pump(term, 5);
    else return;
  }
}

void ReleaseReplies(PtyTerminal& term) {
  term.holdReplies = false;
  std::string replies;
  replies.swap(term.heldReplies);
  Send(term, replies);
}

std::string RowText(PtyTerminal& term, int row) {
  std::string text;
  for (int column = 1; column <= term.columns; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(term.screen, VTermPos{row - 1, column - 1}, &cell);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;
    if (cell.chars[0] == 0) text += ' ';
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k) AppendUtf8(text, cell.chars[k]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenText(PtyTerminal& term) {
  std::string text;
  for (int row = 1; row <= term.rows; ++row) text += RowText(term, row) + "\n";
  return text;
}

TermSnapshot Snapshot(PtyTerminal& term) {
  TermSnapshot snapshot;
  snapshot.rows = term.rows;
  snapshot.columns = term.columns;
  for (int row = 0; row < term.rows; ++row)
    for (int column = 0; column < term.columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(term.screen, VTermPos{row, column}, &cell);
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
  vterm_state_get_cursorpos(vterm_obtain_state(term.vterm), &cursor);
  snapshot.cursorRow = cursor.row + 1;
  snapshot.cursorColumn = cursor.col + 1;
  snapshot.cursorVisible = term.cursorVisible;
  snapshot.cursorShape = term.cursorShape;
  return snapshot;
}

std::string FirstDifference(const TermSnapshot& a, const TermSnapshot& b) {
  if (a.rows != b.rows || a.columns != b.columns) return "size";
  for (int row = 1; row <= a.rows; ++row)
    for (int column = 1; column <= a.columns; ++column)
      if (!(a.at(row, column) == b.at(row, column))) {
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
