/*
 * Turns pixels in memory into a complete PNG held in a string, and only then hands that string to
 * whole_file::write, so an image that cannot be encoded never reaches the file. Each write
 * function calls the encode function of its kind, and both of those meet in encode, which checks
 * the sizes, drives libpng and gathers the output through collect. A libpng error jumps back into
 * encode and comes out as false, which write_bytes turns into the error text.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/whole_file.h"

namespace png_writer {
namespace {

// libpng delivers its output in pieces; the io pointer is the string given to png_set_write_fn,
// and appending keeps the pieces in order.
void collect(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// libpng's own messages stay quiet: the caller says what failed.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void no_warning(png_structp, png_const_charp) {}

// Nothing that needs destroying lives between setjmp and the encoding.
// Snaps are written often by the tests: a quick compression level and no
// row filters keep them cheap, and screens and pictures of a few colours
// compress well regardless.
bool encode(std::string& out, int width, int height, std::span<const uint8_t> pixels, bool indexed,
            const std::vector<png_color>& palette) {
    // Bytes a pixel: a 4 by 2 image must bring exactly 8 bytes indexed or 24 in true colour. The
    // row pointers below rely on this check.
    const size_t channels = indexed ? 1 : 3;
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * channels)
        return false;
    if (indexed && (palette.empty() || palette.size() > 256)) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // libpng's signature wants non-const rows, but writing only reads them.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + y * static_cast<size_t>(width) * channels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, no_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below lands here with setjmp nonzero. The string may then hold
    // the beginning of a PNG, so only the return value tells whether it is usable.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, collect, no_flush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes it out ahead of the pixels.
    if (indexed) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_bytes(const std::string& path, bool encoded, const std::string& bytes, std::string& error) {
    if (!encoded) {
        error = "cannot encode " + path;
        return false;
    }
    return whole_file::write(path, bytes, error);
}

}  // namespace

bool encode_indexed(std::string& out, int width, int height, std::span<const uint8_t> pixels,
                    std::span<const Colour> palette) {
    std::vector<png_color> colours;
    colours.reserve(palette.size());
    for (const Colour& c : palette) colours.push_back({c.red, c.green, c.blue});
    // collect only appends, so bytes left from an earlier use would end up in front of the PNG.
    out.clear();
    return encode(out, width, height, pixels, true, colours);
}

bool encode_true_colour(std::string& out, int width, int height, std::span<const uint8_t> pixels) {
    out.clear();
    return encode(out, width, height, pixels, false, {});
}

bool write_indexed(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                   std::span<const Colour> palette, std::string& error) {
    std::string bytes;
    const bool encoded = encode_indexed(bytes, width, height, pixels, palette);
    return write_bytes(path, encoded, bytes, error);
}

bool write_true_colour(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       std::string& error) {
    std::string bytes;
    const bool encoded = encode_true_colour(bytes, width, height, pixels);
    return write_bytes(path, encoded, bytes, error);
}

}  // namespace png_writer
