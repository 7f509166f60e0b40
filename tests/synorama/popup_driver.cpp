/*
 * Drives the pop-up without a terminal. The constructor builds and configures a database and runs
 * the start-up. ShowScreen paints the screen the pop-up will interrupt. Each PopUp call runs one
 * activation over a fresh scripted console, which records a frame each time a key is read. The
 * free helpers read those frames back as UTF-8 text, hex attributes, or the results window's
 * fields at fixed rows and columns.
 */
#include "popup_driver.h"

#include <cstdio>

#include "screen/code_page.h"

namespace {

// Every cell gets a printable character and a checkerboard attribute. For row 1, column 1: (7 + 1)
// % 90 is 8, giving '!' + 8, and (1 + 1) is even, giving 0x70. A pop-up that fails to restore a
// cell shows up as a mismatch.
std::uint8_t PatternCharacter(int row, int column) { return static_cast<std::uint8_t>('!' + (row * 7 + column) % 90); }
std::uint8_t PatternAttribute(int row, int column) { return static_cast<std::uint8_t>((row + column) % 2 ? 0x07 : 0x70); }

}  // namespace

std::vector<KeyEvent> Keys(std::string_view terminalBytes) { return DecodeKeys(terminalBytes); }

ConfigRecord TestColors() {
  ConfigRecord config;
  config.titleColors = {14, 4};    // 0x4E
  config.windowColors = {15, 1};   // 0x1F
  config.keyHelpColors = {0, 3};   // 0x30
  config.statusColors = {14, 1};   // 0x1E
  config.monoColors = {15, 2};     // never used: always 7 on 0
  config.hotKey = 0;
  return config;
}

PopupDriver::PopupDriver(std::string_view thesaurus, std::string_view tail, const ConfigRecord& config) {
  BuildFixture(dir, thesaurus);
  WriteConfig(dir, config);
  ResidentServices services;
  // Text the start-up prints is appended to startUpOutput through the context pointer.
  services.context = &startUpOutput;
  services.print = [](void* context, std::string_view text) { *static_cast<std::string*>(context) += text; };
  // For example, a tail of "/nc" becomes "/nc /DATA-" followed by the fixture's path. An empty
  // tail gets no leading blank.
  std::string fullTail = std::string(tail) + (tail.empty() ? "" : " ") + "/DATA-" + dir.path;
  StartUp(program, fullTail, "/nonexistent/", services);
  // Starts from a pattern-only screen, so a test that never calls ShowScreen still has one.
  ShowScreen({}, 1, 1);
}

void PopupDriver::ShowScreen(const std::vector<std::string>& lines, int row, int column, std::uint16_t shape) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) At(screen, r, c) = Cell{PatternCharacter(r, c), PatternAttribute(r, c)};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each line is padded and then cut to exactly kColumns. A given row is fully overwritten in
    // 0x07, and longer text is truncated.
    std::string text = lines[i] + std::string(kColumns, ' ');
    PrintAt(screen, std::string_view(text).substr(0, kColumns), 0, static_cast<int>(i) + 1, 1, 0x07);
  }
  screen.cursorRow = row;
  screen.cursorColumn = column;
  screen.cursorShape = shape;
}

void PopupDriver::PopUp(const std::vector<KeyEvent>& keys) {
  // The console is reset on every activation, so frames and remaining keys never carry over
  // between pop-ups.
  console = ScriptedConsole{};
  console.keys.assign(keys.begin(), keys.end());
  Console seam = MakeScriptedConsole(console);
  PopupEntry(program, screen, seam);
}

const TextScreen& PopupDriver::LastFrame() const {
  // When nothing was shown, a shared empty screen is returned instead of indexing an empty vector.
  static const TextScreen none;
  return console.frames.empty() ? none : console.frames.back();
}

std::string RowPart(const TextScreen& screen, int row, int left, int right) {
  std::string text;
  for (int c = left; c <= right; ++c) AppendUtf8(text, Cp437ToUnicode(At(screen, row, c).character));
  return text;
}

std::string AttributePart(const TextScreen& screen, int row, int left, int right) {
  std::string text;
  char hex[4];
  for (int c = left; c <= right; ++c) {
    // Four bytes hold the two hex digits and the terminating zero.
    std::snprintf(hex, sizeof hex, "%02X", At(screen, row, c).attribute);
    if (c > left) text += ' ';
    text += hex;
  }
  return text;
}

namespace {
// Removes trailing characters while they appear anywhere in `drop`.
std::string TrimRight(std::string text, std::string_view drop) {
  while (!text.empty() && drop.find(text.back()) != std::string_view::npos) text.pop_back();
  return text;
}
}  // namespace

// The positions are fixed to the window's layout. Rows 11 to 18 hold the synonym lines, and
// trailing empty lines are removed so that a short list compares exactly.
ListView ReadList(const TextScreen& screen) {
  ListView view;
  view.head = TrimRight(RowPart(screen, 8, 14, 44), "_ ");
  for (int row = 11; row <= 18; ++row) view.lines.push_back(TrimRight(RowPart(screen, row, 15, 41), " "));
  while (!view.lines.empty() && view.lines.back().empty()) view.lines.pop_back();
  // The last row scanned that carries the marker wins. markerRow stays 0 when no row does.
  for (int row = 8; row <= 20; ++row)
    if (At(screen, row, 13).character == 0xAF) view.markerRow = row;
  view.counter = RowPart(screen, 21, 17, 26);
  return view;
}

// For example, Entry("a", 2, "w") gives "a: w01, w02\n". A count of 0 gives "a:\n".
std::string Entry(std::string_view head, int count, std::string_view prefix) {
  std::string line = std::string(head) + ":";
  for (int i = 1; i <= count; ++i) {
    char number[12];
    std::snprintf(number, sizeof number, "%02d", i);
    line += (i > 1 ? ", " : " ") + std::string(prefix) + number;
  }
  return line + "\n";
}
