// QVLSETUP.INI: three 36-byte records of blank-padded text, shared by the
// programs, and what the records say: record 1 the caller, record 2 the
// tutorial mode, record 3 the command line. One reading rule for all of
// them, and one for the programs that only read it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace setup {

inline constexpr int record_length = 36;
inline constexpr int file_number = 4;
inline constexpr const char* file_name = "QVLSETUP.INI";

using Records = std::array<std::string, 3>;  // each exactly 36 characters

// A text as a 36-character field: padded with blanks or cut.
std::string field(std::string_view text);
Records default_records();  // CALLEDFROM=SELF, MENUMODE=NORMAL, COMMANDLINE=NONE

// The count rule: the file's length divided by 36. Opens (creating a
// missing file empty, as DOS does), counts and closes; -1 when the file
// cannot be opened or measured.
int count_records();

// The shared rule: with a count of 3 the records are read as they stand,
// `unusable` is cleared and true returned; otherwise the defaults are taken.
bool read_setup_file(Records& records, bool& unusable);

// Writes one record (1 to 3) at its place; false on any failure.
bool write_record(int record, std::string_view text);

// Record tests look for the text anywhere in the record.
bool record_contains(const std::string& record, std::string_view text);

// The start-up of the programs that only read the file (the installer and
// the catalogue): the count rule first, the defaults unless it is 3 (and
// `unusable` set), else the shared rule. A missing file is left behind
// empty by the count's open, as DOS makes it; the menu fills it at its next
// start.
void read_without_writing(Records& records, bool& unusable);

// Record 1, the caller: the menu writes "CALLEDFROM=SELF" at every start and
// "CALLEDFROM=QVLMENU" before it starts a program, which then goes back to
// it.
inline constexpr std::string_view called_from_self = "CALLEDFROM=SELF";
inline constexpr std::string_view called_from_menu = "CALLEDFROM=QVLMENU";
bool called_by_menu(const Records& records);   // record 1 contains "=QVLMENU"
bool started_by_hand(const Records& records);  // record 1 contains "=SELF"

// Closing the window ends the package's run, not only the program: a
// record 1 that says the menu called is set back to "CALLEDFROM=SELF" (the
// menu's own value at its start), so that the next program started by
// hand behaves as one. Only that record is written, whole; a file that is
// missing or not of 3 records is left as it is. Every program calls this
// at its start.
void reset_caller_when_run_ends();

// Record 2, the tutorial mode: "MENUMODE=" and NORMAL, CREATE or TEACH.
inline constexpr std::string_view mode_key = "MENUMODE=";
std::string mode_record(std::string_view mode);
// What stands after the record's first "=" (the whole record without one),
// trailing blanks left off.
std::string mode_of_record(const std::string& record);

// Record 3, the command line: "COMMANDLINE=NONE" in NORMAL mode, otherwise
// the mode word, ":" and the slideset's name ("CREATE:ABC", "TEACH:ABC").
std::string command_line_record(std::string_view mode, std::string_view name);
// Record 3 starts with the mode word and ":".
bool names_slideset(const std::string& record, std::string_view mode);
// The name in record 3 as the menu reads it: the record without trailing
// blanks, from the character after the mode word and its colon (counted
// from the start, whatever stands there); empty when the record is shorter.
std::string slideset_name_of(const std::string& record, std::string_view mode);

}  // namespace setup
