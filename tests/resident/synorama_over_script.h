// synorama over a known screen: the start-up the pop-up tests share.
#pragma once

#include <string>

#include "harness/pty_program.h"
#include "support/temp_dir.h"

// synorama installed in `dir` (see InstallSynorama), hosting /bin/sh, which
// runs screen_script logging its input to `log`: true once the script is
// ready, its cursor just behind "happy" (columns 5-9 of row 22).
bool StartSynoramaOverScript(PtyProgram& term, const TempDir& dir, const std::string& log);
