// Measures a program on a pseudo-terminal of a given size, as a fast
// terminal that draws nothing would: relay_bench.sh compares the relay with
// script and tmux through it.
//
//   relay_probe throughput ROWS COLS -- command ...   seconds until the command ends
//   relay_probe latency ROWS COLS N -- command ...    microseconds per echoed key
//                                                     (command echoes raw bytes after "READY")
//   relay_probe key-events ROWS COLS N -- command ...  the same, as a terminal that reports key
//                                                     events: answers the flags query, sends each
//                                                     key as a press and a release
//   relay_probe popup ROWS COLS N -- command ...      microseconds from the hot key to the drawn window
//   relay_probe lookup ROWS COLS N -- synorama          the same for the real pop-up over "happy"
//   relay_probe rss ROWS COLS SOCKET -- command ...   kB resident: the command's, or with SOCKET
//                                                     not "-", the tmux server's behind it
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;

int master = -1;
pid_t child = -1;
std::string seen;  // output kept while waiting for a marker
bool keyEvents = false;  // a terminal that reports key events
bool probeAnswered = false;
std::size_t readSoFar = 0;  // the query comes first: later output is not searched

bool Start(int rows, int columns, char** argv) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) || unlockpt(master)) return false;
  std::string slaveName = ptsname(master);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
  child = fork();
  if (child == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    execvp(argv[0], argv);
    _exit(127);
  }
  return child > 0;
}

void Send(std::string_view bytes) { WriteAll(master, bytes); }

// Reads for up to `milliseconds`; false at the end of the output.
bool ReadSome(int milliseconds, bool keep) {
  pollfd wait{master, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) <= 0) return true;
  char buffer[65536];
  ssize_t count = read(master, buffer, sizeof buffer);
  if (count <= 0) return false;
  if (keep) seen.append(buffer, static_cast<std::size_t>(count));
  // Answered as a terminal does: a legacy one knows only the device
  // attributes, one that reports key events its flags first.
  bool early = readSoFar < 65536;
  readSoFar += static_cast<std::size_t>(count);
  if (early && !probeAnswered &&
      std::string_view(buffer, static_cast<std::size_t>(count)).find("\x1b[?u") != std::string_view::npos) {
    probeAnswered = true;
    Send(keyEvents ? "\x1b[?0u\x1b[?62c" : "\x1b[?62c");
  }
  return true;
}

bool WaitForOutput(const std::string& marker, int milliseconds = 20000) {
  auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (seen.find(marker) == std::string::npos) {
    if (Clock::now() > end || !ReadSome(50, true)) return false;
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The relay's screen copy is a confined child of its own: it counts too.
long CopyKilobytes(pid_t relay) {
  long total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    long parent = -1, resident = 0;
    bool confined = false;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) parent = std::atol(line.c_str() + 5);
      if (line.rfind("VmRSS:", 0) == 0) resident = std::atol(line.c_str() + 6);
      if (line == "Seccomp:\t2") confined = true;
    }
    if (parent == relay && confined) total += resident;
  }
  return total;
}

void Finish() {
  if (child > 0) {
    kill(child, SIGTERM);
    while (ReadSome(50, false)) {
    }
    waitpid(child, nullptr, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string mode = argv[1];
  keyEvents = mode == "key-events";
  int rows = std::atoi(argv[2]);
  int columns = std::atoi(argv[3]);
  int dash = 4;
  while (dash < argc && std::strcmp(argv[dash], "--")) ++dash;
  if (dash + 1 >= argc) return 2;
  std::string extra = dash > 4 ? argv[4] : "";
  char** command = argv + dash + 1;

  auto start = Clock::now();
  if (!Start(rows, columns, command)) return 1;
  if (mode == "throughput") {
    while (ReadSome(1000, false)) {
    }
    waitpid(child, nullptr, 0);
    std::printf("%.3f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
  }
  if (!WaitForOutput("READY")) {
    std::fprintf(stderr, "relay_probe: no READY\n");
    Finish();
    return 1;
  }
  if (mode == "latency" || mode == "key-events") {
    std::vector<double> times;
    for (int i = 0; i < std::atoi(extra.c_str()); ++i) {
      char key = static_cast<char>('a' + i % 26);
      seen.clear();
      auto sent = Clock::now();
      std::string code = std::to_string(static_cast<int>(key));
      Send(keyEvents ? "\x1b[" + code + ";;" + code + "u\x1b[" + code + ";1:3u" : std::string(1, key));
      if (!WaitForOutput(std::string(1, key))) break;
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    std::printf("%.1f\n", Median(times));
  } else if (mode == "popup" || mode == "lookup") {
    bool lookup = mode == "lookup";
    if (lookup) {
      // The word the pop-up looks up lies just before the cursor.
      seen.clear();
      Send("happy");
      WaitForOutput("happy");
    }
    std::vector<double> times;
    for (int i = 0; i < std::atoi(extra.c_str()); ++i) {
      seen.clear();
      auto sent = Clock::now();
      Send("\x1b[24;5~");
      // The window is drawn when its frame's synchronized update closes.
      if (!WaitForOutput(lookup ? " of " : "POPUP")) break;
      if (!WaitForOutput("\x1b[?2026l")) break;
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      seen.clear();
      Send("\x1b");
      if (!WaitForOutput("\x1b[?2026l")) break;
    }
    std::printf("%.1f\n", Median(times));
  } else if (mode == "rss") {
    // A screenful of text first, so the screen is not empty.
    std::string text;
    for (int i = 0; i < rows * columns; ++i) text += static_cast<char>('a' + i % 26);
    seen.clear();
    Send(text + "Z");
    WaitForOutput("Z");
    pid_t measured = child;
    if (extra != "-") {
      std::string query = "tmux -S " + extra + " display -p '#{pid}'";
      FILE* pipe = popen(query.c_str(), "r");
      long pid = 0;
      if (pipe && std::fscanf(pipe, "%ld", &pid) == 1) measured = static_cast<pid_t>(pid);
      if (pipe) pclose(pipe);
    }
    long kilobytes = ResidentKilobytes(measured);
    if (extra == "-") kilobytes += CopyKilobytes(measured);
    std::printf("%ld\n", kilobytes);
  }
  Finish();
  return 0;
}
