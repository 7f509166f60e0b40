// Every text the full-screen editor shows, word for word, and the lines
// it prints when it cannot start. Code page 437 bytes.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::string_view kTitle = "   Lexicord V5.0  ";
inline constexpr std::string_view kSearching = "Searching......";
inline constexpr std::string_view kMovingSynonyms = "MOVING SYNONYMS";

// The key help beside the list, rows 12 to 21 (trailing blanks included).
inline constexpr std::array<std::string_view, 10> kEditorHelpPanel{
    "\x18  \x19 Synonym Up/Dn   ",
    "PgUp Word Up       ",
    "PgDn Word Down     ",
    " F   Find a word   ",
    " A   Add a Synonym ",
    " D   Delete Synonym",
    "INS  Add a New Word",
    "DEL  Delete Entry  ",
    " B   Back Track    ",
    "ESC  Quit",
};

inline constexpr std::string_view kFindLabel = "Enter Word to Search For:";
inline constexpr std::string_view kAddSynonymLabel = "Enter Synonym to Add:";
inline constexpr std::string_view kAddNewWordLabel = "Enter New Word for Database:";
inline constexpr std::string_view kDeletePrefix = "Delete ";
inline constexpr std::string_view kDeleteSuffix = "?  Y/N";

// A change the files did not take, shown until a key is pressed.
inline constexpr std::string_view kEntryFullNotice = "Entry full - not added";
inline constexpr std::string_view kDatabaseFullNotice = "Database full - not added";
inline constexpr std::string_view kWriteFailedNotice = "Write failed - list reread from disk";
inline constexpr std::string_view kWriteFailedBecause = "Write failed - ";  // and the system's reason
inline constexpr std::string_view kLogFailedNotice = "Done - change log not written";
inline constexpr std::string_view kNotAllowedNotice = "Not allowed here - nothing changed";

// One line on standard error when the editor cannot start; status 1.
inline constexpr std::string_view kNoTerminalLine = "lexicord: the editor needs a terminal (none could be opened)\n";
inline constexpr std::string_view kTooSmallLine = "lexicord: the editor needs a terminal of at least 80 x 25\n";
inline constexpr std::string_view kSecondEditorLine = "lexicord: another lexicord is editing this database\n";
