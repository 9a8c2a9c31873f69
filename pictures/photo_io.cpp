// Photographs in: PNG through libpng's simplified reader (every colour type
// and depth comes out as 8-bit RGBA), JPEG through libjpeg, its orientation
// tag through libexif.
#include "pictures/photo_io.h"

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/whole_file.h"

namespace pictures {
namespace {

// Only a regular file is read, and it is opened without waiting for a
// writer (a FIFO never holds the command).
FILE* open_regular_file(const std::string& path, std::string& error) {
    std::string why;
    const int fd = whole_file::open_regular(path, why);
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        error = "cannot read " + path + (why.empty() ? "" : ": " + why);
    }
    return file;
}

bool too_many_pixels(const std::string& path, uint64_t width, uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = path + ": the image has no pixels";
        return true;
    }
    if (width * height > static_cast<uint64_t>(largest_photo_pixels)) {
        error =
            path + ": a " + std::to_string(width) + "x" + std::to_string(height) + " image is more than 100 megapixels";
        return true;
    }
    return false;
}

// Transparent pixels composited on black.
uint8_t on_black(uint8_t value, uint8_t alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

bool read_png_photo(FILE* file, const std::string& path, RgbImage& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, file)) {
        error = path + ": not a readable PNG file (" + png.message + ")";
        return false;
    }
    if (too_many_pixels(path, png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        error = path + ": a damaged or truncated PNG file (" + png.message + ")";
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    const size_t pixels = static_cast<size_t>(png.width) * png.height;
    image.rgb.resize(3 * pixels);
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c) image.rgb[3 * i + c] = on_black(rgba[4 * i + c], rgba[4 * i + 3]);
    return true;
}

// libjpeg's errors, and its warnings (a truncated or corrupt file is only
// a warning to it, decoded on as grey), end the reading with a message.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jpeg_stop(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void jpeg_message(j_common_ptr info, int level) {
    if (level < 0) jpeg_stop(info);
}

// The orientation tag of the APP1 (Exif) marker, 1 when there is none.
int orientation_of(jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (!exif) continue;
        int orientation = 1;
        if (ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
            e && e->format == EXIF_FORMAT_SHORT && e->components >= 1)
            orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
        exif_data_unref(exif);
        if (orientation >= 1 && orientation <= 8) return orientation;
    }
    return 1;
}

// Photoshop's CMYK JPEGs (with the Adobe marker) store the inks inverted.
void cmyk_to_rgb(const uint8_t* ink, uint8_t* rgb, size_t width, bool inverted) {
    for (size_t x = 0; x < width; ++x, ink += 4, rgb += 3) {
        const int k = inverted ? ink[3] : 255 - ink[3];
        for (size_t c = 0; c < 3; ++c) {
            const int left = inverted ? ink[c] : 255 - ink[c];
            rgb[c] = static_cast<uint8_t>((left * k + 127) / 255);
        }
    }
}

struct JpegRead {
    int fit_width, fit_height;
    RgbImage image;
    int orientation = 1;
    std::string refusal;  // ours, when the header says no
};

// Everything libjpeg may jump out of, away from the frame that set the jump.
[[gnu::noinline]] void jpeg_rows(jpeg_decompress_struct& info, const std::string& path, JpegRead& out) {
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (too_many_pixels(path, info.image_width, info.image_height, out.refusal)) return;
    out.orientation = orientation_of(info);
    const bool turned = out.orientation >= 5;
    const double w = turned ? info.image_height : info.image_width;
    const double h = turned ? info.image_width : info.image_height;
    // The decoder's own 1/2, 1/4 and 1/8 steps average whole blocks; they are
    // taken while the picture stays at least as large as its slide.
    const double room = std::max(w / out.fit_width, h / out.fit_height);
    unsigned denominator = 1;
    while (denominator < 8 && 2.0 * denominator <= room) denominator *= 2;
    info.scale_num = 1;
    info.scale_denom = denominator;
    // Printers' JPEGs hold CMYK (or YCCK), which the decoder gives as CMYK only.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    out.image.width = static_cast<int>(info.output_width);
    out.image.height = static_cast<int>(info.output_height);
    const size_t width = info.output_width, stride = 3 * width;
    out.image.rgb.resize(stride * info.output_height);
    std::vector<uint8_t> ink(cmyk ? 4 * width : 0);
    while (info.output_scanline < info.output_height) {
        uint8_t* rgb = out.image.rgb.data() + stride * info.output_scanline;
        JSAMPROW row = cmyk ? ink.data() : rgb;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) cmyk_to_rgb(ink.data(), rgb, width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
}

// Where the pixel at (x, y) of the upright picture lies in the stored one,
// for the eight orientations of the tag.
RgbImage upright(const RgbImage& in, int orientation) {
    if (orientation == 1) return in;
    const bool turned = orientation >= 5;
    RgbImage out;
    out.width = turned ? in.height : in.width;
    out.height = turned ? in.width : in.height;
    out.rgb.resize(in.rgb.size());
    const int w = in.width, h = in.height;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = h - 1 - x; break;
                case 7: sx = w - 1 - y, sy = h - 1 - x; break;
                default: sx = w - 1 - y, sy = x; break;  // 8
            }
            std::memcpy(
                &out.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x))],
                &in.rgb[3 * (static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx))], 3);
        }
    return out;
}

bool read_jpeg_photo(FILE* file, const std::string& path, int fit_width, int fit_height, RgbImage& image,
                     std::string& error) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_stop;
    errors.manager.emit_message = jpeg_message;
    JpegRead read{fit_width, fit_height, {}, 1, {}};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        error = path + ": a damaged or truncated JPEG file (" + errors.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_rows(info, path, read);
    jpeg_destroy_decompress(&info);
    if (!read.refusal.empty()) {
        error = read.refusal;
        return false;
    }
    image = upright(read.image, read.orientation);
    return true;
}

}  // namespace

bool read_photo(const std::string& path, int fit_width, int fit_height, RgbImage& image, std::string& error) {
    FILE* file = open_regular_file(path, error);
    if (!file) return false;
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    bool ok = false;
    if (got == 8 && png_sig_cmp(head, 0, 8) == 0)
        ok = read_png_photo(file, path, image, error);
    else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        ok = read_jpeg_photo(file, path, fit_width, fit_height, image, error);
    else if (std::ferror(file))
        error = "cannot read " + path + ": " + std::strerror(errno);
    else
        error = path + ": not a PNG or JPEG image";
    std::fclose(file);
    return ok;
}

}  // namespace pictures
