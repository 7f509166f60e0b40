// What a later start hands to a disarmed relay when it arms it again: its
// /NC, its configuration record (as the file holds it) and its hot key's
// name and data directory. The relay applies them to its own program.
#pragma once

#include <string>
#include <string_view>

#include "synorama/program.h"

std::string EncodeRearmOptions(const Synorama& from);
// False, with `to` unchanged, for options too short to be any.
bool ApplyRearmOptions(std::string_view options, Synorama& to);
