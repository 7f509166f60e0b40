// Programs under a pseudo-terminal. Settling is decided by looking at the
// program, not by the clock: it is settled when every process of its
// session sleeps in a wait without a timeout, its input is read and it
// has written nothing for a short idle window. The window only covers the
// moment between a write and the next wait; the overall deadline is there
// for a program that never settles.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <vterm.h>

#include "harness/harness.h"
#include "resident/shadow_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kIdleWindow = std::chrono::milliseconds(60);
constexpr int kPumpMs = 5;

// Reads what the program wrote, feeds it to the terminal and passes the
// terminal's answers back. True when anything arrived.
bool Pump(PtyProgram& p, int waitMs) {
  pollfd fd{p.master, POLLIN, 0};
  if (poll(&fd, 1, waitMs) <= 0) return false;
  bool any = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(p.master, buffer, sizeof buffer);
    if (n <= 0) break;
    any = true;
    p.output.append(buffer, n);
    Feed(*p.terminal, std::string_view(buffer, n));
  }
  std::string replies = TakeReplies(*p.terminal);
  if (!replies.empty()) SendKeys(p, replies);
  return any;
}

bool Reap(PtyProgram& p) {
  if (p.exited) return true;
  int status = 0;
  if (waitpid(p.pid, &status, WNOHANG) != p.pid) return false;
  p.exited = true;
  p.exitStatus = status;
  return true;
}

// The process's state letter and session from /proc/pid/stat.
bool ReadStat(const std::string& pid, char& state, long& session) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 2));
  long parent = 0, group = 0;
  fields >> state >> parent >> group >> session;
  return static_cast<bool>(fields);
}

// Whether a sleeping process waits for input (or for a child) and nothing
// else: asleep in poll, ppoll, select or pselect without a timeout (a lone
// Esc waiting for the rest of a sequence has one), read, epoll_wait, wait4,
// pause or sigsuspend. When /proc/pid/syscall cannot be read here, the
// sleeping state alone decides.
bool WaitsForInput(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/syscall");
  std::string number;
  if (!(in >> number)) return true;
  if (number == "running") return false;
  std::vector<std::string> args(6);
  for (auto& arg : args) in >> arg;
  auto value = [](const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); };
  switch (std::strtol(number.c_str(), nullptr, 10)) {
    case 7: return static_cast<int>(static_cast<std::uint32_t>(value(args[2]))) < 0;  // poll(fds, n, ms)
    case 271: return value(args[2]) == 0;                                              // ppoll(fds, n, timespec*)
    case 23: case 270: return value(args[4]) == 0;                                     // select, pselect6
    case 232: case 281: return static_cast<int>(static_cast<std::uint32_t>(value(args[3]))) < 0;  // epoll_wait
    case 441: return value(args[4]) == 0;                                               // epoll_pwait2
    case 0: case 61: case 34: case 130: return true;  // read, wait4, pause, rt_sigsuspend
    default: return false;
  }
}

bool SessionIdle(const PtyProgram& p) {
  int unread = 0;
  if (ioctl(p.slave, FIONREAD, &unread) == 0 && unread > 0) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return true;
  bool idle = true, leaderSeen = false;
  std::string leader = std::to_string(p.pid);
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long session = 0;
    if (!ReadStat(entry->d_name, state, session) || session != p.pid) continue;
    if (leader == entry->d_name) leaderSeen = true;
    bool waiting = state == 'T' || state == 't' || state == 'Z' || (state == 'S' && WaitsForInput(entry->d_name));
    if (!waiting) {
      idle = false;
      break;
    }
  }
  closedir(proc);
  return idle && leaderSeen;  // before setsid the program is not in its session yet
}

}  // namespace

PtyProgram::~PtyProgram() { StopProgram(*this); }

std::string ProgramPath(std::string_view name) {
  const char* bin = std::getenv("SYNORAMA_BIN");
  return std::string(bin != nullptr ? bin : ".") + "/" + std::string(name);
}

bool StartProgram(PtyProgram& p, const std::vector<std::string>& argv, int rows, int columns,
                  const std::vector<std::string>& environment) {
  p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return false;
  std::string slaveName = ptsname(p.master);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(p.master, TIOCSWINSZ, &size);
  p.slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.slave < 0) return false;
  tcgetattr(p.slave, &p.startMode);
  p.terminal = new VirtualTerminal(rows, columns);

  // Everything the child needs is built before fork.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  env.emplace_back("TERM=xterm-256color");
  for (const auto& e : environment) env.push_back(e);
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

  p.pid = fork();
  if (p.pid < 0) return false;
  if (p.pid == 0) {
    setsid();
    int tty = open(slaveName.c_str(), O_RDWR);
    if (tty < 0) _exit(126);
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    if (tty > 2) close(tty);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
  return true;
}

void SendKeys(PtyProgram& p, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(p.master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(p, kPumpMs);  // the program reads slower than we type: keep its output flowing
    } else {
      return;
    }
  }
}

void ResizeTerminal(PtyProgram& p, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ResizeVterm(p.terminal->vt, rows, columns);
  p.terminal->filter.tracker.rows = rows;
  p.terminal->rows = rows;
  p.terminal->columns = columns;
  ioctl(p.master, TIOCSWINSZ, &size);
}

bool WaitSettled(PtyProgram& p, std::chrono::milliseconds deadline) {
  auto start = Clock::now();
  auto lastActivity = start;
  for (;;) {
    if (Pump(p, kPumpMs)) lastActivity = Clock::now();
    if (Reap(p)) {
      while (Pump(p, 0)) {
      }
      return true;
    }
    if (!SessionIdle(p)) lastActivity = Clock::now();
    auto now = Clock::now();
    if (now - lastActivity >= kIdleWindow) return true;
    if (now - start >= deadline) return false;
  }
}

bool WaitExit(PtyProgram& p, std::chrono::milliseconds deadline) {
  auto start = Clock::now();
  while (!Reap(p)) {
    Pump(p, kPumpMs);
    if (Clock::now() - start >= deadline) return false;
  }
  while (Pump(p, 0)) {
  }
  return true;
}

void StopProgram(PtyProgram& p) {
  if (p.pid > 0 && !Reap(p)) {
    kill(p.pid, SIGKILL);
    int status = 0;
    waitpid(p.pid, &status, 0);
    p.exited = true;
    p.exitStatus = status;
  }
  p.pid = -1;
  if (p.master >= 0) close(p.master);
  if (p.slave >= 0) close(p.slave);
  p.master = p.slave = -1;
  delete p.terminal;
  p.terminal = nullptr;
}

bool ModeAsAtStart(const PtyProgram& p) {
  termios now{};
  if (tcgetattr(p.slave, &now) != 0) return false;
  const termios& start = p.startMode;
  return now.c_iflag == start.c_iflag && now.c_oflag == start.c_oflag && now.c_cflag == start.c_cflag &&
         now.c_lflag == start.c_lflag && std::memcmp(now.c_cc, start.c_cc, sizeof now.c_cc) == 0;
}

bool SynchronizedUpdateOpen(const PtyProgram& p) {
  std::size_t begun = p.output.rfind("\x1b[?2026h"), ended = p.output.rfind("\x1b[?2026l");
  return begun != std::string::npos && (ended == std::string::npos || ended < begun);
}

std::string ScreenRow(const PtyProgram& p, int row) { return ScreenRow(*p.terminal, row); }
std::vector<std::string> ScreenRows(const PtyProgram& p) { return ScreenRows(*p.terminal); }
TerminalCursor Cursor(const PtyProgram& p) { return p.terminal->cursor; }

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

testing::AssertionResult RunScenario(PtyProgram& p, const std::vector<ScenarioStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const ScenarioStep& step = steps[i];
    SendKeys(p, step.keys);
    if (!WaitSettled(p)) return testing::AssertionFailure() << "step " << i << ": the program did not settle\n"
                                                            << ScreenDump(*p.terminal);
    for (const ExpectedRow& expected : step.rows) {
      std::string shown = TrimRight(ScreenRow(p, expected.row));
      if (shown != TrimRight(expected.text))
        return testing::AssertionFailure() << "step " << i << ", row " << expected.row << ":\n  expected |"
                                           << TrimRight(expected.text) << "|\n  shown    |" << shown << "|\n"
                                           << ScreenDump(*p.terminal);
    }
  }
  return testing::AssertionSuccess();
}
