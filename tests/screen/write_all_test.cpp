#include "screen/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(pipe(fd), 0);
    fcntl(fd[1], F_SETFL, fcntl(fd[1], F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
};

// More than a pipe holds, to a descriptor that is not blocking: with time
// to wait all of it arrives in order; with none the full pipe is a failure.
TEST(WriteAll, AFullDescriptorIsWaitedForOrRefused) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += std::to_string(i) + ",";
  {
    Pipe p;
    std::string read;
    std::thread reader([&] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(p.fd[0], buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(WriteAll(p.fd[1], text));
    close(p.fd[1]);
    p.fd[1] = -1;
    reader.join();
    EXPECT_EQ(read, text);
  }
  {
    Pipe p;
    EXPECT_FALSE(WriteAll(p.fd[1], text, 0));
    EXPECT_FALSE(WriteAll(p.fd[1], "x", 10));  // still full after the wait
  }
  EXPECT_FALSE(WriteAll(-1, "x"));
}

}  // namespace
