// Every text SYNORAMA shows, word for word: the start-up's lines on
// standard output and the labels of the pop-up window.
#pragma once

#include <string_view>

inline constexpr std::string_view kIdentification = "-=- Synorama -=-";
// DrawWindowTitle builds "   Synorama v3.0    " from this and kVersion, twenty characters; the
// trailing space here is what separates the name from the v.
inline constexpr std::string_view kProgramName = "Synorama ";
inline constexpr std::string_view kVersion = "3.0";

// Start-up.
inline constexpr std::string_view kNoMemory = "Unable to allocate memory - ending";
inline constexpr std::string_view kAttemptingRemoval = "Attempting to remove Synorama from memory.";
inline constexpr std::string_view kRemoved = "Synorama successfully removed from memory.";
inline constexpr std::string_view kRemovalRefused = "Unable to remove from memory.";
inline constexpr std::string_view kNotResident = "Synorama is not resident in memory.";
inline constexpr std::string_view kAlreadyInMemory = "Synorama already in memory";
inline constexpr std::string_view kUseKeyBefore = "  Use ";
inline constexpr std::string_view kUseKeyAfter = " to activate";
inline constexpr std::string_view kUseRemoval = "  Use SYNORAMA /U to remove from memory";
inline constexpr std::string_view kBannerVersion = "    Version ";
inline constexpr std::string_view kFrameUse = "Use ";
inline constexpr std::string_view kFrameToActivate = " to activate ";

// The default hot key's name.
inline constexpr std::string_view kDefaultHotKeyText = "Control - Left Shift";

// Word entry prompt.
inline constexpr std::string_view kEnterWord = "Enter Word to Search For:";

// Results window.
inline constexpr std::string_view kSearching = "Searching......";
inline constexpr std::string_view kEmptyField = "_______________";
// Each key help line, this one included with its two arrow bytes, is padded to 21 characters.
inline constexpr std::string_view kKeyHelpScroll = "\x20\x18\x20\x19  Scroll Synonyms";  // arrows: characters 24 and 25
inline constexpr std::string_view kKeyHelpFind = "  F   Find A Word    ";
inline constexpr std::string_view kKeyHelpBack = "  B   Back Track     ";
inline constexpr std::string_view kKeyHelpAlternate = "<Ret> Alternate Word ";
inline constexpr std::string_view kKeyHelpReplace = "  R   Replace Word   ";
inline constexpr std::string_view kKeyHelpCopy = "  C   Copy Word      ";
inline constexpr std::string_view kKeyHelpQuit = " Esc  Quit           ";
// Each line is padded to 22 characters, with leading blanks centring the shorter texts.
inline constexpr std::string_view kNotFoundLines[] = {
    "       Not Found      ",
    "         Sorry.       ",
    "F to Find Another Word",
    " C to Continue anyway ",
    "or Q (or ESC) to Quit ",
};
// There are five rows, as many as kNotFoundLines has entries, and rows 13 and 14 are left out
// between them.
inline constexpr int kNotFoundRows[] = {11, 12, 15, 16, 17};
