// The one PNG writer: indexed images (one colour number a pixel, with its
// palette) and true-colour ones (red, green, blue a pixel), 8 bits deep,
// written whole or not at all. Snaps, PrtSc and the picture tools use it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace png_writer {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

// An indexed image: `pixels` holds width * height colour numbers, row by
// row, each below palette.size() (at most 256 colours).
bool write_indexed(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                   std::span<const Colour> palette, std::string& error);

// A true-colour image: `pixels` holds width * height * 3 bytes.
bool write_true_colour(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       std::string& error);

// The PNG bytes themselves, for the writers above and for tests; false
// when the image cannot be encoded (a size or palette out of range).
bool encode_indexed(std::string& out, int width, int height, std::span<const uint8_t> pixels,
                    std::span<const Colour> palette);
bool encode_true_colour(std::string& out, int width, int height, std::span<const uint8_t> pixels);

}  // namespace png_writer
