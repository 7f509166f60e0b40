// One run with tmux as the terminal: an emulator the project did not write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

#include <cstdlib>
#include <functional>

#include "common/running_program.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/thesaurus_fixture.h"

namespace {

const char* kTmux = "/usr/bin/tmux";

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The tmux server keeps any pipe it was started with, so commands run
// through the shell with their output in a file.
struct Tmux {
  std::string socket;
  std::string output;
  int Run(const std::vector<std::string>& arguments) {
    std::string command = std::string(kTmux) + " -S " + Quoted(socket) + " -f /dev/null";
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    return std::system((command + " >" + Quoted(output) + " 2>&1 </dev/null").c_str());
  }
  // The pane's rows with their colours, one row at a time: in one capture
  // tmux writes each row's colours as changes from the row before. It
  // leaves out trailing erased cells whatever their colour, but not always
  // the colour change before them: row ends are trimmed of both.
  std::string Capture() {
    std::string rows;
    for (int row = 0; row < 25; ++row) {
      Run({"capture-pane", "-p", "-e", "-t", "relay", "-S", std::to_string(row), "-E", std::to_string(row)});
      std::vector<std::uint8_t> bytes = ReadFileBytes(output);
      std::string line(bytes.begin(), bytes.end());
      for (;;) {
        std::size_t escape = line.rfind('\x1b');
        if (!line.empty() && (line.back() == ' ' || line.back() == '\n'))
          line.pop_back();
        else if (escape != std::string::npos && line.back() == 'm' &&
                 line.find_first_not_of("[0123456789;", escape + 1) == line.size() - 1)
          line.erase(escape);
        else
          break;
      }
      rows += line + "\n";
    }
    return rows;
  }
  // Polls the pane until `done` holds; false after a generous limit.
  bool WaitFor(const std::function<bool(const std::string&)>& done) {
    for (int i = 0; i < 1500; ++i) {
      if (done(Capture())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A value of the pane, such as "#{cursor_flag}".
  std::string Display(const std::string& format) {
    Run({"display-message", "-p", "-t", "relay", format});
    std::vector<std::uint8_t> bytes = ReadFileBytes(output);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // relay_demo with /bin/sh inside, in a new session (80 x 25 unless said),
  // at its prompt on a cleared screen (the banner's frame is gone).
  bool Start(int columns = 80) {
    std::string command =
        "env SHELL=/bin/sh 'PS1=sh$ ' ENV= XDG_DATA_HOME=/nonexistent " + ProgramDirectory() + "relay_demo";
    if (Run({"new-session", "-d", "-s", "relay", "-x", std::to_string(columns), "-y", "25", command}) != 0 ||
        !WaitFor([](const std::string& s) { return s.find("sh$") != std::string::npos; }))
      return false;
    Run({"send-keys", "-t", "relay", "clear", "Enter"});
    return WaitFor(
        [](const std::string& s) { return s.starts_with("sh$\n") && s.find_first_not_of('\n', 4) == s.npos; });
  }
  // The hot key, then the window of pop-up `number`.
  bool PopUp(int number) {
    Run({"send-keys", "-t", "relay", "C-F12"});
    std::string popup = "POPUP " + std::to_string(number);
    return WaitFor([&](const std::string& s) { return s.find(popup) != std::string::npos; });
  }
  ~Tmux() { Run({"kill-server"}); }
};

// Polls `done` alone, without capturing the pane.
bool Until(const std::function<bool()>& done) {
  for (int i = 0; i < 1500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string LogText(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(RelayInTmux, PopsUpAndGivesTheScreenBack) {
  if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  Tmux tmux{dir / "tmux.socket", dir / "tmux.out"};
  std::string bin = ProgramDirectory();
  ASSERT_TRUE(tmux.Start()) << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", bin + "screen_script " + (dir / "keys.log"), "Enter"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("READY") != std::string::npos; }));
  std::string before = tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", "C-F12"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("WORD: HAPPY") != std::string::npos; }))
      << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", "Escape"});
  EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return s == before; })) << tmux.Capture();
}

}  // namespace

namespace {

// In tmux too: keys sent after the closing key reach the program, the hot
// key does nothing in the window, and the cursor comes back shown even
// over a program that hid it (Ctrl+W makes screen_script hide it).
TEST(RelayInTmux, KeysAfterThePopDownTheHotKeyInsideAndTheCursor) {
  if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> before;  // keys for the program before the pop-up
    std::vector<std::string> keys;    // then, in one send-keys, while popped up
    std::string log;                  // what the program has received by the end
  } cases[] = {
      {"q X", {}, {"q", "X"}, "X"},
      {"the hot key inside, then q X", {}, {"C-F12", "q", "X"}, "XX"},
      {"over a hidden cursor", {"C-w"}, {"Escape"}, "XX\x17"},
  };
  TempDir dir;
  Tmux tmux{dir / "tmux.socket", dir / "tmux.out"};
  std::string bin = ProgramDirectory();
  std::string log = dir / "keys.log";
  ASSERT_TRUE(tmux.Start()) << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", bin + "screen_script " + log, "Enter"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("READY") != std::string::npos; }));
  int popups = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.before.empty()) {
      std::vector<std::string> send = {"send-keys", "-t", "relay"};
      send.insert(send.end(), c.before.begin(), c.before.end());
      tmux.Run(send);
      ASSERT_TRUE(Until([&] { return tmux.Display("#{cursor_flag}") == "0"; }));
    }
    std::string before = tmux.Capture();
    ASSERT_TRUE(tmux.PopUp(++popups)) << tmux.Capture();
    std::vector<std::string> send = {"send-keys", "-t", "relay"};
    send.insert(send.end(), c.keys.begin(), c.keys.end());
    tmux.Run(send);
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return s == before; })) << tmux.Capture();
    EXPECT_TRUE(Until([&] { return LogText(log) == c.log; })) << LogText(log);
    EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  }
}

}  // namespace

namespace {

// What the pop-up gives back over screens tmux draws in its own way: each
// row's program draws, waits for Enter with echo off, and the pane must
// come back exactly as tmux drew it, then the program goes on.
TEST(RelayInTmux, GivesBackWhatTmuxDrew) {
  if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::string draw;  // printf's format, drawn from the top left
    std::string after; // printed once Enter is pressed
    std::string shows; // text the pane then shows
  } cases[] = {
      // tmux draws the family as one glyph where the copy has three.
      {"joined emoji", "\\n\\n\\n\\n\\n\\n\\n\\nab \\360\\237\\221\\250\\342\\200\\215\\360\\237\\221\\251\\342\\200\\215"
                       "\\360\\237\\221\\247 cd e\\314\\201f \\342\\235\\244\\357\\270\\217 gh happy",
       "", "happy"},
      {"attributes", "\\n\\n\\n\\n\\n\\n\\n\\n\\033[2mfaint\\033[0m \\033[53mover\\033[0m \\033[4:3;58;5;196mcurly\\033[0m "
                     "\\033[38;2;1;200;3;3mrgb italic\\033[0m happy",
       "", "happy"},
      {"pending wrap", "happy happy happy happy happy happy happy happy happy happy happy happy happy xx",
       "Y", "xx\nY"},
  };
  TempDir dir;
  Tmux tmux{dir / "tmux.socket", dir / "tmux.out"};
  ASSERT_TRUE(tmux.Start()) << tmux.Capture();
  int popups = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = "stty -echo; printf '\\033[H\\033[2J" + c.draw + "'; read v; printf '" + c.after +
                       "'; stty echo; printf '\\nDONE\\n'";
    tmux.Run({"send-keys", "-t", "relay", line, "Enter"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
      return s.find("happy") != std::string::npos && s.find("DONE") == std::string::npos && s.find("stty") == std::string::npos;
    })) << tmux.Capture();
    std::string before = tmux.Capture();
    ASSERT_TRUE(tmux.PopUp(++popups)) << tmux.Capture();
    tmux.Run({"send-keys", "-t", "relay", "Escape"});
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return s == before; })) << tmux.Capture() << "\nwas\n" << before;
    tmux.Run({"send-keys", "-t", "relay", "Enter"});
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) {
      return s.find("DONE") != std::string::npos && s.find(c.shows) != std::string::npos;
    })) << tmux.Capture();
    tmux.Run({"send-keys", "-t", "relay", "clear", "Enter"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("DONE") == std::string::npos; }));
  }
}

}  // namespace

namespace {

// The pane's rows as plain text, trailing blanks dropped.
std::vector<std::string> PlainRows(Tmux& tmux) {
  tmux.Run({"capture-pane", "-p", "-t", "relay"});
  std::vector<std::uint8_t> bytes = ReadFileBytes(tmux.output);
  std::vector<std::string> rows(1);
  for (std::uint8_t byte : bytes) {
    if (byte == '\n') rows.emplace_back();
    else rows.back() += static_cast<char>(byte);
  }
  for (std::string& row : rows)
    while (!row.empty() && row.back() == ' ') row.pop_back();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// tmux rewraps rows when the pane narrows. After such a resize the pop-up
// must not paint rows back as they were before it, and the cursor must come
// back where tmux has it, so typing lands after the prompt. A resize while
// the window is up ends the pop-up and leaves no piece of it.
TEST(RelayInTmux, ResizesThatRewrap) {
  if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    int columns, rows;   // the pane's new size
    bool whilePoppedUp;  // resized with the window up, else before the hot key
  } cases[] = {
      {"narrower, then the pop-up", 80, 25, false},
      {"narrower and lower with the window up", 76, 20, true},
      {"narrower with the window up, no row cut", 92, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Tmux tmux{dir / "tmux.socket", dir / "tmux.out"};
    ASSERT_TRUE(tmux.Start(100)) << tmux.Capture();
    tmux.Run({"send-keys", "-t", "relay", "for i in 1 2 3 4 5 6 7 8; do printf 'happy%085d\\n' $i; done", "Enter"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("00008\nsh$") != std::string::npos; }))
        << tmux.Capture();
    if (!c.whilePoppedUp) {
      tmux.Run({"resize-window", "-t", "relay", "-x", std::to_string(c.columns), "-y", std::to_string(c.rows)});
      ASSERT_TRUE(Until([&] { return tmux.Display("#{pane_width}") == std::to_string(c.columns); }));
    }
    std::vector<std::string> before = PlainRows(tmux);
    std::string cursorBefore = tmux.Display("#{cursor_x},#{cursor_y}");
    ASSERT_TRUE(tmux.PopUp(1)) << tmux.Capture();
    if (c.whilePoppedUp) {
      tmux.Run({"resize-window", "-t", "relay", "-x", std::to_string(c.columns), "-y", std::to_string(c.rows)});
      // The window goes by itself.
      EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("POPUP") == std::string::npos; }))
          << tmux.Capture();
    } else {
      tmux.Run({"send-keys", "-t", "relay", "Escape"});
      EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("POPUP") == std::string::npos; }))
          << tmux.Capture();
    }
    std::string screen = tmux.Capture();
    for (const char* piece : {"\u2502", "\u2500", "\u250c", "\u2518", "WORD"})
      EXPECT_EQ(screen.find(piece), std::string::npos) << piece << "\n" << screen;
    if (!c.whilePoppedUp) {
      // Where tmux had it; under the window only what tmux showed, or blanks
      // where the screen could not be known.
      EXPECT_EQ(tmux.Display("#{cursor_x},#{cursor_y}"), cursorBefore);
      std::vector<std::string> after = PlainRows(tmux);
      ASSERT_EQ(after.size(), before.size()) << screen;
      for (std::size_t row = 0; row < after.size(); ++row) {
        for (std::size_t column = 0; column < std::max(after[row].size(), before[row].size()); ++column) {
          char now = column < after[row].size() ? after[row][column] : ' ';
          char was = column < before[row].size() ? before[row][column] : ' ';
          EXPECT_TRUE(now == was || now == ' ') << "row " << row << " column " << column << "\n" << screen;
        }
      }
    }
    // Typing lands on the prompt's row, as tmux has it.
    std::string row = tmux.Display("#{cursor_y}");
    tmux.Run({"send-keys", "-t", "relay", "echo o''k", "Enter"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("\nok\n") != std::string::npos; }))
        << tmux.Capture();
    tmux.Run({"capture-pane", "-p", "-t", "relay", "-S", row, "-E", std::to_string(std::stoi(row) + 1)});
    std::vector<std::uint8_t> bytes = ReadFileBytes(tmux.output);
    std::string lines(bytes.begin(), bytes.end());
    EXPECT_TRUE(lines.starts_with("sh$ echo o''k\nok")) << lines << "\n" << tmux.Capture();
  }
}

}  // namespace

namespace {

// The real synorama over bash in tmux: R puts the synonym in the word's
// place on the command line, and C puts it on tmux's clipboard (a paste
// buffer, with set-clipboard on), its case following the word's.
TEST(SynoramaInTmux, ReplaceAndCopyTheWordAtTheCursor) {
  if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir, home;
  BuildFixture(dir, "happy: glad, joyful\nglad: happy\n");
  WriteConfig(dir, ConfigRecord{});
  std::string synorama = InstallProgram("synorama", dir.path);
  WriteFileText(home / ".bashrc", "PS1='sh$ '\n");
  Tmux tmux{dir / "tmux.socket", dir / "tmux.out"};
  std::string command = "env HOME=" + Quoted(home.path) + " SHELL=/bin/bash INPUTRC=/dev/null HISTFILE=/dev/null SYNORAMA= " +
                        Quoted(synorama);
  ASSERT_EQ(tmux.Run({"new-session", "-d", "-s", "relay", "-x", "80", "-y", "25", command}), 0);
  ASSERT_EQ(tmux.Run({"set-option", "-g", "set-clipboard", "on"}), 0);
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("sh$") != std::string::npos; })) << tmux.Capture();
  auto buffer = [&] {
    tmux.Run({"show-buffer"});
    return LogText(tmux.output);
  };
  auto popUp = [&] {
    tmux.Run({"send-keys", "-t", "relay", "C-F12"});
    return tmux.WaitFor([](const std::string& s) { return s.find("( 1 of  2)") != std::string::npos; });
  };
  auto windowGone = [](const std::string& s) { return s.find("Synorama v3.0") == std::string::npos; };
  // readline shows a pasted text in reverse until the next key
  auto withoutColours = [](std::string s) {
    for (std::size_t at; (at = s.find("\x1b[")) != std::string::npos;) s.erase(at, s.find('m', at) + 1 - at);
    return s;
  };

  tmux.Run({"send-keys", "-t", "relay", "clear; echo I am Happy", "Left", "Left"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("sh$ clear; echo I am Happy") != std::string::npos; }));
  ASSERT_TRUE(popUp()) << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", "c"});
  EXPECT_TRUE(Until([&] { return buffer() == "Glad"; })) << buffer();
  tmux.Run({"send-keys", "-t", "relay", "Down", "C"});
  EXPECT_TRUE(Until([&] { return buffer() == "Joyful"; })) << buffer();
  tmux.Run({"send-keys", "-t", "relay", "Escape"});
  ASSERT_TRUE(tmux.WaitFor(windowGone)) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("sh$ clear; echo I am Happy\n") != std::string::npos; }))
      << "C and Esc type nothing\n" << tmux.Capture();

  ASSERT_TRUE(popUp()) << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", "r"});
  ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) {
    return windowGone(s) && withoutColours(s).find("sh$ clear; echo I am Glad\n") != std::string::npos;
  })) << tmux.Capture();
  tmux.Run({"send-keys", "-t", "relay", "Enter"});
  EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return withoutColours(s).starts_with("I am Glad\nsh$"); }))
      << tmux.Capture();
}

}  // namespace
