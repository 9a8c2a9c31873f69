// The few text rules of the DOS programs: upper-casing of the letters a to
// z only (an accented letter stays as it is), blank trimming, fixed-length fields, and the
// "anywhere in the text" test the programs make of their records.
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

}  // namespace dos_text
