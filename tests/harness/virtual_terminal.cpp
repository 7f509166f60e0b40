// libvterm as the test's terminal. Its positions are 0-based; this file
// is the one place that converts.
#include <vterm.h>

#include <array>

#include "harness/harness.h"
#include "resident/shadow_screen.h"
#include "screen/code_page.h"

namespace {

constexpr std::array<int, 8> kPcOfAnsi{0, 4, 2, 6, 1, 5, 3, 7};

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto& t = *static_cast<VirtualTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: t.cursor.visible = value->boolean; break;
    case VTERM_PROP_CURSORBLINK: t.cursor.blink = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: t.cursor.shape = value->number; break;
    case VTERM_PROP_ALTSCREEN: t.alternateScreen = value->boolean; break;
    default: break;
  }
  return 1;
}

int MoveCursor(VTermPos position, VTermPos, int, void* user) {
  auto& t = *static_cast<VirtualTerminal*>(user);
  t.cursor.row = position.row + 1;
  t.cursor.column = position.col + 1;
  return 1;
}

int Bell(void* user) {
  ++static_cast<VirtualTerminal*>(user)->bells;
  return 1;
}

void Output(const char* bytes, size_t length, void* user) {
  static_cast<VirtualTerminal*>(user)->replies.append(bytes, length);
}

const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, MoveCursor, SetTermProp, Bell, nullptr, nullptr, nullptr,
};

// The palette index (0-15) of a colour, or -1.
int PaletteIndex(const VirtualTerminal& t, VTermColor color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx < 16 ? color.indexed.idx : -1;
  VTermState* state = vterm_obtain_state(t.vt);
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green && entry.rgb.blue == color.rgb.blue)
      return i;
  }
  return -1;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rowCount, int columnCount) : rows(rowCount), columns(columnCount) {
  // Programs under test may write anything: libvterm gets it as the relay's
  // shadow does, at a size it survives.
  ResetFilter(filter, rows);
  vt = vterm_new(ClampShadowRows(rows), ClampShadowColumns(columns));
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, Output, this);
  screen = vterm_obtain_screen(vt);
  vterm_screen_set_callbacks(screen, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt); }

// The tracker holds a UTF-8 character cut by a read until the rest comes,
// as a real terminal decodes it; libvterm 0.1.4 would show U+FFFD.
void Feed(VirtualTerminal& terminal, std::string_view bytes) {
  std::string filtered;
  FilterOutput(terminal.filter, bytes, filtered);
  // SGRs as a terminal of today reads them: an underline colour is no blink.
  filtered = WithLibvtermSgrs(filtered);
  vterm_input_write(terminal.vt, filtered.data(), filtered.size());
  vterm_screen_flush_damage(terminal.screen);
  // The filter keeps strings from libvterm, so the one request a relay
  // makes in a string, its cursor style (DECRQSS), is answered here as
  // libvterm would.
  if (bytes.find("\x1bP$q q\x1b\\") != std::string_view::npos) {
    int style = terminal.cursor.shape * 2 - (terminal.cursor.blink ? 1 : 0);
    terminal.replies += "\x1bP1$r" + std::to_string(style) + " q\x1b\\";
  }
}

std::string TakeReplies(VirtualTerminal& terminal) {
  std::string replies;
  replies.swap(terminal.replies);
  return replies;
}

std::string ScreenRow(const VirtualTerminal& terminal, int row) {
  std::string text;
  for (int column = 0; column < terminal.columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(terminal.screen, VTermPos{row - 1, column}, &cell);
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    if (cell.width == 2) ++column;
  }
  return text;
}

std::vector<std::string> ScreenRows(const VirtualTerminal& terminal) {
  std::vector<std::string> rows;
  for (int row = 1; row <= terminal.rows; ++row) rows.push_back(ScreenRow(terminal, row));
  return rows;
}

int ScreenAttribute(const VirtualTerminal& terminal, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(terminal.screen, VTermPos{row - 1, column - 1}, &cell);
  int foreground = PaletteIndex(terminal, cell.fg);
  int background = PaletteIndex(terminal, cell.bg);
  if (foreground < 0 || background < 0 || background > 7) return -1;
  int pcForeground = kPcOfAnsi[foreground & 7] + (foreground >= 8 ? 8 : 0);
  return (cell.attrs.blink ? 0x80 : 0) | kPcOfAnsi[background] << 4 | pcForeground;
}

std::string ScreenDump(const VirtualTerminal& terminal) {
  std::string dump;
  for (int row = 1; row <= terminal.rows; ++row) {
    char number[16];
    snprintf(number, sizeof number, "%2d|", row);
    dump += number + ScreenRow(terminal, row) + "|\n";
  }
  dump += "cursor " + std::to_string(terminal.cursor.row) + "," + std::to_string(terminal.cursor.column) +
          (terminal.cursor.visible ? " shown" : " hidden") + "\n";
  return dump;
}
