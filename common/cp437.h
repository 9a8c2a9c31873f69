// Code page 437, the PC's character set, as Unicode: shared by the font
// generator and the font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The code point character c shows. The control codes 01h-1Fh are the PC's
// graphic symbols; NUL shows as a blank.
char32_t unicode(uint8_t c);

// A code point as UTF-8.
std::string utf8(char32_t code_point);

// The code of the character that shows `code_point`: ASCII as it is, the
// upper half from the table; -1 when the code page has none.
int code_of(char32_t code_point);

// A UTF-8 text (the data files' sources) as code page 437 bytes. False, with
// the reason in `error`, for a character the code page lacks or bad UTF-8.
bool from_utf8(std::string_view text, std::string& out, std::string& error);

}  // namespace cp437
