// Code page 437, the PC's character set, as Unicode: shared by the font
// generator and the font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cp437 {

// The code point character c shows. The control codes 01h-1Fh are the PC's
// graphic symbols; NUL shows as a blank.
char32_t unicode(uint8_t c);

// A code point as UTF-8.
std::string utf8(char32_t code_point);

// The character that shows code point `code_point`, if the code page has
// one. A blank is 20h (not the NUL that also shows as one).
std::optional<uint8_t> code_of(char32_t code_point);

// UTF-8 text as code page 437 bytes. False when the text is no UTF-8 or
// holds a character outside the code page; `bad` then names it.
bool from_utf8(std::string_view text, std::string& out, std::string& bad);

// The lines of a UTF-8 text (ended by LF or CR LF) as code page 437 bytes,
// without their ends. False at the first line that from_utf8 refuses:
// `bad` names the character, `line` is that line's number from 1.
bool lines_from_utf8(std::string_view text, std::vector<std::string>& lines, std::string& bad, int& line);

}  // namespace cp437
