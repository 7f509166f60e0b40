// The editor as a user runs it: the built program installed next to a
// small database, on a pseudo-terminal read through libvterm, one key at a
// time. Each scenario checks the screen rows that matter while it runs and
// the database files byte for byte once the editor has ended.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness/pty_program.h"
#include "lexicord/expected_files.h"
#include "support/run_program.h"

namespace {

constexpr std::string_view kThesaurus =
    "happy: glad, joyful, cheerful, merry, content\n"
    "big: large, huge, vast, great, giant, immense, massive, enormous, bulky, ample, hefty, roomy\n"
    "lonely:\n"
    "tree: plant\n";

constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kHome = "\x1b[H", kEnd = "\x1b[F";
constexpr std::string_view kPgUp = "\x1b[5~", kPgDn = "\x1b[6~", kIns = "\x1b[2~", kDel = "\x1b[3~";
constexpr std::string_view kEsc = "\x1b";

// `length` cells of a row from `column` on, as UTF-8.
std::string Cells(const PtyProgram& program, int row, int column, int length) {
  std::string text = ScreenRow(program, row), out;
  int cell = 1;
  for (std::size_t i = 0; i < text.size(); ++cell) {
    std::size_t n = 1;
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    if (cell >= column && cell < column + length) out += text.substr(i, n);
    i += n;
  }
  return out;
}

// The head line, without trailing blanks.
std::string Head(const PtyProgram& program) {
  std::string text = Cells(program, 10, 11, 45);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The synonym line at a row (column 15, 27 cells), without trailing blanks.
std::string Line(const PtyProgram& program, int row) {
  std::string text = Cells(program, row, 15, 27);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Counter(const PtyProgram& program) { return Cells(program, 23, 15, 14); }

// The row of the marker in column 13, 0 when there is none.
int MarkerRow(const PtyProgram& program) {
  for (int row = 12; row <= 21; ++row)
    if (Cells(program, row, 13, 1) == "»") return row;
  return 0;
}

// The database, its colours and the editor are made once for the suite
// and copied for each test, which may change them.
struct EditorOnPty : testing::Test {
  static inline TempDir* made = nullptr;
  static inline int configStatus = -1;
  TempDir dir;
  PtyProgram program;
  DatabaseFiles before;

  static void SetUpTestSuite() {
    made = new TempDir;
    BuildFixture(*made, kThesaurus);
    configStatus = RunProgram(ProgramPath("synodb"), {"config", "--title", "14,1", "--window", "15,1", "--keyhelp",
                                                      "0,3", "--status", "15,4", *made / "SYNORAMA.CFG"})
                       .status;
    InstallProgram("lexicord", made->path);
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(configStatus, 0);
    for (const char* name : {"SYNORAMA.DAT", "SYNORAMA.NDX", "SYNORAMA.SRT", "SYNORAMA.CFG"})
      WriteFileBytes(dir / name, ReadFileBytes(*made / name));
    // The editor looks for its files beside itself: a link will do, where one can be made.
    if (::link((*made / "lexicord").c_str(), (dir / "lexicord").c_str()) != 0) InstallProgram("lexicord", dir.path);
    before = ReadDatabaseFiles(dir);
  }

  // Starts the editor as a shell would, after the shell wrote a line of
  // its own, and waits for the Find prompt.
  void Start(int rows = 25, int columns = 80) {
    std::string command = "printf 'user screen\\n'; exec '" + dir.path + "lexicord'";
    ASSERT_TRUE(StartProgram(program, {"/bin/sh", "-c", command}, rows, columns));
    ASSERT_TRUE(WaitForQuiet(program));
  }

  // Starts the editor and finds `word`, typed in one go: the tests that
  // start here are about what comes after.
  void StartOn(std::string_view word, int rows = 25, int columns = 80) {
    Start(rows, columns);
    SendKeys(program, std::string(word) + "\r");
    ASSERT_TRUE(WaitForQuiet(program)) << ScreenDump(*program.terminal);
  }

  // Types each key on its own and waits until the editor has drawn it.
  void Type(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
      SendKeys(program, key);
      ASSERT_TRUE(WaitForQuiet(program)) << ScreenDump(*program.terminal);
    }
  }

  // Ends the editor with `key` and checks the way out: status 0, the
  // user's screen back with its line, the terminal no longer raw.
  void Quit(std::string_view key = "q") {
    SendKeys(program, key);
    ASSERT_TRUE(WaitForExit(program));
    EXPECT_TRUE(WIFEXITED(program.exitStatus) && WEXITSTATUS(program.exitStatus) == 0) << program.exitStatus;
    EXPECT_FALSE(program.terminal->alternateScreen);
    EXPECT_EQ(ScreenRow(program, 1).substr(0, 11), "user screen") << ScreenDump(*program.terminal);
  }
};

TEST_F(EditorOnPty, FindFoundNotFoundAndEscTakingTheWord) {
  Start();
  EXPECT_TRUE(program.terminal->alternateScreen);
  EXPECT_EQ(Cells(program, 5, 56, 18), "   Lexicord V5.0  ");
  EXPECT_EQ(ScreenAttribute(*program.terminal, 5, 57), 0x1E);
  EXPECT_EQ(Cells(program, 12, 20, 25), "Enter Word to Search For:");
  EXPECT_EQ(Cells(program, 14, 38, 15), "_______________");
  EXPECT_EQ(Cells(program, 12, 56, 19), std::string(19, ' ')) << "no key help before a word is shown";
  Type({"h", "a", "p", "p", "y"});
  EXPECT_EQ(Cells(program, 14, 38, 15), "happy__________");
  EXPECT_EQ(Cursor(program).row, 14);
  EXPECT_EQ(Cursor(program).column, 43);
  Type({"\r"});
  EXPECT_EQ(Head(program), "HAPPY:");
  EXPECT_EQ(ScreenAttribute(*program.terminal, 10, 11), 0x4F);
  EXPECT_EQ(Cells(program, 12, 13, 7), "» glad ");
  EXPECT_EQ(Counter(program), "(  1 of  5 )  ");
  EXPECT_EQ(Cells(program, 12, 56, 21), "↑  ↓ Synonym Up/Dn   ");
  EXPECT_EQ(Cells(program, 21, 56, 9), "ESC  Quit");
  EXPECT_FALSE(Cursor(program).visible);

  Type({"f", "g", "l", "a", "d", "n", "e", "s", "s", "\r"});
  EXPECT_EQ(Head(program), "GLAD:") << "not found: the greatest word below it";
  Type({"F", "t", "r", "e", "e", kEsc});
  EXPECT_EQ(Head(program), "TREE:") << "Esc takes the typed word";
  EXPECT_EQ(Line(program, 12), "plant");
  Quit("Q");
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
}

TEST_F(EditorOnPty, EmptyFindAtStartEndsAndGivesTheScreenBack) {
  Start();
  Quit(kEsc);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(ScreenRow(program, row), std::string(80, ' ')) << row;
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
  EXPECT_TRUE(ReadFileBytes(dir / "SYNORAMA.MOD").empty()) << "nothing was logged";
}

TEST_F(EditorOnPty, BrowsingWithEveryKindOfKey) {
  StartOn("happy");
  Type({kUp});
  EXPECT_EQ(MarkerRow(program), 16) << "five synonyms: Up from the first wraps to the last";
  EXPECT_EQ(Counter(program), "(  5 of  5 )  ");
  Type({kDown});
  EXPECT_EQ(MarkerRow(program), 12) << "and Down from the last to the first";
  Type({"\x1bOr"});  // keypad 2 (application keypad)
  EXPECT_EQ(MarkerRow(program), 13);
  Type({"8"});       // main-keyboard 8
  EXPECT_EQ(MarkerRow(program), 12);
  Type({"1"});
  EXPECT_EQ(Counter(program), "(  5 of  5 )  ");
  Type({"7"});
  EXPECT_EQ(Counter(program), "(  1 of  5 )  ");
  Type({kPgDn});
  EXPECT_EQ(Head(program), "HEFTY:");
  EXPECT_EQ(Counter(program), "(  1 of  0 )  ");
  Type({kPgUp});
  EXPECT_EQ(Head(program), "HAPPY:");
  Type({"9"});
  EXPECT_EQ(Head(program), "GREAT:");
  Type({"b"});
  EXPECT_EQ(Head(program), "HAPPY:") << "back to where the last page started";
  Type({"3", "B"});
  EXPECT_EQ(Head(program), "HAPPY:");
  Type({"n", "n", "\r"});
  EXPECT_EQ(Head(program), "CHEERFUL:") << "Enter looks the marked synonym up";
  Type({"b"});
  EXPECT_EQ(Head(program), "HAPPY:");

  Type({"f", "b", "i", "g", "\r", kUp});
  EXPECT_EQ(MarkerRow(program), 12) << "twelve synonyms: Up on the first stays";
  Type({kEnd});
  EXPECT_EQ(MarkerRow(program), 19);
  EXPECT_EQ(Counter(program), "( 12 of 12 )  ");
  Type({kDown});
  EXPECT_EQ(Counter(program), "( 12 of 12 )  ") << "and Down on the last stays";
  Type({kHome, "2", "2", "2", "2", "2", "2", "2", "2", "2"});
  EXPECT_EQ(Counter(program), "( 10 of 12 )  ");
  EXPECT_EQ(MarkerRow(program), 17) << "the tenth of twelve is on the sixth line";
  EXPECT_EQ(Line(program, 12), "giant");
  EXPECT_EQ(Line(program, 19), "roomy");
  Quit(kEsc);
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
}

// Keys that arrive in one read (a held key's repeats, a paste, ssh
// batching) are each acted on, in order: none is thrown away.
TEST_F(EditorOnPty, KeysArrivingTogetherAreAllActedOn) {
  struct Case {
    std::string burst;
    std::string counter;
  } cases[] = {
      {[] { std::string downs; for (int i = 0; i < 10; ++i) downs += kDown; return downs; }(), "( 11 of 12 )  "},
      {"nnnn" + std::string(kUp) + std::string(kUp), "(  3 of 12 )  "},
      {std::string(kEnd) + std::string(kHome) + "2", "(  2 of 12 )  "},
  };
  StartOn("big");
  for (const Case& c : cases) {
    Type({kHome});
    SendKeys(program, c.burst);
    ASSERT_TRUE(WaitForQuiet(program));
    EXPECT_EQ(Counter(program), c.counter) << testing::PrintToString(c.burst);
  }
  EXPECT_EQ(Head(program), "BIG:");
  Quit(kEsc);
}

TEST_F(EditorOnPty, AddASynonymExistingNewAndListed) {
  ExpectedFiles expected(dir);
  const WordNumber happy = expected.Number("HAPPY"), lonely = expected.Number("LONELY");
  std::vector<WordNumber> happyLinks = expected.Links(happy);

  StartOn("happy");
  Type({"a"});
  EXPECT_EQ(Cells(program, 12, 20, 21), "Enter Synonym to Add:");
  Type({"l", "o", "n", "e", "l", "y", "\r"});
  EXPECT_EQ(Head(program), "HAPPY:");
  EXPECT_EQ(Counter(program), "(  6 of  6 )  ") << "the new synonym is marked";
  EXPECT_EQ(MarkerRow(program), 17);
  EXPECT_EQ(Line(program, 17), "lonely");
  expected.Log("HAPPY (A) LONELY [15]");
  happyLinks.push_back(lonely);
  expected.SetIndex(happy, expected.Append("HAPPY", happyLinks), 5, 17);
  expected.SetIndex(lonely, expected.Append("LONELY", {happy}), 6, 8);

  Type({"A", "s", "m", "i", "l", "e", "\r"});
  EXPECT_EQ(Counter(program), "(  7 of  7 )  ");
  EXPECT_EQ(Line(program, 18), "smile");
  const WordNumber smile = expected.SortCount() + 1;
  expected.Log("HAPPY (A) SMILE [17]");
  expected.SetIndex(smile, expected.Append("SMILE", {happy}), 5, 7);
  expected.InsertSortRecord(expected.PositionOf(expected.Number("ROOMY")), smile);
  happyLinks.push_back(smile);
  expected.SetIndex(happy, expected.Append("HAPPY", happyLinks), 5, 19);

  Type({"a", "g", "l", "a", "d", "\r"});
  EXPECT_EQ(Counter(program), "(  7 of  7 )  ") << "a listed synonym is not added again";
  EXPECT_EQ(Line(program, 12), "glad");
  Quit();
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files);
}

TEST_F(EditorOnPty, AddANewWord) {
  ExpectedFiles expected(dir);
  StartOn("happy");
  Type({kIns});
  EXPECT_EQ(Cells(program, 12, 20, 28), "Enter New Word for Database:");
  Type({"s", "m", "i", "l", "e", "\r"});
  EXPECT_EQ(Head(program), "SMILE:");
  EXPECT_EQ(Counter(program), "(  1 of  0 )  ");
  const WordNumber smile = expected.SortCount() + 1;
  expected.Log("SMILE (*) [0]");
  expected.SetIndex(smile, expected.Append("SMILE", {}), 5, 5);
  expected.InsertSortRecord(expected.PositionOf(expected.Number("ROOMY")), smile);

  Type({kIns, "g", "l", "a", "d", "\r"});
  EXPECT_EQ(Head(program), "GLAD:") << "a word already there is shown";
  expected.Log("GLAD (*) [0]");
  Type({"f", "h", "a", "p", "p", "y", "\r", kIns, "J", "o", "y", "f", "u", "l", "\r"});
  EXPECT_EQ(Head(program), "HAPPY:") << "a listed synonym cancels the new word";
  Quit();
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files);
}

TEST_F(EditorOnPty, DeleteSynonymsDownToTheLastAndTheOnly) {
  ExpectedFiles expected(dir);
  const WordNumber happy = expected.Number("HAPPY"), tree = expected.Number("TREE");
  const WordNumber glad = expected.Number("GLAD"), joyful = expected.Number("JOYFUL");
  const WordNumber cheerful = expected.Number("CHEERFUL"), merry = expected.Number("MERRY");
  StartOn("happy");
  Type({kEnd, "d"});
  EXPECT_EQ(Counter(program), "(  4 of  4 )  ") << "deleting the last marks the new last";
  EXPECT_EQ(Line(program, 16), "") << "content is gone";
  expected.Log("HAPPY (D) CONTENT");
  expected.RewriteInPlace(happy, {glad, joyful, cheerful, merry, 0}, 4);
  Type({kHome, "D"});
  EXPECT_EQ(Line(program, 12), "joyful");
  EXPECT_EQ(Counter(program), "(  1 of  3 )  ");
  expected.Log("HAPPY (D) GLAD");
  expected.RewriteInPlace(happy, {joyful, cheerful, merry, 0}, 3);

  Type({"f", "t", "r", "e", "e", "\r", "d"});
  EXPECT_EQ(Counter(program), "(  1 of  0 )  ") << "the only synonym";
  EXPECT_EQ(Line(program, 12), "");
  expected.Log("TREE (D) PLANT");
  expected.RewriteInPlace(tree, {0}, 0);
  Type({"d"});  // an empty list: nothing happens
  Quit();
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files);
}

TEST_F(EditorOnPty, DeleteEntryAnsweredNoThenYes) {
  ExpectedFiles expected(dir);
  StartOn("tree");
  Type({kDel});
  EXPECT_EQ(Cells(program, 12, 20, 17), "Delete TREE?  Y/N");
  EXPECT_EQ(ScreenAttribute(*program.terminal, 12, 20), 0x4F);
  EXPECT_EQ(ScreenAttribute(*program.terminal, 6, 11), 0x30) << "the question clears the area in KeyHelpColors";
  Type({"n"});
  EXPECT_EQ(Head(program), "TREE:");
  EXPECT_EQ(Cells(program, 12, 56, 21), "↑  ↓ Synonym Up/Dn   ");
  Type({kDel, kEsc});
  EXPECT_EQ(Head(program), "TREE:");
  Type({kDel, "y"});
  // The next word in paging order: from the last word paging wraps to the
  // first (the last is reached only by a search).
  EXPECT_EQ(Head(program), "AMPLE:") << "the next word is shown";
  EXPECT_EQ(Cells(program, 5, 56, 18), "   Lexicord V5.0  ");
  expected.Log("TREE (!) [0]");
  expected.MarkDeleted(expected.Number("TREE"));
  Type({"f", "t", "r", "e", "e", "\r"});
  EXPECT_EQ(Head(program), "ROOMY:") << "a deleted word is never shown";

  // A word below every word ends on a reserved record: Del asks nothing there.
  Type({"f", " ", "a", "\r", kDel});
  EXPECT_EQ(Head(program), ":");
  EXPECT_EQ(Cells(program, 12, 20, 7), "       ");
  Type({"y"});
  EXPECT_EQ(Head(program), ":");
  Quit();
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files);
}

TEST_F(EditorOnPty, MovingSynonyms) {
  ExpectedFiles expected(dir);
  const WordNumber happy = expected.Number("HAPPY");
  std::vector<WordNumber> links = expected.Links(happy);  // glad, joyful, cheerful, merry, content
  StartOn("happy");
  Type({"m"});
  EXPECT_EQ(Cells(program, 1, 1, 16), "MOVING SYNONYMS ");
  Type({kUp});
  EXPECT_EQ(Line(program, 12), "glad") << "Up on the first changes nothing";
  Type({kDown});
  EXPECT_EQ(Line(program, 12), "joyful");
  EXPECT_EQ(Line(program, 13), "glad");
  EXPECT_EQ(MarkerRow(program), 13) << "the marker travels with the synonym";
  Type({kEsc, "2"});
  EXPECT_EQ(Line(program, 14), "glad") << "Esc does not leave the moving mode";
  EXPECT_EQ(Cells(program, 1, 1, 16), "MOVING SYNONYMS ");
  Type({"\r"});
  EXPECT_EQ(Cells(program, 1, 1, 21), std::string(21, ' '));
  EXPECT_EQ(Head(program), "HAPPY:");
  expected.RewriteInPlace(happy, {links[1], links[2], links[0], links[3], links[4]}, 5);
  Quit(kEsc);
  EXPECT_EQ(ReadDatabaseFiles(dir), expected.files) << "the order is stored and not logged";
}

TEST_F(EditorOnPty, ASecondEditorIsRefused) {
  StartOn("happy");
  PtyProgram second;
  ASSERT_TRUE(StartProgram(second, {dir.path + "lexicord"}));
  ASSERT_TRUE(WaitForExit(second));
  EXPECT_TRUE(WIFEXITED(second.exitStatus) && WEXITSTATUS(second.exitStatus) == 1);
  EXPECT_EQ(ScreenRow(second, 1).rfind("lexicord: another lexicord is editing this database ", 0), 0u)
      << ScreenDump(*second.terminal);
  EXPECT_EQ(ScreenRow(second, 2), std::string(80, ' '));
  EXPECT_FALSE(second.terminal->alternateScreen);
  EXPECT_EQ(Head(program), "HAPPY:");
  Quit();
  // Once the first has ended, an editor may start again.
  PtyProgram third;
  ASSERT_TRUE(StartProgram(third, {dir.path + "lexicord"}));
  ASSERT_TRUE(WaitForQuiet(third));
  EXPECT_EQ(Cells(third, 12, 20, 25), "Enter Word to Search For:");
  StopProgram(third);
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
}

TEST_F(EditorOnPty, ASmallTerminalIsRefused) {
  for (auto [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}}) {
    PtyProgram small;
    ASSERT_TRUE(StartProgram(small, {dir.path + "lexicord"}, rows, columns));
    ASSERT_TRUE(WaitForExit(small));
    EXPECT_TRUE(WIFEXITED(small.exitStatus) && WEXITSTATUS(small.exitStatus) == 1) << rows << "x" << columns;
    EXPECT_EQ(ScreenRow(small, 1).rfind("lexicord: the editor needs a terminal of at least 80 x 25 ", 0), 0u)
        << ScreenDump(*small.terminal);
    EXPECT_FALSE(small.terminal->alternateScreen);
  }
  // A larger one shows the editor at its top left.
  StartOn("happy", 40, 120);
  EXPECT_EQ(Head(program), "HAPPY:");
  EXPECT_EQ(Cells(program, 12, 81, 40), std::string(40, ' '));
  Quit();
}

// Started with no controlling terminal (a new session, input from
// /dev/null): the editor says so on standard error and ends.
TEST_F(EditorOnPty, NoTerminalIsRefused) {
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  std::string path = dir.path + "lexicord";
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(err[1], 2);
    ::execl(path.c_str(), path.c_str(), "/nc", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(said, "lexicord: the editor needs a terminal (none could be opened)\n");
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
}

// Killed while it shows a word: the editor dies of the signal and the user
// finds the terminal as it was, the shell's screen, mode and cursor back.
class EditorKilled : public EditorOnPty, public testing::WithParamInterface<int> {};

TEST_P(EditorKilled, GivesTheTerminalBack) {
  StartOn("happy");
  ASSERT_EQ(Head(program), "HAPPY:");
  EXPECT_FALSE(Cursor(program).visible);
  ::kill(program.pid, GetParam());
  ASSERT_TRUE(WaitForExit(program));
  EXPECT_TRUE(WIFSIGNALED(program.exitStatus) && WTERMSIG(program.exitStatus) == GetParam()) << program.exitStatus;
  EXPECT_FALSE(program.terminal->alternateScreen);
  EXPECT_EQ(ScreenRow(program, 1).substr(0, 11), "user screen") << ScreenDump(*program.terminal);
  EXPECT_TRUE(Cursor(program).visible);
  EXPECT_FALSE(SynchronizedUpdateOpen(program));
  EXPECT_TRUE(ModeAsAtStart(program));
  EXPECT_EQ(ReadDatabaseFiles(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, EditorKilled,
                         testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXCPU, SIGPWR, SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
