// An editor run on the in-memory grid: a small database built from a text
// fixture, a configuration with four distinct colours, scripted keys, and
// every frame the editor showed, one per key it waited for.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lexicord/editor.h"
#include "screen/scripted_console.h"
#include "support/thesaurus_fixture.h"

// The attributes the test configuration gives.
inline constexpr int kTitleAttribute = 0x1E;    // yellow on blue
inline constexpr int kWindowAttribute = 0x1F;   // white on blue
inline constexpr int kKeyHelpAttribute = 0x30;  // black on cyan
inline constexpr int kStatusAttribute = 0x4F;   // white on red

struct EditorSession {
  TempDir dir;
  Lexicord program;
  TextScreen screen;
  ScriptedConsole script;
  int status = -1;
  // Runs after the start-up has opened the files, before the editor starts.
  std::function<void(Lexicord&)> beforeRun;

  // The database from thesaurus text and the test colours.
  explicit EditorSession(std::string_view thesaurus);
  // Types `keys` (terminal bytes) and runs the editor to its end; the
  // script's end reads as Esc, as a closed terminal does.
  void Run(std::string_view keys, std::string_view commandTail = "");
  // The same with keys typed in separate pieces: {"\x1b", "\r"} is Esc, then
  // Enter, where "\x1b\r" would be Alt+Enter.
  void Run(std::initializer_list<std::string_view> pieces, std::string_view commandTail = "");
  // The screen shown while the editor waited for key number `keysRead` + 1,
  // that is, after `keysRead` keys.
  const TextScreen& After(std::size_t keysRead) const;
  // The screen shown after every key of the script.
  const TextScreen& Shown() const;
  std::size_t keyCount = 0;
};

// Row text with trailing blanks removed.
std::string Row(const TextScreen& screen, int row);
// The characters of `length` cells from (row, column), UTF-8.
std::string Cells(const TextScreen& screen, int row, int column, int length);
// Same cells, cursor place and cursor shape.
bool SameScreen(const TextScreen& a, const TextScreen& b);
// True when every cell from (row, column) on for `length` cells has `attribute`.
bool AllAttribute(const TextScreen& screen, int row, int column, int length, int attribute);
// The file bytes of the database and change log in a directory.
struct DatabaseFiles {
  std::vector<std::uint8_t> entries, index, sortOrder, changeLog;
  friend bool operator==(const DatabaseFiles&, const DatabaseFiles&) = default;
};
DatabaseFiles ReadDatabaseFiles(const TempDir& dir);
// For failure messages: each file's size and last bytes, the change log as text.
void PrintTo(const DatabaseFiles& files, std::ostream* out);
