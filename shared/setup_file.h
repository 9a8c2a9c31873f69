// QVLSETUP.INI: three 36-byte records of blank-padded text, shared by the
// three programs. One reading rule for all of them.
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

}  // namespace setup
