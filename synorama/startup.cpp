// The start-up runs once per start of the program and decides, in a fixed
// order, between four ways out: no memory, remove the resident copy,
// report it, or show the banner and stay resident.
#include "synorama/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include "screen/code_page.h"
#include "screen/write_all.h"
#include "synorama/messages.h"

namespace {

constexpr std::string_view kDataOption = "/DATA-";
constexpr int kBannerCentre = 38;
constexpr int kLongestRule = 66;

// Nothing to tell the user with when it fails; the start-up goes on.
void WriteStandardOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

// One line of code page 437 text on standard output, as UTF-8 with a line feed.
void PrintLine(const ResidentServices& services, std::string_view line) {
  std::string text = Cp437ToUtf8(line) + "\n";
  if (services.print)
    services.print(services.context, text);
  else
    WriteStandardOutput(text);
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

}  // namespace

void InitSynorama(Synorama& program) {
  program.dataDirectory.clear();
  program.noColor = false;
  program.screenSaveBuffer.reset();
  program.config = ConfigRecord{};
  program.hotKeyText.clear();
  program.listHeight = kStartListHeight;
  program.lookup = LookupState{};
  program.lookup.program = Program::Synorama;
  program.lookup.backTrackPosition = kStartBackTrackPosition;
  program.selectedSynonym = 0;
  program.foundFlag = false;
  program.insertMode = false;
  program.currentColor = 0x07;
  CloseDatabase(program.database);
}

Options ReadOptions(std::string_view tail) {
  // A Linux path may well hold "/U" or "/NC" (/usr/share/words/), so those
  // two are looked for only in front of /DATA-, and the directory keeps its
  // case because file names here are case sensitive.
  Options options;
  std::string upper = ToUpper(tail);
  std::size_t data = upper.find(kDataOption);
  std::string_view before = std::string_view(upper).substr(0, data);
  options.remove = before.find("/U") != std::string_view::npos;
  options.noColor = before.find("/NC") != std::string_view::npos;
  if (data != std::string::npos) {
    options.hasData = true;
    options.dataDirectory = std::string(tail.substr(data + kDataOption.size()));
  }
  return options;
}

std::string ApplyConfigRules(ConfigRecord& config) {
  if (config.titleColors.foreground == config.titleColors.background) config.titleColors = config.keyHelpColors;
  config.monoColors = ColorPair{7, 0};
  std::string_view stored(reinterpret_cast<const char*>(config.hotKeyText.data()), config.hotKeyText.size());
  std::string text(TrimText(stored));
  if (config.hotKey == 0) {
    config.hotKey = kDefaultHotKey;
    text = std::string(kDefaultHotKeyText);
  }
  return text;
}

std::vector<std::string> Banner(std::string_view hotKeyText) {
  std::string use = std::string(kFrameUse) + std::string(hotKeyText) + std::string(kFrameToActivate) +
                    std::string(kProgramName);
  int width = static_cast<int>(use.size());
  int indent = kBannerCentre - width / 2;
  std::string rule(static_cast<std::size_t>(std::min(width + 2, kLongestRule)), '\xC4');  // ─
  return {
      Blanks(34) + std::string(kProgramName),
      Blanks(30) + std::string(kBannerVersion) + std::string(kVersion),
      "",
      "",
      "",
      Blanks(indent) + "\xDA" + rule + "\xBF",          // ┌ ┐
      Blanks(indent) + "\xB3 " + use + " \xB3",         // │
      Blanks(indent) + "\xC0" + rule + "\xD9",          // └ ┘
      "",
      "",
  };
}

int StartUp(Synorama& program, std::string_view tail, std::string_view dataDirectory,
            const ResidentServices& services) {
  InitSynorama(program);
  // The buffer is had before the command line is looked at, so /U too ends here.
  bool available = services.memoryAvailable == nullptr || services.memoryAvailable(services.context, kScreenSaveBytes);
  if (available) program.screenSaveBuffer.reset(new (std::nothrow) std::uint8_t[kScreenSaveBytes]());
  if (!program.screenSaveBuffer) {
    PrintLine(services, kNoMemory);
    return 0;
  }

  Options options = ReadOptions(tail);
  program.noColor = options.noColor;
  program.dataDirectory = options.dataDirectory;
  if (program.dataDirectory.empty()) program.dataDirectory = std::string(dataDirectory);

  program.config = ReadConfig(program.dataDirectory);
  program.hotKeyText = ApplyConfigRules(program.config);
  if (services.armedHotKey) services.armedHotKey(services.context, program.config.hotKey, program.hotKeyText);

  int resident = services.findResident ? services.findResident(services.context, kIdentification) : 0;

  if (options.remove) {
    PrintLine(services, kAttemptingRemoval);
    if (resident == 0) {
      PrintLine(services, kNotResident);
    } else {
      int removed = services.removeResident ? services.removeResident(services.context, resident, kIdentification) : 0;
      PrintLine(services, removed == -1 ? kRemoved : kRemovalRefused);
    }
    return 0;
  }
  if (resident != 0) {
    PrintLine(services, kAlreadyInMemory);
    PrintLine(services, std::string(kUseKeyBefore) + program.hotKeyText + std::string(kUseKeyAfter));
    PrintLine(services, kUseRemoval);
    return 0;
  }

  for (const std::string& line : Banner(program.hotKeyText)) PrintLine(services, line);
  if (services.goResident) services.goResident(services.context, program.config.hotKey, kIdentification, program);
  return services.stayResident ? services.stayResident(services.context, kIdentification) : 0;
}
