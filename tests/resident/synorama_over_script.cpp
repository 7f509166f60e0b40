/*
 * Installs synorama, starts it on a 25 x 80 terminal hosting /bin/sh, runs screen_script with its
 * key log and waits for READY with the cursor at row 22, column 10.
 */
#include "synorama_over_script.h"

#include "database/files.h"
#include "support/thesaurus_fixture.h"

bool StartSynoramaOverScript(PtyProgram& term, const TempDir& dir, const std::string& log) {
  std::string synorama = InstallSynorama(dir);
  if (!StartProgram(term, {synorama}, 25, 80, {"SHELL=/bin/sh", "PS1=sh$ ", "ENV="}) || !WaitForText(term, "sh$"))
    return false;
  SendKeys(term, ProgramDirectory() + "screen_script " + log + "\r");
  return WaitFor(term, [&] {
    TermSnapshot s = Snapshot(term);
    return ScreenText(term).find("READY") != std::string::npos && s.cursorRow == 22 && s.cursorColumn == 10;
  });
}
