// Where the programs find their files: the order of the places, what
// counts as holding a database, and the places that are never filled.
#include "database/data_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each case pairs a value for XDG_DATA_HOME and for HOME, nullptr meaning unset. An absolute data
// home wins and gets one trailing slash however it was typed; an empty or relative one falls back
// to HOME plus .local/share. HOME unset, empty or relative gives an empty string, yet an absolute
// data home still works without any HOME.
TEST(PrivateDataDirectory, ComesFromXdgDataHomeElseHome) {
  struct {
    const char* dataHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data", "/home/u", "/data/synorama/"},
      {"/data/", "/home/u", "/data/synorama/"},
      {nullptr, "/home/u", "/home/u/.local/share/synorama/"},
      {"", "/home/u/", "/home/u/.local/share/synorama/"},
      {"relative/dir", "/home/u", "/home/u/.local/share/synorama/"},  // to be ignored
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {nullptr, "home", ""},
      {"/data", nullptr, "/data/synorama/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrivateDataDirectoryFrom(c.dataHome, c.home), c.expected)
        << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// The program directory's last part is dropped and share/synorama/ put beside it, so /bin/ climbs
// to the root.
TEST(SharedDataDirectory, IsShareSynoramaBesideTheProgramsDirectory) {
  EXPECT_EQ(SharedDataDirectory("/usr/local/bin/"), "/usr/local/share/synorama/");
  EXPECT_EQ(SharedDataDirectory("/tmp/root/usr/bin/"), "/tmp/root/usr/share/synorama/");
  EXPECT_EQ(SharedDataDirectory("/bin/"), "/share/synorama/");
}

// A tree of places: <root>/prefix/bin (the programs), <root>/prefix/share/synorama
// (the installed data), <root>/private/ (the user's copy).
struct Places : testing::Test {
  TempDir root;
  // Every place ends in a slash, because Database and the checks below append file names to it
  // directly.
  std::string bin = root / "prefix/bin/", shared = root / "prefix/share/synorama/", own = root / "copies/",
              privateDirectory = root / "private/synorama/";
  void SetUp() override {
    for (const std::string& d : {bin, shared, own, privateDirectory}) fs::create_directories(d);
  }
  // An empty SYNORAMA.SRT is all these tests create; nothing here reads its contents.
  static void Database(const std::string& directory) { WriteFileText(directory + "SYNORAMA.SRT", ""); }
};

// Databases are added from the last place to the first, and each step expects the newly filled,
// earlier place to win: copies beside the programs, then the private copy, then the installed
// data.
TEST_F(Places, TheFirstPlaceHoldingADatabaseWins) {
  Database(shared);
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), shared) << "only the installed data";
  Database(privateDirectory);
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), privateDirectory) << "the private copy before it";
  Database(bin);
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), bin) << "a directory of copies before both";
  // An empty private directory does not stop the program directory from winning.
  EXPECT_EQ(ChooseDataDirectory(bin, ""), bin);
}

TEST_F(Places, WhatHoldsNoUsableDatabaseIsPassedOver) {
  Database(shared);
  // A directory under the .SRT name does not count.
  fs::create_directory(privateDirectory + "SYNORAMA.SRT");  // a directory under the name
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), shared);
  EXPECT_FALSE(HoldsDatabase(privateDirectory));
  EXPECT_FALSE(HoldsDatabase(""));
  WriteFileText(bin + "SYNORAMA.DAT", "");  // no .SRT: no database
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), shared);
  // A private directory that is a file.
  fs::remove_all(privateDirectory);
  // The private path is now a plain file, so nothing can be made or read there.
  WriteFileText(root / "private/synorama", "");
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), shared);
}

TEST_F(Places, WithNoDatabaseAnywhereNothingLandsInABinDirectory) {
  EXPECT_EQ(ChooseDataDirectory(bin, privateDirectory), privateDirectory) << "a bin directory is never filled";
  // The copies directory holds no database but is chosen while writable; after chmod 0500 the
  // private directory is chosen instead.
  EXPECT_EQ(ChooseDataDirectory(own, privateDirectory), own) << "a writable directory of copies is";
  ::chmod(own.c_str(), 0500);
  // Root may write anywhere; the rule is only seen from another user.
  if (::geteuid() != 0) {
    EXPECT_EQ(ChooseDataDirectory(own, privateDirectory), privateDirectory);
  }
  ::chmod(own.c_str(), 0700);
  // With no private directory and no database anywhere, the installed place is returned anyway.
  EXPECT_EQ(ChooseDataDirectory(bin, ""), shared) << "no home: the installed place, read only";
}

TEST(MakePrivateDirectory, MakesEveryMissingParentPrivate) {
  TempDir root;
  const std::string directory = root / "a/b/synorama/";
  ASSERT_TRUE(MakePrivateDirectory(directory));
  for (const std::string& made : {root / "a", root / "a/b", root / "a/b/synorama"}) {
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
  }
  // A second call on a directory that already exists still reports success.
  EXPECT_TRUE(MakePrivateDirectory(directory)) << "an existing one is fine";
  WriteFileText(root / "file", "");
  // errno is cleared first, so a value left over from an earlier call cannot satisfy the ENOTDIR
  // check.
  errno = 0;
  EXPECT_FALSE(MakePrivateDirectory(root / "file/synorama/"));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
