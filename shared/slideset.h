// The slideset record: the first 136 bytes of a slideset's marker file
// (<slideset>.QVL) and the one record layout of the control database
// QVL_CTRL.DTA. The installer copies it byte for byte; the menu lists the
// installed slidesets by its settings-file name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace slideset {

inline constexpr int record_length = 136;
inline constexpr const char* control_database = "QVL_CTRL.DTA";

// Escape, "QVL01", line feed, carriage return.
inline constexpr std::array<uint8_t, 8> signature{0x1B, 'Q', 'V', 'L', '0', '1', 0x0A, 0x0D};

// Where each field lies in the record.
struct Field {
    int offset;
    int size;
};
inline constexpr Field signature_field{0, 8};
inline constexpr Field settings_name_field{8, 13};
inline constexpr Field name_field{21, 13};
inline constexpr Field text_field_1{34, 40};
inline constexpr Field text_field_2{74, 33};
inline constexpr Field tutorial_name_field{107, 13};
inline constexpr Field reserved_field_1{120, 4};
inline constexpr Field tutorial_flag_field{124, 2};
inline constexpr Field reserved_field_2{126, 10};

// The other files a slideset is made of.
inline constexpr int settings_record_length = 49;
inline constexpr int tutorial_record_length = 86;
inline constexpr int tutorial_records = 400;

using Record = std::array<uint8_t, record_length>;

// The record as the installer holds it before a marker file is read: no
// signature, name fields all zero bytes, text fields all blanks.
Record empty_record();

bool has_signature(const Record& record);

// A field exactly as stored (all of its bytes, zero bytes included).
std::string field_text(const Record& record, Field field);
// A name field up to its first zero byte.
std::string field_name(const Record& record, Field field);
// Stores `text` in a field: cut when too long, the rest filled with `fill`.
void set_field(Record& record, Field field, std::string_view text, char fill);

int16_t tutorial_flag(const Record& record);
void set_tutorial_flag(Record& record, int16_t flag);

// The picture library of a slideset, derived from its settings-file name:
// cut after the "." of the first ".SET" and followed by "QPL" (ABC.SET
// gives ABC.QPL); just "QPL" when there is no ".SET".
std::string picture_library_name(std::string_view settings_name);

// A sound record naming these files: signature, the names, the text fields
// blank and everything else zero.
Record make_record(std::string_view settings_name, std::string_view tutorial_name, int16_t flag);

// Records in a control database of `bytes` bytes (whole records only).
long record_count(int64_t bytes);

// Reads record n (from 1) of the control database open as file `number`
// (random access, record length 136).
bool read_control_record(int number, long n, Record& record);

}  // namespace slideset
