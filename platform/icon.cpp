/*
 * Decodes the built-in PNG in two libpng steps: the header for the size, then the pixels.
 */
#include "platform/icon.h"

#include <png.h>

#include <cstddef>

namespace icon {
extern const unsigned char icon_png[];
extern const std::size_t icon_png_size;

bool rgba(std::vector<uint32_t>& pixels, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, icon_png, icon_png_size) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    // Four bytes a pixel fit one uint32_t; the stride 0 below packs rows without gaps.
    pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    // A failed decode leaves both untouched, though pixels is already resized.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

}  // namespace icon
