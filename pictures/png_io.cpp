// PNG reading and writing for the picture writer, through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <limits>

#include "qpl_encoder.h"

namespace pictures {
namespace {

// What libpng fills in; kept outside the setjmp frame's locals.
struct Decoded {
    png_uint_32 width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> data;  // one byte per pixel (indexed) or three (RGB)
    std::vector<png_bytep> rows;
};

void no_warnings(png_structp, png_const_charp) {}
void read_rows(png_structp png, png_infop info, FILE* file, Decoded& out);
void write_rows(png_structp png, png_infop info, FILE* file, const Image& image, const std::vector<png_color>& colours);

bool decode(FILE* file, Decoded& out, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, no_warnings);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not a readable PNG file";
        return false;
    }
    read_rows(png, info, file, out);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Everything libpng may jump out of, away from the frame that set the jump.
[[gnu::noinline]] void read_rows(png_structp png, png_infop info, FILE* file, Decoded& out) {
    png_set_user_limits(png, 16384, 16384);
    png_init_io(png, file);
    png_read_info(png, info);
    int colour_type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    out.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed) {
        if (depth < 8) png_set_packing(png);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (depth < 8) png_set_expand(png);
        png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    size_t per_pixel = out.indexed ? 1 : 3;
    if (png_get_rowbytes(png, info) != out.width * per_pixel) png_error(png, "unexpected row layout");
    out.data.resize(static_cast<size_t>(out.width) * out.height * per_pixel);
    out.rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) out.rows[y] = out.data.data() + y * out.width * per_pixel;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
}

bool encode(FILE* file, const Image& image, std::span<const Rgb> palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, no_warnings);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_color> colours(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    write_rows(png, info, file, image, colours);
    png_destroy_write_struct(&png, &info);
    return true;
}

[[gnu::noinline]] void write_rows(png_structp png, png_infop info, FILE* file, const Image& image,
                                  const std::vector<png_color>& colours) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
    png_write_end(png, nullptr);
}

}  // namespace

bool read_png(const std::string& path, std::span<const Rgb> palette, Image& image, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    Decoded decoded;
    std::string why;
    bool ok = decode(file, decoded, why);
    std::fclose(file);
    if (!ok) {
        error = path + ": " + (why.empty() ? "not a readable PNG file" : why);
        return false;
    }
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    if (decoded.indexed) {
        image.pixels = std::move(decoded.data);
        return true;
    }
    if (palette.empty()) {
        error = path + ": a true-colour image needs a palette to map to";
        return false;
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* c = decoded.data.data() + 3 * i;
        long best = std::numeric_limits<long>::max();
        for (size_t k = 0; k < palette.size(); ++k) {
            long dr = c[0] - palette[k][0], dg = c[1] - palette[k][1], db = c[2] - palette[k][2];
            long d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                image.pixels[i] = static_cast<uint8_t>(k);
            }
        }
    }
    return true;
}

bool write_indexed_png(const std::string& path, const Image& image, std::span<const Rgb> palette,
                       std::string& error) {
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && encode(file, image, palette);
    if (file && std::fclose(file) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
    }
    return ok;
}

}  // namespace pictures
