// The 8x16 character set (code page 437), shaped like the VGA's standard
// set: taken from a Debian console font at build time, the block elements
// drawn geometrically.
#pragma once

#include <cstdint>
#include <string>

namespace font {

inline constexpr int glyph_height = 16;

// Row r (0..15) of the glyph of code page 437 character c, bit 7 leftmost.
const uint8_t* glyph(uint8_t c);

// The character as UTF-8.
const char* utf8(uint8_t c);

// The character whose glyph is exactly these 16 rows, or -1.
int recognise(const uint8_t rows[glyph_height]);

}  // namespace font
