// R and C end to end: the real synorama hosting bash (readline, with and
// without bracketed paste) or screen_script, which logs every byte it
// receives; on a pseudo-terminal whose other end is libvterm.
#include <gtest/gtest.h>

#include "database/records.h"
#include "harness/pty_program.h"
#include "synorama_over_script.h"
#include "support/run_program.h"
#include "support/thesaurus_fixture.h"

namespace {

constexpr std::string_view kHotKey = "\x1b[24;5~";  // Ctrl+F12, armed for the default hot key
constexpr std::string_view kFirstResult = "( 1 of  2)";

bool WindowShown(PtyProgram& term) { return ScreenText(term).find("Synorama v3.0") != std::string::npos; }

// synorama hosting bash at a "sh$ " prompt; readline reads `inputrc`.
struct SynoramaOverBash : testing::Test {
  TempDir dir, home;
  PtyProgram term;

  // Readline turns bracketed paste on or off as `inputrc` says.
  void ReplaceInEveryCase();  // the table below, one case after the other
  void Start(std::string_view inputrc) {
    std::string synorama = InstallSynorama(dir);
    WriteFileText(home / ".bashrc", "PS1='sh$ '\n");
    WriteFileText(home / "inputrc", std::string(inputrc));
    ASSERT_TRUE(StartProgram(term, {synorama}, 25, 80,
                             {"HOME=" + home.path, "SHELL=/bin/bash", "INPUTRC=" + (home / "inputrc"), "ENV=",
                              "HISTFILE=/dev/null", "SYNORAMA="}));
    ASSERT_TRUE(WaitForText(term, "sh$")) << ScreenText(term);
    bool paste = inputrc.find(" on") != std::string_view::npos;
    ASSERT_EQ(term.output.find("\x1b[?2004h") != std::string::npos, paste);
  }
  // Types `line` after the prompt on a cleared screen and moves the cursor
  // `left` columns back; the cursor then stands on column `column`.
  void TypeLine(const std::string& line, int left) {
    SendKeys(term, "\x0c");  // Ctrl+L: the prompt alone on row 1
    ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 1) == "sh$" && RowText(term, 2).empty(); }))
        << ScreenText(term);
    std::string keys = line;
    for (int i = 0; i < left; ++i) keys += "\x1b[D";
    SendKeys(term, keys);
    const int column = 5 + static_cast<int>(line.size()) - left;
    ASSERT_TRUE(WaitFor(term, [&] {
      TermSnapshot s = Snapshot(term);
      return RowText(term, 1) == "sh$ " + line && s.cursorRow == 1 && s.cursorColumn == column;
    })) << ScreenText(term);
  }
  // The command line reads `shown` after the keys, then Enter prints `printed`.
  void ExpectLine(const std::string& shown, const std::string& printed) {
    ASSERT_TRUE(WaitFor(term, [&] { return !WindowShown(term) && RowText(term, 1) == "sh$ " + shown; }))
        << ScreenText(term);
    SendKeys(term, "\r");
    ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 2) == printed; })) << ScreenText(term);
  }
};

struct BashCase {
  const char* name;
  std::string line;
  int left;          // Left presses after typing it
  std::string keys;  // in the results window
  std::string shown, printed;
};

const BashCase kBashCases[] = {
    {"cursor behind the word", "echo I am happy", 0, "r", "echo I am glad", "I am glad"},
    {"cursor on its first letter", "echo I am happy", 5, "R", "echo I am glad", "I am glad"},
    {"cursor in its middle", "echo I am happy", 3, "r", "echo I am glad", "I am glad"},
    {"capitals", "echo I am HAPPY", 2, "r", "echo I am GLAD", "I am GLAD"},
    {"a capital first", "echo Happy days", 8, "r", "echo Glad days", "Glad days"},
    {"the marked synonym", "echo so happy now", 6, "\x1b[Br", "echo so joyful now", "so joyful now"},
};

// With readline's bracketed paste on (the synonym goes as one paste) and off.
void SynoramaOverBash::ReplaceInEveryCase() {
  for (const BashCase& c : kBashCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(TypeLine(c.line, c.left));
    SendKeys(term, kHotKey);
    ASSERT_TRUE(WaitForText(term, kFirstResult)) << ScreenText(term);
    SendKeys(term, c.keys);
    ASSERT_NO_FATAL_FAILURE(ExpectLine(c.shown, c.printed));
  }
}

TEST_F(SynoramaOverBash, ReplacesTheWordWithBracketedPaste) {
  ASSERT_NO_FATAL_FAILURE(Start("set enable-bracketed-paste on\n"));
  ReplaceInEveryCase();
}

TEST_F(SynoramaOverBash, ReplacesTheWordWithoutBracketedPaste) {
  ASSERT_NO_FATAL_FAILURE(Start("set enable-bracketed-paste off\n"));
  ReplaceInEveryCase();
}

// Keys typed right behind R, in one burst, come after the replacement.
TEST_F(SynoramaOverBash, KeysAfterRComeAfterTheReplacement) {
  ASSERT_NO_FATAL_FAILURE(Start("set enable-bracketed-paste on\n"));
  ASSERT_NO_FATAL_FAILURE(TypeLine("echo I am happy", 0));
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, kFirstResult)) << ScreenText(term);
  SendKeys(term, "r!\r");
  ASSERT_TRUE(WaitFor(term, [&] { return RowText(term, 2) == "I am glad!"; })) << ScreenText(term);
}

// Opened on no word, the prompt comes up; R then only inserts.
TEST_F(SynoramaOverBash, OpenedOnNoWordRInserts) {
  ASSERT_NO_FATAL_FAILURE(Start("set enable-bracketed-paste on\n"));
  ASSERT_NO_FATAL_FAILURE(TypeLine("echo I am  days", 5));
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, "Enter Word to Search For:")) << ScreenText(term);
  SendKeys(term, "happy\r");
  ASSERT_TRUE(WaitForText(term, kFirstResult)) << ScreenText(term);
  SendKeys(term, "r");
  ASSERT_NO_FATAL_FAILURE(ExpectLine("echo I am glad days", "I am glad days"));
}

// synorama hosting screen_script, whose log shows the exact bytes; the
// cursor stands just behind "happy" (columns 5-9 of row 22).
struct SynoramaOverLogger : testing::Test {
  TempDir dir;
  std::string log = dir / "keys.log";
  PtyProgram term;

  void SetUp() override {
    ASSERT_TRUE(StartSynoramaOverScript(term, dir, log)) << ScreenText(term);
  }
  // Keys for the program itself; they are in its log once it returns, and
  // what it draws for them has passed the relay once all is quiet.
  void Tell(const std::string& keys) {
    std::size_t logged = ReadFileText(log).size();
    SendKeys(term, keys);
    ASSERT_TRUE(WaitFor(term, [&] { return ReadFileText(log).size() >= logged + keys.size(); }));
    ASSERT_TRUE(WaitForQuiet(term));
  }
  // What the program receives from the pop-up and the keys in `keys`,
  // with "." sent after the window is gone as the end.
  std::string Received(const std::string& keys) {
    std::size_t logged = ReadFileText(log).size();
    SendKeys(term, kHotKey);
    if (!WaitForText(term, kFirstResult)) return "no pop-up:\n" + ScreenText(term);
    SendKeys(term, keys);
    if (!WaitFor(term, [&] { return !WindowShown(term); })) return "the window stays:\n" + ScreenText(term);
    SendKeys(term, ".");
    WaitFor(term, [&] {
      std::string text = ReadFileText(log);
      return text.size() > logged && text.back() == '.';
    });
    std::string text = ReadFileText(log).substr(logged);
    return text.substr(0, text.size() - 1);
  }
};

TEST_F(SynoramaOverLogger, TheExactBytesInEachMode) {
  const std::string del5(5, '\x7f'), bs5(5, '\b');
  struct {
    const char* name;
    std::string tell;  // keys for screen_script first
    std::string keys;
    std::string received;
  } cases[] = {
      {"Esc sends nothing", "", "\x1b", ""},
      {"behind the word", "", "r", del5 + "glad"},
      {"on its last letter", "\x0c", "r", "\x1b[C" + del5 + "glad"},
      {"on its first letter, application cursor keys", "\x0c\x0c\x0c\x0c\x01", "r",
       "\x1bOC\x1bOC\x1bOC\x1bOC\x1bOC" + del5 + "glad"},
      {"bracketed paste", "\x02", "\x1b[Br", "\x1bOC\x1bOC\x1bOC\x1bOC\x1bOC" + del5 + "\x1b[200~joyful\x1b[201~"},
      {"after Enter and paging", "", "\r\x1b[6~\x1b[Br",
       "\x1bOC\x1bOC\x1bOC\x1bOC\x1bOC" + del5 + "\x1b[200~joyful\x1b[201~"},
      {"the pseudo-terminal's erase key", "\x05", "r", "\x1bOC\x1bOC\x1bOC\x1bOC\x1bOC" + bs5 + "\x1b[200~glad\x1b[201~"},
      {"keys after R come after it", "", "rX\x1b[Ay", "\x1bOC\x1bOC\x1bOC\x1bOC\x1bOC" + bs5 + "\x1b[200~glad\x1b[201~X\x1b[Ay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.tell.empty()) {
      ASSERT_NO_FATAL_FAILURE(Tell(c.tell));
    }
    EXPECT_EQ(Received(c.keys), c.received);
    if (HasFailure()) return;
  }
}

// C copies the marked synonym, case matched, and the window stays.
TEST_F(SynoramaOverLogger, CopyWritesOsc52AndStays) {
  std::size_t written = term.output.size();
  SendKeys(term, kHotKey);
  ASSERT_TRUE(WaitForText(term, kFirstResult)) << ScreenText(term);
  SendKeys(term, "c\x1b[BC");
  ASSERT_TRUE(WaitForText(term, "( 2 of  2)")) << ScreenText(term);
  const std::string glad = "\x1b]52;c;Z2xhZA==\x1b\\", joyful = "\x1b]52;c;am95ZnVs\x1b\\";
  // The second copy comes after the move that shows "2 of 2".
  ASSERT_TRUE(WaitFor(term, [&] { return term.output.find(joyful, written) != std::string::npos; }));
  std::string output = term.output.substr(written);
  std::size_t first = output.find(glad), second = output.find(joyful);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(output.find("\x1b]52"), first) << "nothing else goes to the clipboard";
  EXPECT_EQ(output.find("\x1b]52", first + 1), second);
  std::size_t logged = ReadFileText(log).size();
  SendKeys(term, "\x1b");
  ASSERT_TRUE(WaitFor(term, [&] { return !WindowShown(term); }));
  SendKeys(term, ".");
  ASSERT_TRUE(WaitFor(term, [&] { return ReadFileText(log).size() > logged; }));
  EXPECT_EQ(ReadFileText(log).substr(logged), ".") << "a copy types nothing";
}

}  // namespace
