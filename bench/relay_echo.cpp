// Echoes every byte it reads, raw, after writing "READY": the program the
// relay benchmark types into.
#include <termios.h>
#include <unistd.h>

int main() {
  termios saved{};
  tcgetattr(0, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, "READY\r\n", 7) < 0) return 1;
  char buffer[4096];
  ssize_t count;
  while ((count = read(0, buffer, sizeof buffer)) > 0)
    if (write(1, buffer, static_cast<size_t>(count)) < 0) break;
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
