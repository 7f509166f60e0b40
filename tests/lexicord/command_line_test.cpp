// The command-line lookup, run as a user runs it: the program installed
// next to its database, its output read from a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_program.h"
#include "support/thesaurus_fixture.h"

namespace {

// Each test gets a temporary directory holding a database built from four entries, with lexicord
// installed beside it.
struct CommandLine : testing::Test {
  TempDir dir;
  std::string lexicord;
  void SetUp() override {
    BuildFixture(dir, "happy: glad, joyful\nfeel good: happy\nlonely:\ncafé: coffee\n");
    lexicord = InstallProgram("lexicord", dir.path);
  }
};

// Arguments are joined into one word ("feel good") and case is ignored. A trailing blank makes a
// word that is not found, and every lookup, found or not, ends with status 0 and nothing on
// stderr.
TEST_F(CommandLine, LookupsPrintTheWordOrTheNotFoundLine) {
  struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"happy"}, "HAPPY:\n   GLAD\n   JOYFUL\n"},
      {{"HaPpY"}, "HAPPY:\n   GLAD\n   JOYFUL\n"},
      {{"feel", "good"}, "FEEL GOOD:\n   HAPPY\n"},
      {{"lonely"}, "LONELY:\n"},
      {{"happy "}, "HAPPY  Not Found. Sorry\n"},
      {{"xyzzy"}, "XYZZY Not Found. Sorry\n"},
      {{"  ", "glad"}, "GLAD:\n"},
      {{"café"}, "CAFé:\n   COFFEE\n"},
      {{"aaa"}, "AAA Not Found. Sorry\n"},
  };
  for (const auto& c : cases) {
    ProgramRun run = RunProgram(lexicord, c.arguments);
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.status, 0) << c.arguments[0];
    EXPECT_EQ(run.err, "") << c.arguments[0];
  }
}

// With no database beside it, the program creates all four files and finds nothing in them.
TEST_F(CommandLine, MissingConfigurationIsCreatedAndEmptyDatabaseFindsNothing) {
  TempDir empty;
  std::string program = InstallProgram("lexicord", empty.path);
  ProgramRun run = RunProgram(program, {"happy"});
  EXPECT_EQ(run.out, "HAPPY Not Found. Sorry\n");
  EXPECT_EQ(run.status, 0);
  for (const char* name : {"SYNORAMA.CFG", "SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT"})
    EXPECT_TRUE(std::filesystem::exists(empty / name)) << name;
}

TEST_F(CommandLine, OutputThatCannotBeWrittenEndsWithStatusOne) {
  // Writing to /dev/full fails, so status 1 means the program checked its writes.
  EXPECT_EQ(RunProgram(lexicord, {"happy"}, "/dev/full").status, 1);
  EXPECT_EQ(RunProgram(lexicord, {"happy"}, "", true).status, 1);
}

TEST_F(CommandLine, ControlBytesInWordsArePrintedAsGlyphs) {
  // A word holding code page 437 byte 0x01 prints as its face, never raw.
  BuildFixture(dir, "smile: axe\n");
  auto entries = ReadFileBytes(dir / "SYNORAMA.DAT");
  std::string_view axe = "AXE";
  // The first "AXE" in the entry file is found and its first byte is replaced by 0x01, so the word
  // stored for smile begins with that control byte.
  auto at = std::search(entries.begin(), entries.end(), axe.begin(), axe.end());
  ASSERT_NE(at, entries.end());
  *at = 0x01;
  WriteFileBytes(dir / "SYNORAMA.DAT", entries);
  ProgramRun run = RunProgram(lexicord, {"smile"});
  EXPECT_EQ(run.out, "SMILE:\n   ☺XE\n");
}

}  // namespace
