// Photographs and other true-colour images, as a teacher brings them:
// PNG of any colour type and depth, and JPEG (with the orientation tag a
// phone or camera writes). qvlslides makes slides of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// Red, green, blue, one byte each, row by row.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Images larger than this are refused from their header, before decoding.
inline constexpr int64_t largest_photo_pixels = 100'000'000;

// Reads a PNG or a JPEG, told apart by their first bytes. Transparency is
// composited on black; a JPEG is turned upright as its orientation tag
// says. A JPEG may be decoded smaller (by its own halving steps) as long as
// it stays larger than it is once fitted into `fit_width` by `fit_height`:
// a picture that is to become a slide needs no more. False, with a message
// naming the file, for anything but a whole, readable PNG or JPEG file.
bool read_photo(const std::string& path, int fit_width, int fit_height, RgbImage& image, std::string& error);

}  // namespace pictures
