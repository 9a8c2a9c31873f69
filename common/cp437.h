// Code page 437, the PC's character set, as Unicode: shared by the font
// generator and the font.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// The code point character c shows. The control codes 01h-1Fh are the PC's
// graphic symbols; NUL shows as a blank.
char32_t unicode(uint8_t c);

// A code point as UTF-8.
std::string utf8(char32_t code_point);

}  // namespace cp437
