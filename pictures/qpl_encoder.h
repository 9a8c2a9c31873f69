// Writing picture records and libraries: images of colour numbers become
// row records of a screen mode's display memory, split into parcels, and
// records are gathered into a .QPL directory. qpltool and the tests build
// their files with this.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pictures/qpl_format.h"

namespace pictures {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // colour numbers, row by row

    uint8_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

enum class Layout { byte_row, nibble };

struct PictureSource {
    Image image;
    int x = 0, y = 0;  // stored position, top left
    Layout layout = Layout::byte_row;
    int mode = 12;
    std::optional<PaletteBlock> palette;
};

// Bytes, or the reason why there are none.
struct Encoded {
    std::vector<uint8_t> bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};

// One picture record (header, palette block, parcels).
Encoded encode_picture(const PictureSource& source);

// Row records by hand.
std::vector<uint8_t> literal_row(std::span<const uint8_t> data);
std::vector<uint8_t> run_row(std::span<const std::pair<uint8_t, uint8_t>> pairs);  // (count, value)

// Fills the parcel table of `header` from the row records (a new parcel when
// the next record would not fit in the parcel buffer) and lays out the
// record. Fails beyond ten parcels.
Encoded assemble_record(PictureHeader header, std::span<const std::vector<uint8_t>> rows,
                        const std::optional<PaletteBlock>& palette = std::nullopt);

struct LibraryEntry {
    std::string name;  // stored as given, padded with blanks or cut to 8
    std::vector<uint8_t> record;
};

// The directory, then the records one after another. Fails beyond 50.
Encoded build_library(std::span<const LibraryEntry> entries);

// Capitals and digits, 1 to 8 of them (after small letters are raised).
bool valid_picture_name(std::string_view name);

// Writes through a temporary file beside `path`, so that a failure never
// leaves a half-written file.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Colours as 8-bit red, green, blue.
using Rgb = std::array<uint8_t, 3>;
Rgb rgb_of_dac(int r6, int g6, int b6);

// PNG files. Indexed images keep their colour numbers; others are mapped
// to the nearest colour of `palette` (first wins on a tie). Only a regular
// file is read, and an image larger than every screen mode is refused from
// its header, before it is decoded.
bool read_png(const std::string& path, std::span<const Rgb> palette, Image& image, std::string& error);
bool write_indexed_png(const std::string& path, const Image& image, std::span<const Rgb> palette, std::string& error);

}  // namespace pictures
