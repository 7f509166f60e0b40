// LEXICORD's full-screen editor on the controlling terminal.
#pragma once

#include "lexicord/startup.h"

// Refuses in one line on standard error, with status 1, when another
// editor holds the database, there is no terminal, or it is smaller than
// 80 x 25. Otherwise runs the editor in the alternate screen and gives the
// terminal back at the end: status 0.
int RunFullScreen(Lexicord& program);
