// synodb dump --vim: the database as a Vim thesaurus file, checked line by
// line and, where Vim is installed, by Vim's own thesaurus completion.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/run_program.h"
#include "support/thesaurus_fixture.h"
#include "tools/synodb/synodb.h"

namespace {

// The directory is passed with a trailing "/". A failure is recorded with EXPECT rather than
// ASSERT, so the caller goes on and compares an empty text.
std::string VimText(const TempDir& dir) {
  std::string text, error;
  EXPECT_TRUE(DumpVimThesaurus(dir.path + "/", text, error)) << error;
  return text;
}

TEST(VimExport, OneLineAWordLowerCaseBlanksEscaped) {
  TempDir dir;
  BuildFixture(dir, "Happy: glad, JOYFUL, feel good\nsad:\nback\\slash: caf\xc3\xa9\n");
  EXPECT_EQ(VimText(dir),
            "back\\\\slash caf\xc3\xa9\n"
            "caf\xc3\xa9\n"
            "feel\\ good\n"
            "glad\n"
            "happy glad joyful feel\\ good\n"
            "joyful\n"
            "sad\n");
}

TEST(VimExport, ALongEntryGoesOnLinesLedByTheWord) {
  TempDir dir;
  std::string entry = "many:";
  std::vector<std::string> synonyms;
  // Numbering from 100 keeps every synonym at 20 characters ("synonym", three digits, ten
  // letters). Lines then split 24, 24 and 12: "many " plus 24 words and 23 blanks is 508 bytes.
  for (int i = 0; i < 60; ++i) {
    synonyms.push_back("synonym" + std::to_string(100 + i) + "abcdefghij");
    entry += (i ? ", " : " ") + synonyms.back();
  }
  BuildFixture(dir, entry + "\n");
  std::string text = VimText(dir);
  std::vector<std::string> listed;
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Lines led by another word are the synonyms' own one-word lines, which don't count here.
    if (!line.starts_with("many ")) continue;
    ++lines;
    EXPECT_LE(line.size(), kVimLineBytes);
    // Starts at 5 to skip "many ". Collecting every blank-separated word across all the lines lets
    // the EXPECT_EQ below prove that none were lost, doubled or reordered at a line break.
    for (std::size_t at = 5; at < line.size();) {
      std::size_t blank = line.find(' ', at);
      if (blank == std::string::npos) blank = line.size();
      listed.push_back(line.substr(at, blank - at));
      at = blank + 1;
    }
  }
  EXPECT_EQ(lines, 3u);  // 60 synonyms of 20 characters, 24 to a line
  EXPECT_EQ(listed, synonyms);
}

TEST(VimExport, FromTheCommandLine) {
  TempDir dir;
  BuildFixture(dir, "happy: glad\n");
  const std::string synodb = ProgramDirectoryOfBuild() + "synodb";
  ProgramRun run = RunProgram(synodb, {"dump", "--vim", dir.path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "glad\nhappy glad\n");
  // A missing directory argument is a usage error (status 2); a directory without a database is a
  // runtime failure (status 1).
  run = RunProgram(synodb, {"dump", "--vim"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("synodb: wrong arguments for dump")) << run.err;
  run = RunProgram(synodb, {"dump", "--vim", dir / "none"});
  EXPECT_EQ(run.status, 1);
}

// Vim loads the file: "happ" completes, through the thesaurus, to the
// words on happy's line.
TEST(VimExport, VimCompletesFromIt) {
  // Vim is looked for only at this fixed path; the test is skipped if it is not there.
  const char* vim = access("/usr/bin/vim", X_OK) == 0 ? "/usr/bin/vim" : nullptr;
  if (!vim) GTEST_SKIP() << "no vim here; the format is checked above";
  TempDir dir;
  BuildFixture(dir, "happy: glad, joyful\n");
  std::string text;
  {
    std::string error;
    ASSERT_TRUE(DumpVimThesaurus(dir.path + "/", text, error)) << error;
  }
  WriteFileText(dir / "thesaurus.txt", text);
  // Each line of the buffer: "happ", thesaurus completion, and n times the next match.
  std::string script = "set thesaurus=" + dir / "thesaurus.txt" + "\n";
  for (int n = 0; n < 3; ++n) {
    script += "call feedkeys(\"ohapp\\<C-X>\\<C-T>";
    for (int i = 0; i < n; ++i) script += "\\<C-N>";
    script += "\\<Esc>\", \"tx\")\n";
  }
  script += "write! " + dir / "out.txt" + "\nqall!\n";
  WriteFileText(dir / "script.vim", script);
  // Silent Ex mode with no vimrc, no viminfo and not vi-compatible, so only the script decides
  // what happens. The buffer's first line stays empty, hence the leading "\n" in the expected
  // text.
  RunProgram(vim, {"-es", "-u", "NONE", "-N", "-i", "NONE", "-S", dir / "script.vim"});
  EXPECT_EQ(ReadFileText(dir / "out.txt"), "\nhappy\nglad\njoyful\n");
}

}  // namespace
