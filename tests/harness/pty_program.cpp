// Programs under a pseudo-terminal. Quiet is decided by looking at the
// program, not by the clock: every key typed has been read, every process
// of its session sleeps or is stopped, and nothing it wrote is still on its
// way. Polling either side of a pty first pushes through what the kernel
// still holds for it, so a key just typed counts as unread and output just
// written shows. A sleeping program may still be in a timed wait: the only
// one our programs make is for the rest of an escape sequence, so after
// keys that may be the start of one, quiet must outlast that timeout.
#include "harness/pty_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "screen/key_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPumpMs = 5;
// Two looks at least this far apart: a program between reading a key and
// its next write never sleeps, so this only guards against one odd look.
constexpr auto kQuietWindow = std::chrono::milliseconds(10);
constexpr auto kEscapeQuietWindow = std::chrono::milliseconds(2 * kEscapeTimeoutMs);

void Reap(PtyProgram& p) {
  if (p.exited || p.pid <= 0) return;
  int status = 0;
  if (waitpid(p.pid, &status, WNOHANG) != p.pid) return;
  p.exited = true;
  p.exitStatus = status;
}

// Writes all of `bytes`, keeping the program's output flowing meanwhile:
// a program that draws while we type would otherwise block us both.
void WriteToProgram(PtyProgram& p, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(p.master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(p, kPumpMs);
    } else {
      return;
    }
  }
}

// The keyboard protocol's requests in the output not yet walked; the
// answers to queries go to `replies`. Only whole sequences are taken.
void WalkKeyProtocol(PtyProgram& p, std::string& replies) {
  const std::string& out = p.output;
  std::size_t i = p.keyScanned;
  while ((i = out.find('\x1b', i)) != std::string::npos) {
    if (i + 1 >= out.size()) break;
    if (out[i + 1] == 'c') {
      p.keyFlags[0] = p.keyFlags[1] = 0;
      p.keyFlagsAlternate = false;
      i += 2;
      continue;
    }
    if (out[i + 1] != '[') {
      ++i;
      continue;
    }
    std::size_t j = i + 2;
    while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) ++j;
    if (j >= out.size()) break;
    std::string body = out.substr(i + 2, j - i - 2);
    int& flags = p.keyFlags[p.keyFlagsAlternate ? 1 : 0];
    char prefix = body.empty() ? 0 : body[0];
    int value = 0, mode = 1;
    if (prefix) std::sscanf(body.c_str() + 1, "%d;%d", &value, &mode);
    if (out[j] == 'u' && prefix == '?') replies += "\x1b[?" + std::to_string(flags) + "u";
    if (out[j] == 'u' && prefix == '=') flags = mode == 2 ? flags | value : mode == 3 ? flags & ~value : value;
    if (out[j] == 'u' && prefix == '>') flags = value;  // the stack is not kept: the relay only sets
    if (out[j] == 'u' && prefix == '<') flags = 0;
    if ((out[j] == 'h' || out[j] == 'l') && (body == "?1049" || body == "?1047" || body == "?47"))
      p.keyFlagsAlternate = out[j] == 'h';
    i = j + 1;
  }
  p.keyScanned = i == std::string::npos ? out.size() : i;
}

// Whether every key typed has been read. A partial line in canonical mode
// waits for the rest and counts as read.
bool InputTaken(const PtyProgram& p) {
  pollfd fd{p.slave, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) return false;
  int unread = 0;
  return !(ioctl(p.slave, FIONREAD, &unread) == 0 && unread > 0);
}

// The state letter and session of /proc/<pid>/stat or a task's stat.
bool ReadStat(const std::string& path, char& state, long& session) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 2));
  long parent = 0, group = 0;
  fields >> state >> parent >> group >> session;
  return static_cast<bool>(fields);
}

bool Asleep(char state) { return state == 'S' || state == 'T' || state == 't' || state == 'Z' || state == 'X'; }

// Whether every thread of a process sleeps or is stopped.
bool ThreadsAsleep(const std::string& pid) {
  std::string tasks = "/proc/" + pid + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return true;  // it has just ended
  bool asleep = true;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long session = 0;
    if (ReadStat(tasks + "/" + entry->d_name + "/stat", state, session) && !Asleep(state)) {
      asleep = false;
      break;
    }
  }
  closedir(dir);
  return asleep;
}

// Whether every process of the program's session sleeps or is stopped.
// Before setsid the program is not in its session yet: not asleep.
bool SessionAsleep(const PtyProgram& p) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return true;
  bool asleep = true, leaderSeen = false;
  std::string leader = std::to_string(p.pid);
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long session = 0;
    if (!ReadStat(std::string("/proc/") + entry->d_name + "/stat", state, session) || session != p.pid) continue;
    if (leader == entry->d_name) leaderSeen = true;
    if (!Asleep(state) || !ThreadsAsleep(entry->d_name)) {
      asleep = false;
      break;
    }
  }
  closedir(proc);
  return asleep && leaderSeen;
}

// Whether keys end in what may be the start of a longer sequence, which a
// program waits for until its escape timeout.
bool AwaitsMore(std::string_view keys) {
  while (!keys.empty()) {
    DecodedKey decoded = DecodeKey(keys, 0);
    if (decoded.status == DecodeStatus::kIncomplete || decoded.consumed == 0) return true;
    keys.remove_prefix(decoded.consumed);
  }
  return false;
}

void Drain(PtyProgram& p) {
  while (Pump(p, 0)) {
  }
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
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  auto set = [&env](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(entry);
  };
  set("TERM=xterm-256color");
  for (const auto& e : environment) set(e);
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
  p.unsettled += bytes;
  WriteToProgram(p, bytes);
}

void ResizeTerminal(PtyProgram& p, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ResizeScreen(*p.terminal, rows, columns);
  ioctl(p.master, TIOCSWINSZ, &size);
}

bool Pump(PtyProgram& p, int waitMs) {
  bool any = false;
  pollfd fd{p.master, POLLIN, 0};
  if (poll(&fd, 1, waitMs) > 0) {
    char buffer[65536];
    for (;;) {
      ssize_t n = read(p.master, buffer, sizeof buffer);
      if (n <= 0) break;
      any = true;
      p.output.append(buffer, static_cast<std::size_t>(n));
      Feed(*p.terminal, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
  std::string replies;
  if (p.keyEvents) WalkKeyProtocol(p, replies);  // before the device attributes, as terminals answer
  replies += TakeReplies(*p.terminal);
  if (p.holdReplies) p.heldReplies += replies;
  else if (!replies.empty()) WriteToProgram(p, replies);
  Reap(p);
  return any;
}

void ReleaseReplies(PtyProgram& p) {
  p.holdReplies = false;
  std::string replies;
  replies.swap(p.heldReplies);
  WriteToProgram(p, replies);
}

bool WaitFor(PtyProgram& p, const std::function<bool()>& done, int deadlineMs) {
  auto end = Clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    Pump(p, 20);
  }
  return true;
}

bool WaitForText(PtyProgram& p, std::string_view text, int deadlineMs) {
  return WaitFor(p, [&] { return ScreenText(p).find(text) != std::string::npos; }, deadlineMs);
}

bool WaitForQuiet(PtyProgram& p, int deadlineMs) {
  auto end = Clock::now() + std::chrono::milliseconds(deadlineMs);
  auto window = AwaitsMore(p.unsettled) ? kEscapeQuietWindow : kQuietWindow;
  bool quiet = false;
  Clock::time_point quietSince;
  for (;;) {
    bool arrived = Pump(p, kPumpMs);
    if (p.exited) {
      Drain(p);
      p.unsettled.clear();
      return true;
    }
    // The last Pump catches what the program wrote just before it slept.
    bool quietNow = !arrived && InputTaken(p) && SessionAsleep(p) && !Pump(p, 0);
    auto now = Clock::now();
    if (quietNow && !quiet) quietSince = now;
    quiet = quietNow;
    if (quiet && now - quietSince >= window) {
      p.unsettled.clear();
      return true;
    }
    if (now >= end) return false;
  }
}

bool WaitForExit(PtyProgram& p, int deadlineMs) {
  if (!WaitFor(p, [&] { return p.exited; }, deadlineMs)) return false;
  Drain(p);
  return true;
}

void StopProgram(PtyProgram& p) {
  if (p.pid > 0 && !p.exited) {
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

bool Running(const PtyProgram& p) { return !p.exited; }

int ExitCode(const PtyProgram& p) {
  if (!p.exited) return -1;
  return WIFEXITED(p.exitStatus) ? WEXITSTATUS(p.exitStatus) : 128 + WTERMSIG(p.exitStatus);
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
std::string RowText(const PtyProgram& p, int row) { return RowText(*p.terminal, row); }
std::string ScreenText(const PtyProgram& p) { return ScreenText(*p.terminal); }
TermSnapshot Snapshot(const PtyProgram& p) { return Snapshot(*p.terminal); }
TerminalCursor Cursor(const PtyProgram& p) { return p.terminal->cursor; }

testing::AssertionResult RunScenario(PtyProgram& p, const std::vector<ScenarioStep>& steps) {
  auto trimmed = [](std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const ScenarioStep& step = steps[i];
    SendKeys(p, step.keys);
    if (!WaitForQuiet(p)) return testing::AssertionFailure() << "step " << i << ": the program did not settle\n"
                                                             << ScreenDump(*p.terminal);
    for (const ExpectedRow& expected : step.rows) {
      std::string shown = RowText(p, expected.row);
      if (shown != trimmed(expected.text))
        return testing::AssertionFailure() << "step " << i << ", row " << expected.row << ":\n  expected |"
                                           << trimmed(expected.text) << "|\n  shown    |" << shown << "|\n"
                                           << ScreenDump(*p.terminal);
    }
  }
  return testing::AssertionSuccess();
}
