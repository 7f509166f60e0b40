// The editor on a database its user cannot write: a private copy is made
// and edited, the shared files are never touched, and a copy that cannot
// be made or would overwrite something is refused in one line.
#include "lexicord/private_copy.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "database/update.h"
#include "lexicord/editor_session.h"
#include "support/thesaurus_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with a two-word database and a configuration whose title foreground is 14 in
// the shared directory, and with the database opened there by StartUp; home is where a private
// copy may go.
struct PrivateCopy : testing::Test {
  TempDir shared, home;
  std::string privateDirectory = home / "data/synorama/";
  Lexicord program;
  std::string line;
  void SetUp() override {
    BuildFixture(shared, "happy: glad\nglad: happy\n");
    ConfigRecord config;
    config.titleColors = {14, 1};
    WriteConfig(shared, config);
    StartUp(program, "", shared.path);
  }
  // Closes whichever database the program holds by then, the shared one or the copy.
  void TearDown() override { CloseDatabase(program.database); }
  // What a user meets who may only read the files (root may write them all).
  void ReadOnly() {
    // The open entry file is marked read-only with EACCES rather than changing file modes, which
    // root could ignore.
    program.database.entryFile.readOnly = true;
    program.database.entryFile.lastError = EACCES;
  }
};

TEST_F(PrivateCopy, ADatabaseTheUserCannotWriteIsCopiedAndTheCopyEdited) {
  const DatabaseFiles before = ReadDatabaseFiles(shared);
  const auto configuration = ReadFileBytes(shared / "SYNORAMA.CFG");
  ReadOnly();
  // Copied means a one-line notice, dataDirectory moved to the copy, the copy opened writable and
  // its directory open to its owner alone.
  ASSERT_EQ(PrepareEditing(program, "", privateDirectory, line), EditPlace::Copied);
  EXPECT_EQ(line, "lexicord: " + shared.path + " cannot be written; editing a private copy in " + privateDirectory +
                      "\n");
  EXPECT_EQ(program.dataDirectory, privateDirectory);
  EXPECT_TRUE(DatabaseWritable(program.database));
  EXPECT_EQ(fs::status(privateDirectory).permissions(), fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(privateDirectory + "SYNORAMA.CFG"), configuration);
  // A foreground of 14 can only have come from the configuration in the copy, which must be
  // byte-identical to the shared one.
  EXPECT_EQ(program.titleColors.foreground, 14) << "the copy's configuration is read";

  FindWord(program.database, program.lookup, "HAPPY");
  LoadSynonyms(program.database, program.lookup);
  int selected = 1;
  ASSERT_EQ(AddSynonym(program.database, program.lookup, program.dataDirectory, "JOYFUL", selected),
            UpdateResult::Done);
  EXPECT_EQ(ReadDatabaseFiles(shared), before) << "the shared files are never written";
  EXPECT_EQ(ReadFileText(privateDirectory + "SYNORAMA.MOD"), "HAPPY (A) JOYFUL [ 7]\r\n");
  // No SYNORAMA.DAT.copy may remain in the private directory afterwards.
  EXPECT_FALSE(fs::exists(privateDirectory + "SYNORAMA.DAT.copy")) << "no temporary file is left";
}

TEST_F(PrivateCopy, AWritableDatabaseOrThePrivateOneItselfIsEditedWhereItIs) {
  // A writable database stays where it is, and nothing is created in the private place.
  EXPECT_EQ(PrepareEditing(program, "", privateDirectory, line), EditPlace::AsStarted);
  ReadOnly();
  // When the private place is the directory already open, there is nothing to copy.
  EXPECT_EQ(PrepareEditing(program, "", shared.path, line), EditPlace::AsStarted) << "already the private one";
  // An empty private path means there is no private place, so the shared files stay in use.
  EXPECT_EQ(PrepareEditing(program, "", "", line), EditPlace::AsStarted) << "no private place";
  EXPECT_EQ(line, "");
  EXPECT_EQ(program.dataDirectory, shared.path);
  EXPECT_FALSE(fs::exists(privateDirectory));
}

TEST_F(PrivateCopy, ACopyThatCannotBeMadeIsRefusedInOneLine) {
  ReadOnly();
  fs::create_directories(privateDirectory);
  // A database already in the private place that cannot be read is refused and left untouched
  // rather than overwritten.
  WriteFileText(privateDirectory + "SYNORAMA.SRT", "unreadable, as far as the finder knew");
  EXPECT_EQ(PrepareEditing(program, "", privateDirectory, line), EditPlace::Refused);
  EXPECT_EQ(line, "lexicord: " + privateDirectory + " holds a database that cannot be read; nothing copied\n");
  EXPECT_EQ(ReadFileText(privateDirectory + "SYNORAMA.SRT"), "unreadable, as far as the finder knew");

  WriteFileText(home / "file", "");
  // A directory cannot be made under a regular file, and the system's error text ends the line.
  const std::string blocked = home / "file/synorama/";
  EXPECT_EQ(PrepareEditing(program, "", blocked, line), EditPlace::Refused);
  EXPECT_EQ(line, "lexicord: cannot make " + blocked + ": Not a directory\n");
  // A refusal leaves the program on the shared directory.
  EXPECT_EQ(program.dataDirectory, shared.path);
}

}  // namespace
