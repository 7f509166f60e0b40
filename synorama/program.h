// SYNORAMA's program-wide record: the values the start-up fixes once, and
// the state every pop-up hands on to the next one (the lookup state and
// its list, the selected synonym, the found flag, the prompt's editing
// mode). The resident layer keeps one instance for the life of the
// resident copy and passes it to every pop-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "database/database.h"

// The SaveArea under the pop-up: rows 5-21, columns 5-75, cells of two bytes.
inline constexpr int kSaveTop = 5, kSaveBottom = 21, kSaveLeft = 5, kSaveRight = 75;
inline constexpr std::size_t kSaveRowBytes = (kSaveRight - kSaveLeft + 1) * 2;  // 142
inline constexpr std::size_t kScreenSaveBytes = (kSaveBottom - kSaveTop + 1) * kSaveRowBytes;  // 2414

inline constexpr SortPosition kStartBackTrackPosition = 4128;
inline constexpr int kStartListHeight = 8;
inline constexpr std::int16_t kDefaultHotKey = 0x042A;  // left Shift (42) with Ctrl (4) down

struct Synorama {
  // Fixed by the start-up.
  std::string dataDirectory;  // put in front of "SYNORAMA.xxx", used as it stands
  bool noColor = false;       // /NC
  std::unique_ptr<std::uint8_t[]> screenSaveBuffer;  // kScreenSaveBytes
  ConfigRecord config;        // with the start-up's rules applied
  std::string hotKeyText;     // trimmed, code page 437
  int listHeight = kStartListHeight;

  // Carried from one pop-up to the next.
  LookupState lookup;  // program Synorama, BackTrackPosition 4128 at start
  int selectedSynonym = 0;
  bool foundFlag = false;  // "Yes" / "No" of the last lookup's found test
  bool insertMode = false;  // the prompt starts in overwrite mode after installation
  std::uint8_t currentColor = 0x07;  // PrintAt's colour, kept between pop-ups

  // Open only while popped up.
  Database database;
};

// Every field to its value before the start-up reads options and files.
void InitSynorama(Synorama& program);
