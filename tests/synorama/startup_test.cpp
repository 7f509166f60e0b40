// The start-up: options, configuration rules, and every line it prints,
// byte for byte, with the resident layer played by a fake.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/thesaurus_fixture.h"
#include "synorama/startup.h"

namespace {

// Stands in for the resident layer: each service call is appended to calls in order, printed text
// gathers in out, and the other fields set what the calls return.
struct FakeResident {
  int resident = 0;        // what findResident gives
  int removeResult = -1;   // what removeResident gives
  bool memory = true;
  int stayStatus = 0;
  std::string out;
  std::vector<std::string> calls;
  std::int16_t armedKey = 0;
  // When set, the layer arms this key instead of the configured one.
  std::int16_t substituteKey = 0;
  std::string substituteText;
};

// Each lambda captures nothing and finds the fake through the context pointer, so the fake must
// outlive the returned services.
ResidentServices Services(FakeResident& fake) {
  ResidentServices services;
  services.context = &fake;
  services.findResident = [](void* c, std::string_view id) {
    auto& f = *static_cast<FakeResident*>(c);
    f.calls.push_back("find " + std::string(id));
    return f.resident;
  };
  services.removeResident = [](void* c, int resident, std::string_view id) {
    auto& f = *static_cast<FakeResident*>(c);
    f.calls.push_back("remove " + std::to_string(resident) + " " + std::string(id));
    return f.removeResult;
  };
  services.goResident = [](void* c, std::int16_t hotKey, std::string_view id, Synorama&) {
    auto& f = *static_cast<FakeResident*>(c);
    f.calls.push_back("go " + std::to_string(hotKey) + " " + std::string(id));
    f.armedKey = hotKey;
    return 0;
  };
  services.stayResident = [](void* c, std::string_view id) {
    auto& f = *static_cast<FakeResident*>(c);
    f.calls.push_back("stay " + std::string(id));
    return f.stayStatus;
  };
  services.print = [](void* c, std::string_view text) { static_cast<FakeResident*>(c)->out += text; };
  services.memoryAvailable = [](void* c, std::size_t bytes) {
    auto& f = *static_cast<FakeResident*>(c);
    f.calls.push_back("memory " + std::to_string(bytes));
    return f.memory;
  };
  // With substituteKey 0 the key and text stay as configured; otherwise both are overwritten, as a
  // layer that armed another key would.
  services.armedHotKey = [](void* c, std::int16_t& hotKey, std::string& text) {
    auto& f = *static_cast<FakeResident*>(c);
    if (f.substituteKey == 0) return;
    hotKey = f.substituteKey;
    text = f.substituteText;
  };
  return services;
}

// Each "─" is several bytes in UTF-8, so length counts characters, not bytes.
std::string Rule(int length) {
  std::string rule;
  for (int i = 0; i < length; ++i) rule += "─";
  return rule;
}

// The box holds "│ " + use + " │", so the rule is the text's width W plus 2; the expected indents
// fit (77 − W) / 2 rounded down, e.g. W = 46 gives rule 48 and indent 15, W = 39 gives 41 and 19.
std::string BannerText(std::string_view use, int indent, int rule) {
  std::string blanks(static_cast<std::size_t>(indent), ' ');
  return std::string(34, ' ') + "Synorama \n" + std::string(30, ' ') + "    Version 3.0\n" + "\n\n\n" + blanks + "┌" +
         Rule(rule) + "┐\n" + blanks + "│ " + std::string(use) + " │\n" + blanks + "└" + Rule(rule) + "┘\n" + "\n\n";
}

const std::string kDefaultBanner = BannerText("Use Control - Left Shift to activate Synorama ", 15, 48);
const std::string kId = "-=- Synorama -=-";

// Blanks the whole fixed field first, then copies the text from its start; the text must be no
// longer than the field.
void SetHotKeyText(ConfigRecord& config, std::string_view text) {
  config.hotKeyText.fill(' ');
  std::copy(text.begin(), text.end(), config.hotKeyText.begin());
}

// The memory check comes first, and failing it ends start-up even with /U. Then findResident
// decides: 0 means none resident, so install arms the hot key and stays, or /U reports nothing to
// remove; any other value is removed under /U, where a removeResult of -1 reports success and 0 a
// refusal, or is otherwise reported as already in memory. "x/Ux" shows /U found inside other text.
TEST(StartUp, EveryWayOutPrintsItsLines) {
  struct {
    const char* name;
    std::string tail;
    int resident, removeResult;
    bool memory;
    std::string out;
    std::vector<std::string> calls;
  } cases[] = {
      {"install", "", 0, -1, true, kDefaultBanner, {"memory 2414", "find " + kId, "go 1066 " + kId, "stay " + kId}},
      {"/u, none resident", "/u", 0, -1, true,
       "Attempting to remove Synorama from memory.\nSynorama is not resident in memory.\n",
       {"memory 2414", "find " + kId}},
      {"/U, removed", "/U", 5, -1, true,
       "Attempting to remove Synorama from memory.\nSynorama successfully removed from memory.\n",
       {"memory 2414", "find " + kId, "remove 5 " + kId}},
      {"/U, refused", "x/Ux", 5, 0, true,
       "Attempting to remove Synorama from memory.\nUnable to remove from memory.\n",
       {"memory 2414", "find " + kId, "remove 5 " + kId}},
      {"already in memory", "/NC", 5, -1, true,
       "Synorama already in memory\n  Use Control - Left Shift to activate\n  Use SYNORAMA /U to remove from memory\n",
       {"memory 2414", "find " + kId}},
      {"no memory, /U", "/U", 5, -1, false, "Unable to allocate memory - ending\n", {"memory 2414"}},
      {"no memory", "", 0, -1, false, "Unable to allocate memory - ending\n", {"memory 2414"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeResident fake;
    fake.resident = c.resident;
    fake.removeResult = c.removeResult;
    fake.memory = c.memory;
    Synorama program;
    EXPECT_EQ(StartUp(program, c.tail, dir.path, Services(fake)), 0);
    EXPECT_EQ(fake.out, c.out);
    EXPECT_EQ(fake.calls, c.calls);
    // Without memory nothing else happens: not even the configuration is read.
    EXPECT_EQ(std::filesystem::exists(dir / "SYNORAMA.CFG"), c.memory);
  }
}

TEST(StartUp, StayingResidentEndsWithTheSessionsStatus) {
  TempDir dir;
  FakeResident fake;
  fake.stayStatus = 3;
  Synorama program;
  // Whatever status stayResident gives is what StartUp returns.
  EXPECT_EQ(StartUp(program, "", dir.path, Services(fake)), 3);
}

TEST(StartUp, ProgramWideValues) {
  TempDir dir;
  FakeResident fake;
  Synorama program;
  program.insertMode = true;
  program.selectedSynonym = 9;
  // StartUp resets insertMode and selectedSynonym even when set beforehand, and fills in the fixed
  // values checked below.
  StartUp(program, "/nc", dir.path, Services(fake));
  EXPECT_TRUE(program.noColor);
  EXPECT_EQ(program.dataDirectory, dir.path);
  EXPECT_NE(program.screenSaveBuffer, nullptr);
  EXPECT_EQ(program.listHeight, 8);
  EXPECT_EQ(program.lookup.backTrackPosition, 4128);
  EXPECT_EQ(program.lookup.program, Program::Synorama);
  EXPECT_FALSE(program.insertMode);
  EXPECT_EQ(program.selectedSynonym, 0);
}

// /U and /NC are found in any case anywhere before /DATA-, which takes everything after it to the
// end of the tail, blanks and later options included: "/DATA-a/ /DATA-b/" gives "a/ /DATA-b/", a
// /NC behind /DATA- is not read, and the "/u" of "/usr" is not taken for /U.
TEST(StartUp, Options) {
  struct {
    std::string tail;
    bool remove, noColor, hasData;
    std::string dataDirectory;
  } cases[] = {
      {"/U", true, false, false, ""},
      {"/u", true, false, false, ""},
      {"/nc", false, true, false, ""},
      {"/NC/u", true, true, false, ""},
      {"x/Nc and/uy", true, true, false, ""},
      {"/DATA-/tmp/Words/ /NC", false, false, true, "/tmp/Words/ /NC"},  // the rest of the tail, as typed
      {"/nc /data-/usr/share/words/", false, true, true, "/usr/share/words/"},  // no /U in the path
      {"/U /Data-/srv/Thes", true, false, true, "/srv/Thes"},
      {"/DATA-", false, false, true, ""},
      {"/DATA-a/ /DATA-b/", false, false, true, "a/ /DATA-b/"},
      {"", false, false, false, ""},
  };
  for (const auto& c : cases) {
    Options options = ReadOptions(c.tail);
    EXPECT_EQ(options.remove, c.remove) << c.tail;
    EXPECT_EQ(options.noColor, c.noColor) << c.tail;
    EXPECT_EQ(options.hasData, c.hasData) << c.tail;
    EXPECT_EQ(options.dataDirectory, c.dataDirectory) << c.tail;
  }
}

TEST(StartUp, TheDataDirectoryIsUsedAsGiven) {
  TempDir dir, own;
  FakeResident fake;
  Synorama program;
  // No final "/": the file names run on from the directory's last part.
  StartUp(program, "/DATA-" + dir.path + "w", own.path, Services(fake));
  EXPECT_EQ(program.dataDirectory, dir.path + "w");
  EXPECT_TRUE(std::filesystem::exists(dir / "wSYNORAMA.CFG"));
  // Nothing behind /DATA-: the program's own directory.
  StartUp(program, "/DATA-", own.path, Services(fake));
  EXPECT_EQ(program.dataDirectory, own.path);
  EXPECT_TRUE(std::filesystem::exists(own / "SYNORAMA.CFG"));
  EXPECT_EQ(std::filesystem::file_size(own / "SYNORAMA.CFG"), 0u);  // created empty, never written
}

TEST(StartUp, ConfigurationRules) {
  TempDir dir;
  FakeResident fake;
  Synorama program;

  // No file: every pair 0 on 0 but MonoColors, and the default hot key.
  StartUp(program, "", dir.path, Services(fake));
  EXPECT_EQ(program.config.titleColors.foreground, 0);
  EXPECT_EQ(program.config.windowColors.background, 0);
  EXPECT_EQ(program.config.monoColors.foreground, 7);
  EXPECT_EQ(program.config.monoColors.background, 0);
  EXPECT_EQ(program.config.hotKey, 1066);
  EXPECT_EQ(program.hotKeyText, "Control - Left Shift");

  ConfigRecord config;
  config.titleColors = {3, 3};
  config.keyHelpColors = {14, 1};
  config.monoColors = {15, 1};
  config.hotKey = 0;
  SetHotKeyText(config, "Alt - Z");
  WriteConfig(dir, config);
  // In this file the title pair 3 on 3, equal colours, reads back as 14 on 1, MonoColors 15 on 1
  // goes back to 7 on 0, and a hot key of 0 brings back 1066 with its default name, ignoring the
  // file's text.
  StartUp(program, "", dir.path, Services(fake));
  EXPECT_EQ(program.config.titleColors.foreground, 14);
  EXPECT_EQ(program.config.titleColors.background, 1);
  EXPECT_EQ(program.config.monoColors.foreground, 7);
  EXPECT_EQ(program.config.monoColors.background, 0);
  EXPECT_EQ(program.config.hotKey, 1066);
  EXPECT_EQ(program.hotKeyText, "Control - Left Shift");

  config.titleColors = {3, 4};
  config.hotKey = 0x0458;
  SetHotKeyText(config, "Control - F12");
  WriteConfig(dir, config);
  StartUp(program, "", dir.path, Services(fake));
  // A pair of distinct colours such as 3 on 4 is kept, as is a non-zero hot key with its text.
  EXPECT_EQ(program.config.titleColors.foreground, 3);
  EXPECT_EQ(program.config.titleColors.background, 4);
  EXPECT_EQ(program.config.hotKey, 0x0458);
  EXPECT_EQ(program.hotKeyText, "Control - F12");

  // A file cut short after the colours: the hot key is not in it.
  auto bytes = ReadFileBytes(dir / "SYNORAMA.CFG");
  bytes.resize(20);
  WriteFileBytes(dir / "SYNORAMA.CFG", bytes);
  // The first 20 bytes still give the title pair, 3, but the hot key falls back to 1066.
  StartUp(program, "", dir.path, Services(fake));
  EXPECT_EQ(program.config.titleColors.foreground, 3);
  EXPECT_EQ(program.config.hotKey, 1066);
}

TEST(StartUp, TheBannerFrameFollowsTheHotKeysName) {
  struct {
    std::int16_t hotKey;
    std::string text, use;
    int indent, rule;
  } cases[] = {
      {0x0458, "Control - F12", "Use Control - F12 to activate Synorama ", 19, 41},
      {0x0458, "", "Use  to activate Synorama ", 25, 28},  // W = 26, I = 25
      {0x0458, "Ctrl \x82", "Use Ctrl é to activate Synorama ", 22, 34},  // code page 437 shown as UTF-8
      {0x0458, "Control - Alt - Shift - Q1", "Use Control - Alt - Shift - Q to activate Synorama ", 13, 53},
  };
  // Each banner follows BannerText's sizes: "Control - F12" gives W = 39, rule 41, indent 19. The
  // text is shown without the blanks that pad its field, and the 26-character last text is cut to
  // kHotKeyTextLength by the substr, losing its final 1.
  for (const auto& c : cases) {
    TempDir dir;
    ConfigRecord config;
    config.hotKey = c.hotKey;
    SetHotKeyText(config, c.text.substr(0, kHotKeyTextLength));
    WriteConfig(dir, config);
    FakeResident fake;
    Synorama program;
    StartUp(program, "", dir.path, Services(fake));
    EXPECT_EQ(fake.out, BannerText(c.use, c.indent, c.rule)) << c.text;
  }
}

TEST(StartUp, MessagesNameTheKeyTheLayerArms) {
  TempDir dir;
  FakeResident fake;
  fake.substituteKey = 0x0458;
  fake.substituteText = "Control - F12";
  Synorama program;
  // The key from armedHotKey is the one goResident arms, and both the banner and the later
  // already-in-memory message name it by the layer's text.
  StartUp(program, "", dir.path, Services(fake));
  EXPECT_EQ(fake.out, BannerText("Use Control - F12 to activate Synorama ", 19, 41));
  EXPECT_EQ(fake.armedKey, 0x0458);
  fake.out.clear();
  fake.resident = 1;
  StartUp(program, "", dir.path, Services(fake));
  EXPECT_EQ(fake.out,
            "Synorama already in memory\n  Use Control - F12 to activate\n  Use SYNORAMA /U to remove from memory\n");
}

TEST(StartUp, TheProgramRemovesNothingWhenNoneIsResident) {
  TempDir dir;
  std::string synorama = InstallProgram("synorama", dir.path);
  // Runs the installed program as a process: with nothing resident, /u prints the same two lines,
  // writes nothing to stderr, exits 0 and leaves the configuration file in the directory it was
  // installed into.
  ProgramRun run = RunProgram(synorama, {"/u"});
  EXPECT_EQ(run.out, "Attempting to remove Synorama from memory.\nSynorama is not resident in memory.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "SYNORAMA.CFG"));
}

}  // namespace
