// For tests: a snap's NAME.png read back as the colour numbers the screen
// showed (the snap is an indexed PNG whose pixel values are those numbers),
// and its palette.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct SnapPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;                 // row by row; empty when unreadable
    std::vector<std::array<uint8_t, 3>> palette;  // 8-bit RGB of each colour number
    uint8_t at(int x, int y) const { return indices[size_t(y) * size_t(width) + size_t(x)]; }
};

// Everything libpng may jump out of, away from the frame that set the jump.
[[gnu::noinline]] inline void read_snap_rows(png_structp png, png_infop info, FILE* file, SnapPixels& out,
                                             std::vector<png_bytep>& rows) {
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
        png_error(png, "not an indexed snap");
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    out.indices.assign(size_t(out.width) * size_t(out.height), 0);
    rows.resize(size_t(out.height));
    for (int y = 0; y < out.height; ++y) rows[size_t(y)] = out.indices.data() + size_t(y) * size_t(out.width);
    png_read_image(png, rows.data());
}

inline bool read_snap_into(FILE* file, SnapPixels& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    read_snap_rows(png, info, file, out, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Empty `indices` when the file is missing, unreadable or not indexed.
inline SnapPixels read_snap(const std::string& png_path) {
    SnapPixels out;
    std::vector<png_bytep> rows;
    FILE* file = std::fopen(png_path.c_str(), "rb");
    if (file == nullptr) return out;
    bool ok = read_snap_into(file, out, rows);
    std::fclose(file);
    return ok ? out : SnapPixels{};
}

// The colour numbers alone, as a plain call.
inline std::vector<uint8_t> read_snap_indices(const std::string& png_path, int& width, int& height) {
    SnapPixels snap = read_snap(png_path);
    width = snap.width;
    height = snap.height;
    return snap.indices;
}

}  // namespace testing_support
