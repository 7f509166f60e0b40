// One editor session in tmux, a terminal independent of the test harness:
// tmux types the keys and captures the pane, and the files are compared
// byte for byte afterwards.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "harness/pty_program.h"
#include "lexicord/expected_files.h"
#include "support/run_program.h"

namespace {

// A fixed path; the test is skipped when nothing is there.
constexpr const char* kTmux = "/usr/bin/tmux";

struct TmuxRun {
  int status = -1;
  std::string out;
};

// Runs tmux and collects its standard output. The tmux server that
// new-session starts must inherit no descriptor of ours, or the output
// would never end.
TmuxRun RunTmux(const std::vector<std::string>& arguments) {
  int out[2];
  // O_CLOEXEC keeps both ends out of the executed tmux and of the server it starts; dup2 below
  // gives the child a stdout without that flag, so only descriptor 1 carries the pipe on.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    // stdin and stderr point at /dev/null, so tmux neither reads the test's input nor writes into
    // the captured output.
    int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(devNull, 2);
    std::vector<char*> argv{const_cast<char*>(kTmux)};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kTmux, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  TmuxRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, as does a failed pipe through the default TmuxRun.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Tmux {
  std::string socket;
  TmuxRun Run(std::vector<std::string> arguments) const {
    // Every call names the private socket and an empty configuration, so no other tmux server or
    // user configuration takes part.
    arguments.insert(arguments.begin(), {"-S", socket, "-f", "/dev/null"});
    return RunTmux(arguments);
  }
  std::vector<std::string> Pane() const {
    std::string text = Run({"capture-pane", "-p", "-t", "editor"}).out;
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    // capture-pane rows are split on newlines and then padded or cut to 25, so rows[row - 1] is
    // valid for rows 1 to 25.
    rows.resize(25);
    return rows;
  }
  // Waits until the pane shows what `shows` looks for; a generous deadline,
  // no waiting tuned to a machine.
  testing::AssertionResult WaitFor(const std::function<bool(const std::vector<std::string>&)>& shows) const {
    // 1000 attempts 20 ms apart bound the wait at roughly 20 seconds.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (shows(Pane())) return testing::AssertionSuccess();
      ::poll(nullptr, 0, 20);
    }
    std::string dump;
    for (const auto& row : Pane()) dump += row + "\n";
    return testing::AssertionFailure() << "the pane never showed it:\n" << dump;
  }
  void Keys(std::vector<std::string> keys) const {
    keys.insert(keys.begin(), {"send-keys", "-t", "editor"});
    Run(keys);
  }
};

bool RowStarts(const std::vector<std::string>& rows, int row, std::string_view text) {
  // Rows are numbered from 1 here; rfind at position 0 is a prefix test.
  return rows[row - 1].rfind(text, 0) == 0;
}

TEST(EditorInTmux, FindAddAndAQuestionAnsweredNo) {
  if (!std::filesystem::exists(kTmux)) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  BuildFixture(dir, "happy: glad, joyful, cheerful, merry, content\nlonely:\n");
  InstallProgram("lexicord", dir.path);
  // Readable colours: an empty configuration is black on black, and a fill
  // attribute of 0 leaves a cleared area as it was.
  ASSERT_EQ(RunProgram(ProgramPath("synodb"), {"config", "--title", "14,1", "--window", "15,1", "--keyhelp", "0,3",
                                               "--status", "15,4", dir / "SYNORAMA.CFG"})
                .status,
            0);
  ExpectedFiles expected(dir);
  Tmux tmux{dir / "tmux.socket"};
  // Once the editor exits, the shell prints its exit status into the pane and sleeps, which keeps
  // the pane alive for the last check.
  std::string command = "'" + dir.path + "lexicord'; echo \"lexicord ended: $?\"; exec sleep 3600";
  ASSERT_EQ(tmux.Run({"new-session", "-d", "-s", "editor", "-x", "80", "-y", "25", command}).status, 0);

  EXPECT_TRUE(tmux.WaitFor([](auto& rows) { return RowStarts(rows, 12, "                   Enter Word to Search For:"); }));
  // -l sends the text literally rather than as tmux key names such as Enter or DC.
  tmux.Keys({"-l", "happy"});
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) {
    // rows[11] is row 12 indexed directly, since its help text lies too far right for a prefix
    // test.
    return RowStarts(rows, 10, "          HAPPY:") && RowStarts(rows, 12, "            » glad ") &&
           RowStarts(rows, 23, "              (  1 of  5 )") && rows[11].find("glad                                     ↑  ↓ Synonym Up/Dn") != std::string::npos;
  }));

  tmux.Keys({"a"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) { return RowStarts(rows, 12, "                   Enter Synonym to Add:"); }));
  tmux.Keys({"-l", "smile"});
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) {
    return RowStarts(rows, 17, "            » smile") && RowStarts(rows, 23, "              (  6 of  6 )");
  }));
  // The added word takes the WordNumber just past the current count of sort records.
  const WordNumber happy = expected.Number("HAPPY"), smile = expected.SortCount() + 1;
  std::vector<WordNumber> links = expected.Links(happy);
  expected.Log("HAPPY (A) SMILE [15]");
  // SMILE's entry is its 5 characters and one 2-byte link back to HAPPY: 7 bytes.
  expected.SetIndex(smile, expected.Append("SMILE", {happy}), 5, 7);
  // SMILE's sort record goes right after MERRY's.
  expected.InsertSortRecord(expected.PositionOf(expected.Number("MERRY")), smile);
  links.push_back(smile);
  // HAPPY is appended again with its old links plus SMILE: 5 + 2 * 6 = 17 bytes, so the old entry
  // is left in place and only the index moves.
  expected.SetIndex(happy, expected.Append("HAPPY", links), 5, 17);

  tmux.Keys({"DC"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) { return RowStarts(rows, 12, "                   Delete HAPPY?  Y/N"); }));
  // Answering No must change no file, so the expectations gain nothing here.
  tmux.Keys({"n"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) { return RowStarts(rows, 17, "            » smile"); }));
  tmux.Keys({"Escape"});
  EXPECT_TRUE(tmux.WaitFor([](auto& rows) { return RowStarts(rows, 1, "lexicord ended: 0"); }));
  // The server is killed before the files are read, ending the sleeping shell.
  tmux.Run({"kill-server"});
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files);
}

}  // namespace
