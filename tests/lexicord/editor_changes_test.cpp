// Changes the files do not take, on the in-memory grid: a refused change
// (entry full, database full, no place for it) and a failed one (a write
// or the change log line) each show a notice at the head line until a key
// is pressed, then the list as the files hold it. And the moving mode,
// which ignores Esc, on an input that has ended.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "lexicord/editor_session.h"

namespace {

constexpr std::string_view kThesaurus = "happy: glad, joyful, cheerful, merry, content\nlonely:\n";

std::string ManySynonyms() {
  std::string line = "m:";
  for (int i = 1; i <= 127; ++i) line += (i > 1 ? ", s" : " s") + std::to_string(1000 + i);
  return line + "\nhappy: glad\n";
}

// Writes to an open database file fail from now on: the descriptor is
// replaced by a read-only one on the same file.
void MakeReadOnly(DbFile& file, const std::string& path) {
  int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  ASSERT_GE(::dup2(readOnly, file.fd), 0);
  ::close(readOnly);
}

TEST(ChangeNotice, RefusedOrFailedChangesShowANoticeThenTheFiles) {
  struct Case {
    const char* name;
    std::string thesaurus;
    const char* keys;  // Find, then the change; one more key dismisses the notice
    const char* notice;
    const char* headAfter;
    const char* counterAfter;
    std::string changeLog;  // what the log holds afterwards
    std::function<void(EditorSession&)> prepare;
  } cases[] = {
      {"entry full", ManySynonyms(), "m\razzz\r", "Entry full - not added", "M:", "(  1 of 127 )", "", nullptr},
      {"database full", std::string(kThesaurus), "happy\rasmile\r", "Database full - not added", "HAPPY:",
       "(  1 of  5 )", "",
       [](EditorSession& s) { std::filesystem::resize_file(s.dir / "SYNORAMA.DAT", 16777215 - 10); }},
      {"reserved record", std::string(kThesaurus), " a\rasmile\r", "Not allowed here - nothing changed", ":",
       "(  1 of  0 )", "", nullptr},
      {"write failed", std::string(kThesaurus), "happy\rasmile\r", "Write failed - Bad file descriptor", "HAPPY:",
       "(  1 of  5 )", "HAPPY (A) SMILE [15]\r\n",
       [](EditorSession& s) {
         s.beforeRun = [&s](Lexicord& p) { MakeReadOnly(p.database.entryFile, s.dir / "SYNORAMA.DAT"); };
       }},
      {"read only", std::string(kThesaurus), "happy\rasmile\r", "Write failed - Permission denied", "HAPPY:",
       "(  1 of  5 )", "HAPPY (A) SMILE [15]\r\n",
       [](EditorSession& s) {
         // What a user who may only read the files meets (root may write them all).
         s.beforeRun = [](Lexicord& p) {
           p.database.sortOrder.readOnly = true;
           p.database.sortOrder.lastError = EACCES;
         };
       }},
      {"log failed", std::string(kThesaurus), "happy\ralonely\r", "Done - change log not written", "HAPPY:",
       "(  6 of  6 )", "",
       [](EditorSession& s) { std::filesystem::create_directory(s.dir / "SYNORAMA.MOD"); }},
  };
  for (auto& c : cases) {
    EditorSession session{c.thesaurus};
    if (c.prepare) c.prepare(session);
    DatabaseFiles before = ReadDatabaseFiles(session.dir);
    std::string keys = std::string(c.keys) + "x";
    session.Run(keys);
    const TextScreen& notice = session.After(keys.size() - 1);
    const int length = static_cast<int>(std::string_view(c.notice).size());
    EXPECT_EQ(Cells(notice, 10, 11, length), c.notice) << c.name;
    EXPECT_TRUE(AllAttribute(notice, 10, 11, length, kStatusAttribute)) << c.name;
    const TextScreen& after = session.Shown();
    EXPECT_EQ(Row(after, 10).substr(10), c.headAfter) << c.name;
    EXPECT_EQ(Row(after, 23).substr(14), c.counterAfter) << c.name;
    DatabaseFiles files = ReadDatabaseFiles(session.dir);
    if (std::string_view(c.name) == "log failed") {
      EXPECT_NE(files.entries, before.entries) << "the change itself was made";
      continue;
    }
    before.changeLog.assign(c.changeLog.begin(), c.changeLog.end());
    EXPECT_EQ(files, before) << c.name;
  }
}

// The moving mode ignores Esc; an input that has ended reads Esc for ever,
// so it leaves the mode without storing the order it was never told to.
TEST(MovingMode, LeavesWhenTheInputHasEndedWithoutStoring) {
  EditorSession session{kThesaurus};
  DatabaseFiles before = ReadDatabaseFiles(session.dir);
  session.Run("happy\rm\x1b[B");
  const TextScreen& moving = session.After(7);
  EXPECT_EQ(Cells(moving, 1, 1, 15), "MOVING SYNONYMS");
  EXPECT_TRUE(AllAttribute(moving, 1, 1, 15, 0x07)) << "the notice keeps the cells' attributes";
  EXPECT_EQ(Cells(session.After(8), 12, 13, 8), "  joyful");
  const TextScreen& ended = session.After(9);
  EXPECT_EQ(Cells(ended, 1, 1, 15), std::string(15, ' '));
  EXPECT_EQ(Cells(ended, 12, 13, 6), "  glad") << "the list as the files hold it";
  EXPECT_EQ(Cells(ended, 13, 13, 8), "» joyful") << "the marker stays on the second line";
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(ReadDatabaseFiles(session.dir), before);
}

TEST(MovingMode, EnterStoresTheOrderShownEvenUnchanged) {
  EditorSession session{kThesaurus};
  session.Run({"happy\rm\x1b[B\x1b[A\x1b", "\rq"});
  const TextScreen& stored = session.After(11);
  EXPECT_EQ(Cells(stored, 1, 1, 21), std::string(21, ' '));
  EXPECT_EQ(Cells(stored, 12, 13, 6), "» glad");
  Database database;
  LookupState lookup;
  OpenFixture(session.dir, database, lookup, Program::Lexicord);
  FindWord(database, lookup, "HAPPY");
  LoadSynonyms(database, lookup);
  EXPECT_EQ(lookup.synonymCount, 5);
  EXPECT_EQ(SlotText(lookup.list[1]), "GLAD");
}

}  // namespace

namespace {

// The typed word as the dialogs take it: fifteen characters fill the field
// and are taken whole; a final "-" is written but reads as deleted, so the
// word below it is shown; lower case becomes upper case.
TEST(AddNewWordDialog, TakesTheFieldAsTyped) {
  struct {
    const char* typed;
    const char* head;
    const char* logLine;
  } cases[] = {
      {"abcdefghijklmno", "ABCDEFGHIJKLMNO:", "ABCDEFGHIJKLMNO (*) [0]\r\n"},
      {"glum-", "GLAD:", "GLUM- (*) [0]\r\n"},
      {"Feel Good", "FEEL GOOD:", "FEEL GOOD (*) [0]\r\n"},
  };
  for (const auto& c : cases) {
    EditorSession session{kThesaurus};
    session.Run(std::string("happy\r\x1b[2~") + c.typed + "\r");
    EXPECT_EQ(Row(session.Shown(), 10).substr(10), c.head) << c.typed;
    std::vector<std::uint8_t> log = ReadDatabaseFiles(session.dir).changeLog;
    EXPECT_EQ(std::string(log.begin(), log.end()), c.logLine) << c.typed;
  }
}

}  // namespace
