// The few text rules of the DOS programs: upper-casing as the programs did
// it (the letters a to z only), blank trimming, fixed-length fields, the
// "anywhere in the text" test the programs make of their records, and the
// 8.3 names DOS can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos_text {

char upper(char c);
std::string upper(std::string_view text);
std::string_view without_leading_blanks(std::string_view text);
std::string_view without_trailing_blanks(std::string_view text);
// A fixed-length field: padded with blanks, cut when too long.
std::string padded(std::string_view text, size_t length);
bool contains(std::string_view text, std::string_view part);
// An 8.3 name split in two: a base of 1 to 8 characters, an extension of
// up to 3 after one dot, none of them a blank, a control character or one
// DOS refuses in names (a path separator, a drive colon, wildcards...).
// False for a name DOS could not hold.
bool split_83(std::string_view name, std::string& base, std::string& extension);

}  // namespace dos_text
