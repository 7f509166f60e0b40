// The parts of a pen libvterm 0.1.4 does not keep: faint, concealed and
// overlined text, the dotted and dashed underlines and the underline
// colour. The copy reads every SGR itself, keeps these beside libvterm (a
// plane of them per screen, moved as libvterm moves cells) and hands
// libvterm only the parameters it reads right: it takes the 5 of an
// underline colour `58;5;N` for blink, for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resident/shadow_snapshot.h"

struct ExtraPen {
  bool faint = false, conceal = false, overline = false;
  std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed
  SnapshotColour underlineColour;  // isDefault: the text's own colour
  friend bool operator==(const ExtraPen&, const ExtraPen&) = default;
};

// Reads the parameters of one SGR (what stands between "ESC [" and "m"),
// updates `extra`, and returns the parameters for libvterm: those it knows,
// colours in the form it reads, nothing it could misread. Empty when
// nothing is left for it.
std::string SplitSgrForCopy(std::string_view parameters, ExtraPen& extra);

// Complete units of output with every SGR rewritten as SplitSgrForCopy
// gives it to libvterm: for a libvterm that shows output to a test.
std::string WithLibvtermSgrs(std::string_view bytes);
