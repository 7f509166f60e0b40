// The program the end-to-end tests run inside the relay: it draws a known
// screen in colours, then reads keys raw, appends every byte it receives to
// a log file, and obeys a few control keys.
//
//   screen_script LOG
//   Ctrl+T alternate screen    Ctrl+Y back to the main screen
//   Ctrl+O a long burst of output, then "BURST DONE"
//   Ctrl+X output stuck in the middle of a sequence; Ctrl+V completes it
//   Ctrl+R asks the terminal for its device attributes
//   p      prints "X" with the current pen
//   Ctrl+W hides the cursor
//   Ctrl+Q ends with status 5
//   Ctrl+A cursor keys in application mode, Ctrl+B bracketed paste on,
//   Ctrl+L the cursor one column left, Ctrl+E Ctrl+H becomes the erase key
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = write(1, bytes.data() + done, bytes.size() - done);
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

std::string At(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

std::string KnownScreen() {
  std::string s = "\x1b[0m\x1b[H\x1b[2J";
  s += At(1, 1) + "\x1b[1;33;44m Known screen \x1b[0m plain text";
  s += At(2, 1) + "\x1b[31mred\x1b[0m \x1b[1mbold\x1b[0m \x1b[4munder\x1b[0m \x1b[7mreverse\x1b[0m "
                  "\x1b[3mitalic\x1b[0m \x1b[9mstrike\x1b[0m \x1b[5mblink\x1b[0m \x1b[21mdouble\x1b[0m";
  s += At(3, 1) + "\x1b[38;5;202m256 colour\x1b[0m \x1b[38;2;10;200;30;48;2;50;0;90mtrue colour\x1b[0m "
                  "\x1b[95;104mbright\x1b[0m";
  s += At(4, 1) + "wide: \xe6\xbc\xa2\xe5\xad\x97 caf\xc3\xa9 \xc3\xb1 \xe2\x80\x94 \xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90";
  for (int row = 5; row <= 20; ++row) {
    s += At(row, 1);
    for (int column = 1; column <= 80; ++column) {
      if (column % 9 == 1) s += "\x1b[0;" + std::to_string(31 + (row + column) % 7) + ";" +
                                std::to_string(40 + row % 8) + (column % 2 ? ";1" : "") + "m";
      if (row == 12 && column == 20) {
        s += "\xe6\xbc\xa2";  // a wide character inside the covered area
        ++column;
        continue;
      }
      s += static_cast<char>('a' + (row * 3 + column) % 26);
    }
  }
  s += "\x1b[0m" + At(21, 1) + "\x1b[42m\x1b[K\x1b[0m";  // a row erased in green
  s += At(22, 1) + "The happy dog \x1b[1;32mjumps\x1b[0m over";
  s += At(24, 1) + "READY";
  s += At(22, 10) + "\x1b[35;1m\x1b[4 q";  // the cursor just after "happy", a pen set
  return s;
}

std::string Burst() {
  std::string s;
  for (int line = 1; line <= 20000; ++line) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", line);
    s += "\x1b[3" + std::to_string(line % 8) + "m" + number + "\x1b[0m caf\xc3\xa9 \xe2\x94\x80 \x1b[1mword\x1b[0m"
         " and some more text to fill the line up\r\n";
  }
  return s + "\x1b[0mBURST DONE glad";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  termios saved{};
  tcgetattr(0, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  Write(KnownScreen());
  for (;;) {
    char buffer[256];
    ssize_t count = read(0, buffer, sizeof buffer);
    if (count <= 0) break;
    if (write(log, buffer, static_cast<std::size_t>(count)) < 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      switch (buffer[i]) {
        case 0x14:
          Write("\x1b[?1049h\x1b[H\x1b[2J\x1b[1;36mALT SCREEN\x1b[0m\r\n\x1b[44m blue \x1b[0m\r\nglad tidings" +
                At(3, 5));
          break;
        case 0x19: Write("\x1b[?1049l"); break;
        case 0x0F: Write(Burst()); break;
        case 0x18: Write("\x1b[3"); break;
        case 0x16: Write("1mLATE\x1b[0m"); break;
        case 0x12: Write("\x1b[c"); break;
        case 'p': Write("X"); break;
        case 0x17: Write("\x1b[?25l"); break;
        case 0x11:
          tcsetattr(0, TCSANOW, &saved);
          return 5;
        case 0x01: Write("\x1b[?1h"); break;
        case 0x02: Write("\x1b[?2004h"); break;
        case 0x0C: Write("\b"); break;
        case 0x05:
          raw.c_cc[VERASE] = 0x08;
          tcsetattr(0, TCSANOW, &raw);
          break;
        default: break;
      }
    }
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
