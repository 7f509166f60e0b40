/*
 * Builds each session's fixture directory and colour configuration, then drives the editor through
 * a scripted console. Run starts the program on that directory, calls the optional beforeRun hook,
 * queues the decoded keys and counts them. It then runs the editor until a read goes past the
 * script's end. Every frame the console is handed is kept, so After(n) and Shown() pick frames by
 * the number of keys read. The free helpers read text, cells and attributes off a captured
 * TextScreen and load or print the database files for byte comparison.
 */
#include "lexicord/editor_session.h"

#include <filesystem>

#include "database/records.h"
#include "screen/code_page.h"

EditorSession::EditorSession(std::string_view thesaurus) {
  BuildFixture(dir, thesaurus);
  ConfigRecord config;
  // Each pair is (foreground, background) and becomes the attribute background*16 + foreground:
  // {14, 1} gives 0x1E, the kTitleAttribute the header names.
  config.titleColors = {14, 1};
  config.windowColors = {15, 1};
  config.keyHelpColors = {0, 3};
  config.statusColors = {15, 4};
  WriteConfig(dir, config);
}

void EditorSession::Run(std::string_view keys, std::string_view commandTail) { Run({keys}, commandTail); }

void EditorSession::Run(std::initializer_list<std::string_view> pieces, std::string_view commandTail) {
  StartUp(program, std::string(commandTail), dir.path);
  if (beforeRun) beforeRun(program);
  for (std::string_view keys : pieces) TypeKeys(script, keys);
  // Taken before the run, because reading pops keys off the deque and Shown() needs the original
  // count.
  keyCount = script.keys.size();
  Console console = MakeScriptedConsole(script);
  // The stop predicate ends the run once any read has found the script empty.
  status = RunEditor(program, screen, console,
                     [](void* context) { return static_cast<ScriptedConsole*>(context)->readsPastEnd > 0; });
}

// frames.at throws std::out_of_range when the editor waited fewer than keysRead + 1 times.
const TextScreen& EditorSession::After(std::size_t keysRead) const { return script.frames.at(keysRead); }

const TextScreen& EditorSession::Shown() const { return script.frames.at(keyCount); }

std::string Row(const TextScreen& screen, int row) {
  std::string text = RowText(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Cells(const TextScreen& screen, int row, int column, int length) {
  std::string out;
  // Each cell holds a code page 437 byte, mapped to Unicode and encoded as UTF-8 so that box and
  // arrow characters compare as ordinary text.
  for (int c = column; c < column + length; ++c) AppendUtf8(out, Cp437ToUnicode(At(screen, row, c).character));
  return out;
}

bool SameScreen(const TextScreen& a, const TextScreen& b) {
  // Bells and frame counts play no part; only the visible grid and the cursor do.
  return a.cells == b.cells && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorShape == b.cursorShape;
}

bool AllAttribute(const TextScreen& screen, int row, int column, int length, int attribute) {
  for (int c = column; c < column + length; ++c)
    if (At(screen, row, c).attribute != attribute) return false;
  return true;
}

DatabaseFiles ReadDatabaseFiles(const TempDir& dir) {
  DatabaseFiles files{ReadFileBytes(dir / "SYNORAMA.DAT"), ReadFileBytes(dir / "SYNORAMA.NDX"),
                      ReadFileBytes(dir / "SYNORAMA.SRT"), {}};
  // The change log may be absent, and then changeLog stays empty, so a missing file and an empty
  // one compare equal.
  if (std::filesystem::is_regular_file(dir / "SYNORAMA.MOD")) files.changeLog = ReadFileBytes(dir / "SYNORAMA.MOD");
  return files;
}

void PrintTo(const DatabaseFiles& files, std::ostream* out) {
  auto hex = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    // Changes land at the ends of the files: their last bytes tell most.
    constexpr std::size_t kShown = 128;
    // For 300 bytes, from is 172, so bytes 172 to 299 are printed, 32 to a row.
    std::size_t from = bytes.size() > kShown ? bytes.size() - kShown : 0;
    *out << "\n  " << name << " (" << bytes.size() << " bytes" << (from > 0 ? ", the last 128" : "") << "):";
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if ((i - from) % 32 == 0) *out << "\n   ";
      static const char* digits = "0123456789abcdef";
      *out << ' ' << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
    }
  };
  hex(".DAT", files.entries);
  hex(".NDX", files.index);
  hex(".SRT", files.sortOrder);
  *out << "\n  .MOD: \"" << std::string(files.changeLog.begin(), files.changeLog.end()) << "\"";
}
