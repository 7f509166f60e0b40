// What the start-up needs from the resident layer, as a table of
// functions: the relay supplies the real ones, tests supply fakes. The
// start-up calls them in this order: findResident; with /U and a copy
// found, removeResident; otherwise goResident, then stayResident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Synorama;

struct ResidentServices {
  void* context = nullptr;
  // The installed check: a non-zero handle of the resident copy, or 0.
  int (*findResident)(void* context, std::string_view identification) = nullptr;
  // -1 when the copy was removed, any other value when it was refused.
  int (*removeResident)(void* context, int resident, std::string_view identification) = nullptr;
  // Arms the hot key; from then on every activation runs
  // PopupEntry(program, screen, console). The outcome is not looked at.
  int (*goResident)(void* context, std::int16_t hotKey, std::string_view identification, Synorama& program) = nullptr;
  // Stays resident. Here the resident copy is the relay hosting the user's
  // shell, so this returns when that session ends, with its exit status.
  int (*stayResident)(void* context, std::string_view identification) = nullptr;

  // Optional. The hot key the layer will really arm for `hotKey`, and its
  // name: a terminal cannot report every key (a modifier pressed alone), so
  // the layer may put another key in its place, and every message must name
  // the key actually armed. Left null: the configured key is armed.
  void (*armedHotKey)(void* context, std::int16_t& hotKey, std::string& hotKeyText) = nullptr;
  // Where the start-up's lines go (the relay may hold them back to write
  // them through the session's output). Left null: standard output.
  void (*print)(void* context, std::string_view text) = nullptr;
  // Optional. False when the platform cannot give `bytes` of memory for the
  // ScreenSaveBuffer. Left null: ordinary allocation.
  bool (*memoryAvailable)(void* context, std::size_t bytes) = nullptr;
};
