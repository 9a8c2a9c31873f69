// PNG reading for the picture writer, through libpng; the writing is the
// platform's one PNG writer.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include "pictures/qpl_encoder.h"
#include "platform/png_writer.h"
#include "platform/whole_file.h"

namespace pictures {
namespace {

// What libpng fills in; kept outside the setjmp frame's locals.
struct Decoded {
    png_uint_32 width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> data;  // one byte per pixel (indexed) or three (RGB)
    // These point into `data`, which must not be resized once they are set.
    std::vector<png_bytep> rows;
    std::string why;  // libpng's reason, or ours, when the reading stopped
    bool too_large = false;
};

// No screen mode is wider or taller than these.
struct Largest {
    png_uint_32 width = 0, height = 0;
};

// Width and height are maximised separately, so the two may come from different modes.
Largest largest_screen() {
    Largest largest;
    for (const ModeEntry& m : mode_table()) {
        largest.width = std::max(largest.width, static_cast<png_uint_32>(m.width));
        largest.height = std::max(largest.height, static_cast<png_uint_32>(m.height));
    }
    return largest;
}

void no_warnings(png_structp, png_const_charp) {}

// libpng's errors end the reading quietly: the reason goes into the
// message of the caller, never onto stderr of its own.
[[noreturn]] void quiet_error(png_structp png, png_const_charp message) {
    // The error pointer is the `why` that decode gave to png_create_read_struct, so the text
    // survives the jump.
    if (auto* why = static_cast<std::string*>(png_get_error_ptr(png))) *why = message ? message : "";
    png_longjmp(png, 1);
}
void read_rows(png_structp png, png_infop info, FILE* file, Decoded& out);

bool decode(FILE* file, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.why, quiet_error, no_warnings);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Errors inside read_rows come back here. `png` and `info` are not changed between setjmp and
    // the jump, so their values are still defined and both structures can be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    read_rows(png, info, file, out);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Everything libpng may jump out of, away from the frame that set the jump.
[[gnu::noinline]] void read_rows(png_structp png, png_infop info, FILE* file, Decoded& out) {
    // The size is judged from the header, against the screens, before
    // anything of the image's size is allocated.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(png, file);
    png_read_info(png, info);
    const Largest largest = largest_screen();
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    // The limits above are at libpng's maximum so that an oversized image gets as far as this
    // check and its own message.
    if (out.width > largest.width || out.height > largest.height) {
        out.too_large = true;
        out.why = "a " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                  " image is larger than any screen (at most " + std::to_string(largest.width) + " wide and " +
                  std::to_string(largest.height) + " high)";
        // Jumping directly, not through png_error, keeps the `why` just written. No destructors
        // run on the way, so this function's locals must stay trivially destructible; the vectors
        // belong to the caller's Decoded.
        png_longjmp(png, 1);
    }
    int colour_type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    out.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed) {
        // Pixels of 1, 2 or 4 bits are spread to one byte each: at 4 bits, the byte 0x3A becomes 3
        // and 10.
        if (depth < 8) png_set_packing(png);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        // Expansion can also turn a transparency chunk into an alpha channel. The strip below
        // removes it again, so that three bytes per pixel remain and transparency is dropped, not
        // blended.
        if (depth < 8) png_set_expand(png);
        png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    // The transformations must be requested before this call, which brings `info` up to date with
    // them; the row size checked below depends on it.
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    size_t per_pixel = out.indexed ? 1 : 3;
    // The rows are laid out exactly this far apart, 1920 bytes for 640 RGB pixels. A longer row
    // from libpng would run into the next one, and the last past the end of `data`.
    if (png_get_rowbytes(png, info) != out.width * per_pixel) png_error(png, "unexpected row layout");
    out.data.resize(static_cast<size_t>(out.width) * out.height * per_pixel);
    out.rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) out.rows[y] = out.data.data() + y * out.width * per_pixel;
    png_read_image(png, out.rows.data());
    // Reading on to the end of the file makes damage after the image data fail too.
    png_read_end(png, nullptr);
}

}  // namespace

bool read_png(const std::string& path, std::span<const Rgb> palette, Image& image, std::string& error) {
    std::string why;
    const int fd = whole_file::open_regular(path, why);
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when
        // fdopen fails is it closed by hand.
        if (fd >= 0) ::close(fd);
        error = "cannot open " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    Decoded decoded;
    bool ok = decode(file, decoded);
    std::fclose(file);
    if (!ok) {
        error = path + ": " +
                (decoded.too_large ? decoded.why
                                   : "not a readable PNG file" + (decoded.why.empty() ? "" : " (" + decoded.why + ")"));
        return false;
    }
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    // Indices pass through unchanged, and neither the file's palette nor the caller's is
    // consulted, so they must already be the screen's colour numbers.
    if (decoded.indexed) {
        image.pixels = std::move(decoded.data);
        return true;
    }
    // The image's size is already overwritten at this point, so `image` is usable only after a
    // true result.
    if (palette.empty()) {
        error = path + ": a true-colour image needs a palette to map to";
        return false;
    }
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* c = decoded.data.data() + 3 * i;
        long best = std::numeric_limits<long>::max();
        for (size_t k = 0; k < palette.size(); ++k) {
            long dr = c[0] - palette[k][0], dg = c[1] - palette[k][1], db = c[2] - palette[k][2];
            long d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lower index on a tie: for red 100, entries with red
            // 90 and 110 are both at distance 100 and the first wins. Indices are stored in a
            // byte, so the palette may hold at most 256 entries.
            if (d < best) {
                best = d;
                image.pixels[i] = static_cast<uint8_t>(k);
            }
        }
    }
    return true;
}

bool write_indexed_png(const std::string& path, const Image& image, std::span<const Rgb> palette, std::string& error) {
    std::vector<png_writer::Colour> colours;
    for (const Rgb& c : palette) colours.push_back({c[0], c[1], c[2]});
    return png_writer::write_indexed(path, image.width, image.height, image.pixels, colours, error);
}

}  // namespace pictures
