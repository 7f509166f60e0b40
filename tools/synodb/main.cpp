// synodb: builds, checks and dumps a synonym database, and writes its
// configuration file. The programs themselves never create either.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/running_program.h"
#include "database/database.h"
#include "database/files.h"
#include "database/records.h"
#include "screen/code_page.h"
#include "tools/synodb/synodb.h"

namespace {

// Printed for --help and after every usage error.
constexpr const char* kUsage =
    "usage: synodb build THESAURUS.txt DIRECTORY   build SYNORAMA.DAT/.NDX/.SRT from text\n"
    "       synodb check DIRECTORY                 report every broken rule (exit 1 if any)\n"
    "       synodb repair DIRECTORY                rebuild the SortOrder file after a cut-off change\n"
    "       synodb dump DIRECTORY                  print the database as text\n"
    "       synodb dump --vim DIRECTORY            print it as a Vim thesaurus file\n"
    "       synodb config [OPTIONS] FILE           write a configuration file (SYNORAMA.CFG)\n"
    "config options (colours as FOREGROUND,BACKGROUND, PC colour numbers 0-15):\n"
    "       --title F,B --window F,B --keyhelp F,B --status F,B --mono F,B\n"
    "       --hotkey N (low byte scan code, high byte shift bits; 0 = default)\n"
    "       --hotkey-text TEXT\n"
    "       synodb --help | --version\n";

// Paths are built by appending to the directory, as TempDirectory's pattern shows, so a trailing
// '/' is added; an empty argument means the current directory.
std::string AsDirectory(std::string directory) {
  if (directory.empty()) return "./";
  if (directory.back() != '/') directory += '/';
  return directory;
}

// strtol with base 0 takes decimal, 0x hex and leading-0 octal, and the whole text must be a
// number within low..high. The result is stored in 16 bits, so --hotkey 0xFFFF becomes -1 with the
// same bits.
bool ParseNumber(const char* text, long low, long high, std::int16_t& value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || number < low || number > high) return false;
  value = static_cast<std::int16_t>(number);
  return true;
}

// Splits at the first comma: "14,1" gives 14 and 1, while "14,1,2" fails because "1,2" is not a
// whole number. Any int16 value passes.
bool ParsePair(const char* text, ColorPair& pair) {
  std::string s(text);
  std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  std::string fg = s.substr(0, comma), bg = s.substr(comma + 1);
  return ParseNumber(fg.c_str(), -32768, 32767, pair.foreground) &&
         ParseNumber(bg.c_str(), -32768, 32767, pair.background);
}

// Builds a ConfigRecord from the defaults and the options, writes it to FILE.new and renames that
// over FILE, so a failed write does not leave a half-written FILE.
int Config(int argc, char** argv) {
  ConfigRecord config;
  // Readable defaults: yellow on blue titles, white on blue windows.
  config.titleColors = {14, 1};
  config.windowColors = {15, 1};
  config.keyHelpColors = {0, 7};
  config.statusColors = {14, 1};
  config.monoColors = {7, 0};
  std::string path;
  // argv[1] is "config"; an option's value is consumed by advancing i, and a value-taking option
  // at the end of argv fails as a bad option.
  for (int i = 2; i < argc; ++i) {
    std::string option = argv[i];
    bool hasValue = i + 1 < argc;
    auto pair = [&](ColorPair& target) { return hasValue && ParsePair(argv[++i], target); };
    bool ok = true;
    if (option == "--title") ok = pair(config.titleColors);
    else if (option == "--window") ok = pair(config.windowColors);
    else if (option == "--keyhelp") ok = pair(config.keyHelpColors);
    else if (option == "--status") ok = pair(config.statusColors);
    else if (option == "--mono") ok = pair(config.monoColors);
    else if (option == "--hotkey") ok = hasValue && ParseNumber(argv[++i], 0, 0xFFFF, config.hotKey);
    else if (option == "--hotkey-text" && hasValue) {
      std::string text = Utf8ToCp437(argv[++i]);
      if (text.size() > static_cast<std::size_t>(kHotKeyTextLength)) {
        std::cerr << "synodb: the hot key text holds at most " << kHotKeyTextLength << " characters\n";
        return 2;
      }
      // Shorter text is padded with blanks to fill the field.
      config.hotKeyText.fill(' ');
      std::copy(text.begin(), text.end(), config.hotKeyText.begin());
    } else if (option.starts_with("--") || !path.empty()) ok = false;
    else path = option;
    if (!ok) {
      std::cerr << "synodb: bad option " << option << "\n" << kUsage;
      return 2;
    }
  }
  if (path.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::uint8_t bytes[kConfigSize];
  EncodeConfig(config, bytes);
  std::string temp = path + ".new";
  DbFile out;
  out.fd = OpenRegularFile(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // errno is read at once, before CloseFile can change it.
  int error = out.fd < 0 ? errno : 0;
  if (error == 0 && !WriteAt(out, 1, bytes, sizeof bytes)) error = out.lastError;
  CloseFile(out);
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    if (error != EISDIR && error != EINVAL) std::remove(temp.c_str());
    std::cerr << "synodb: cannot write " << path << ": " << FileErrorText(error) << "\n";
    return 1;
  }
  return 0;
}

// The longest thesaurus text read: far more than 32,762 words with all
// their synonyms need.
constexpr std::uint64_t kMaxThesaurusBytes = 256u << 20;

// Runtime failures exit 1; usage errors exit 2.
int Failure(const std::string& error) {
  std::cerr << "synodb: " << error << "\n";
  return 1;
}

// A directory with none of the three files is no database at all: named
// whole, not by the first file missing from it.
bool HoldsNoDatabase(const std::string& directory) {
  // F_OK only tests that the name exists; if any one file is there, ReadImage later names the
  // missing ones.
  for (const char* extension : {".DAT", ".NDX", ".SRT"})
    if (::access(DatabaseFileName(directory, extension).c_str(), F_OK) == 0) return false;
  return true;
}

int NoDatabase(const std::string& directory) { return Failure("no database in " + directory); }

// The output directory of a build is made when missing, parents too.
bool MakeDirectory(const std::string& directory, std::string& error) {
  std::error_code failure;
  // The error_code form does not throw, and a directory that already exists is no error.
  std::filesystem::create_directories(directory, failure);
  if (!failure) return true;
  error = "cannot make " + directory + ": " + failure.message();
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  switch (InfoRequestOf(argc, argv)) {
    // The flush result turns a failed write to stdout into exit 1.
    case InfoRequest::Help: std::cout << kUsage; return std::cout.flush() ? 0 : 1;
    case InfoRequest::Version: std::cout << VersionText("synodb"); return std::cout.flush() ? 0 : 1;
    case InfoRequest::None: break;
  }
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "build" && argc == 4) {
    std::vector<std::uint8_t> bytes;
    int failure = 0;
    // The thesaurus is read whole, up to kMaxThesaurusBytes; a longer file fails here.
    if (!ReadWholeFile(argv[2], kMaxThesaurusBytes, bytes, failure))
      return Failure("cannot read " + std::string(argv[2]) + ": " + FileErrorText(failure));
    std::string error;
    if (!MakeDirectory(argv[3], error)) return Failure(error);
    if (!BuildDatabase(std::string(bytes.begin(), bytes.end()), AsDirectory(argv[3]), error))
      return Failure(std::string(argv[2]) + ": " + error);
    return 0;
  }
  if (command == "check" && argc == 3) {
    // Testing for all three files missing first gives one message for a wrong directory instead of
    // ReadImage's complaint about the first file.
    if (HoldsNoDatabase(AsDirectory(argv[2]))) return NoDatabase(AsDirectory(argv[2]));
    std::vector<std::string> problems;
    std::string error;
    if (!CheckDatabase(AsDirectory(argv[2]), problems, error)) return Failure(error);
    for (const std::string& line : problems) std::cout << line << "\n";
    // Exit 1 when anything is broken, so scripts can test the result.
    return problems.empty() ? 0 : 1;
  }
  if (command == "repair" && argc == 3) {
    if (HoldsNoDatabase(AsDirectory(argv[2]))) return NoDatabase(AsDirectory(argv[2]));
    std::vector<std::string> report;
    bool repaired = RepairDatabase(AsDirectory(argv[2]), report);
    // Refused: what it found on the way, then why it stopped.
    for (std::size_t i = 0; i + (repaired ? 0 : 1) < report.size(); ++i) std::cout << report[i] << "\n";
    if (!repaired) return Failure(report.empty() ? "cannot repair" : report.back());
    // What a cut-off change cannot cause is left for the user to see.
    auto problems = CheckDatabase(AsDirectory(argv[2]));
    for (const std::string& line : problems) std::cout << "still broken: " << line << "\n";
    return problems.empty() ? 0 : 1;
  }
  const bool vim = argc == 4 && std::string_view(argv[2]) == "--vim";
  // With three arguments, a lone --vim is refused rather than read as a directory; with four,
  // argv[2] must be --vim. Either way the directory is the last argument.
  if (command == "dump" && ((argc == 3 && std::string_view(argv[2]) != "--vim") || vim)) {
    const std::string directory = AsDirectory(argv[argc - 1]);
    if (HoldsNoDatabase(directory)) return NoDatabase(directory);
    std::string text, error;
    if (!(vim ? DumpVimThesaurus(directory, text, error) : DumpDatabase(directory, text, error))) return Failure(error);
    std::cout << text;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  if (command == "config") return Config(argc, argv);
  const bool known = command == "build" || command == "check" || command == "repair" || command == "dump";
  // An empty command prints only the usage; a known command with the wrong number of arguments is
  // told apart from an unknown one.
  if (!command.empty()) std::cerr << "synodb: " << (known ? "wrong arguments for " : "unknown command ") << command << "\n";
  std::cerr << kUsage;
  return 2;
}
