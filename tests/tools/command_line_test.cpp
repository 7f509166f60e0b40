// The command lines as a new user tries them: --help and --version on
// every program start nothing and write nothing; synodb's mistakes get its
// usage on standard error; a directory without a database is named.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// True when `dir` holds nothing but an entry named `except`. A directory entry's file name is
// never empty, so Empty(dir, "") is true only for an empty directory.
bool Empty(const TempDir& dir, const std::string& except) {
  for (const auto& entry : fs::directory_iterator(dir.path))
    if (entry.path().filename() != except) return false;
  return true;
}

TEST(HelpAndVersion, PrintOnStandardOutputAndStartNothing) {
  for (const char* program : {"synorama", "lexicord", "synodb"}) {
    for (const char* request : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + request);
      // A directory of its own with no database: a start would create the files.
      TempDir dir;
      // The program runs from the path InstallProgram gives inside `dir`, so any database files a
      // start would create beside it show up in the Empty check below.
      ProgramRun run = RunProgram(InstallProgram(program, dir.path), {request});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      // --help must open with "usage: " and the program's name; --version must be exactly the
      // name, a blank, the build's version macro and a newline.
      if (std::string_view(request) == "--help")
        EXPECT_TRUE(run.out.starts_with("usage: " + std::string(program))) << run.out;
      else
        EXPECT_TRUE(run.out.starts_with(std::string(program) + " " SYNORAMA_VERSION "\n")) << run.out;
      EXPECT_TRUE(Empty(dir, program)) << "nothing written beside the program";
    }
  }
}

// Any argument list other than exactly "--help" or "--version" is a word to look up: the arguments
// are upper-cased and joined by a blank, so "--help me" is searched as "--HELP ME".
TEST(HelpAndVersion, OnlyTheWholeTailAsksForThem) {
  TempDir dir;
  WriteFileText(dir / "SYNORAMA.SRT", "");
  std::string lexicord = InstallProgram("lexicord", dir.path);
  EXPECT_EQ(RunProgram(lexicord, {"--helpful"}).out, "--HELPFUL Not Found. Sorry\n");
  EXPECT_EQ(RunProgram(lexicord, {"--help", "me"}).out, "--HELP ME Not Found. Sorry\n");
}

// Usage mistakes exit with 2, unlike the status 1 of the runtime failures below. Standard output
// stays empty, the first error line names the mistake, and the usage follows somewhere in the
// error text.
TEST(Synodb, MistakesGetTheUsageOnStandardErrorAndStatusTwo) {
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  struct {
    std::vector<std::string> arguments;
    std::string firstLine;
  } cases[] = {
      {{}, "usage: synodb build"},
      {{"frob"}, "synodb: unknown command frob"},
      {{"--frob"}, "synodb: unknown command --frob"},
      {{"dump"}, "synodb: wrong arguments for dump"},
      {{"check", "a", "b"}, "synodb: wrong arguments for check"},
      {{"config", "--frob", "x"}, "synodb: bad option --frob"},
  };
  for (const auto& c : cases) {
    ProgramRun run = RunProgram(synodb, c.arguments);
    EXPECT_EQ(run.status, 2) << c.firstLine;
    EXPECT_EQ(run.out, "") << c.firstLine;
    EXPECT_TRUE(run.err.starts_with(c.firstLine)) << run.err;
    EXPECT_NE(run.err.find("usage: synodb"), std::string::npos) << c.firstLine;
  }
}

// Each command is tried against an existing empty directory and a missing one; the message repeats
// the path as given, trailing slash included. The final Empty check shows that no command created
// the missing directory or any file.
TEST(Synodb, ADirectoryWithoutADatabaseIsNamedAndLeftEmpty) {
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  TempDir dir;
  for (const char* command : {"dump", "check", "repair"}) {
    for (const std::string& directory : {dir.path, dir / "missing/"}) {
      ProgramRun run = RunProgram(synodb, {command, directory});
      EXPECT_EQ(run.status, 1) << command;
      EXPECT_EQ(run.out, "") << command;
      EXPECT_EQ(run.err, "synodb: no database in " + directory + "\n") << command;
    }
  }
  EXPECT_TRUE(Empty(dir, ""));
}

// "happy: glad" dumps as two records because each synonym also becomes a word of its own with no
// synonyms. The second build fails because a path through a regular file cannot be made into a
// directory.
TEST(Synodb, BuildMakesItsOutputDirectory) {
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  TempDir dir;
  WriteFileText(dir / "words.txt", "happy: glad\n");
  ProgramRun run = RunProgram(synodb, {"build", dir / "words.txt", dir / "new/words"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "new/words/SYNORAMA.SRT"));
  EXPECT_EQ(RunProgram(synodb, {"dump", dir / "new/words"}).out, "GLAD:\nHAPPY: GLAD\n");
  WriteFileText(dir / "file", "");
  run = RunProgram(synodb, {"build", dir / "words.txt", dir / "file/words"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("synodb: cannot make " + dir / "file/words")) << run.err;
}

}  // namespace
