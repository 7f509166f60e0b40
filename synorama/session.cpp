/*
 * Runs synorama over the relay. --help and --version are answered at once; any other start hands
 * StartUp a table of services that bind the resident layer to this file's single program record.
 * The pop-up hook carries that record as its context, so every activation and every rearm works on
 * it. The start-up's lines collect in pendingOutput. Stay sends them through the hosted session as
 * the banner, and whatever is still pending is written to standard output after StartUp returns.
 */
#include "synorama/session.h"

#include <unistd.h>

#include <csignal>
#include <string>

#include "common/running_program.h"
#include "resident/hot_key.h"
#include "screen/code_page.h"
#include "screen/write_all.h"
#include "synorama/messages.h"
#include "synorama/popup.h"
#include "synorama/rearm_options.h"
#include "synorama/startup.h"

namespace {

// There is one record for the whole run. The hook points at it, so it must outlive every pop-up
// and every rearm.
Synorama program;
SessionParts session;
std::string pendingOutput;  // the start-up's lines, UTF-8

constexpr std::string_view kUsage =
    "usage: synorama [/NC] [/U] [/DATA-directory/]\n"
    "Hosts your shell in this terminal; the hot key (Ctrl+F12 unless the\n"
    "configuration names another) pops up the synonyms of the word at the cursor.\n"
    "  /NC               no colour\n"
    "  /U                disarm the session's pop-up\n"
    "  /DATA-directory/  read the files from directory (the rest of the line)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "The files are looked for in the program's own directory, then in\n"
    "$XDG_DATA_HOME/synorama/ (~/.local/share/synorama/), then in\n"
    "../share/synorama/ beside the program. See synorama(1).\n";

void RunPopup(void* context, TextScreen& screen, Console& console, std::string_view cursorLine) {
  PopupEntry(*static_cast<Synorama*>(context), screen, console, cursorLine);
}

void ApplyOptions(void* context, std::string_view options) {
  ApplyRearmOptions(options, *static_cast<Synorama*>(context));
}

int Find(void*, std::string_view identification) { return FindResident(identification); }

int Remove(void*, int resident, std::string_view identification) { return RemoveResident(resident, identification); }

int Go(void*, std::int16_t hotKey, std::string_view identification, Synorama& from) {
  // The hook's context is this file's record, whatever `from` is. session.body replaces the
  // thesaurus pop-up when it is set. `from` only supplies the encoded options passed to
  // GoResident.
  PopupHook hook{&program, session.body ? session.body : RunPopup, ApplyOptions};
  return GoResident(static_cast<std::uint16_t>(hotKey), identification, hook, EncodeRearmOptions(from));
}

// The banner goes out through the session, after the old screen has been
// scrolled away, so the relay's copy of the screen holds it too.
int Stay(void*, std::string_view) {
  std::string banner;
  // The swap empties pendingOutput, so the WriteAll after StartUp does not print the banner a
  // second time.
  banner.swap(pendingOutput);
  return StayResident(banner, session.command);
}

void Armed(void*, std::int16_t& hotKey, std::string& hotKeyText) {
  // The program keeps the key's name in code page 437, while the terminal layer takes and gives
  // UTF-8, so the name is converted both ways.
  ArmedHotKey armed = ArmHotKeyOnTerminal(static_cast<std::uint16_t>(hotKey), Cp437ToUtf8(hotKeyText), kIdentification);
  hotKey = static_cast<std::int16_t>(armed.hotKey);
  hotKeyText = Utf8ToCp437(armed.text);
}

void Print(void*, std::string_view text) { pendingOutput += text; }  // already UTF-8

}  // namespace

int RunSynorama(int argc, char** argv, const SessionParts& parts) {
  session = parts;
  // Standard output closed early must not end the program by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  switch (InfoRequestOf(argc, argv)) {
    case InfoRequest::Help:
      WriteAll(STDOUT_FILENO, kUsage);
      return 0;
    case InfoRequest::Version:
      WriteAll(STDOUT_FILENO, VersionText("synorama"));
      return 0;
    case InfoRequest::None:
      break;
  }
  const ResidentServices services{.findResident = Find, .removeResident = Remove, .goResident = Go,
                                  .stayResident = Stay, .armedHotKey = Armed, .print = Print};
  int status = StartUp(program, CommandTail(argc, argv), FindDataDirectory(), services);
  // This writes the lines of starts that never reach Stay: no memory, /U, or a copy already
  // resident.
  WriteAll(STDOUT_FILENO, pendingOutput);
  return status;
}
