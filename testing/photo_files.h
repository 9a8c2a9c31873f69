// For tests and fuzz seeds: JPEG files of known pixels, with the Exif
// orientation tag a camera or phone writes, through libjpeg and libexif.
#pragma once

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testing_support {

// `rgb` holds width times height pixels of three bytes, row by row. An
// orientation of 0 writes no Exif marker at all. With `cmyk` the file holds
// inks, as printers' files do: stored inverted, as Photoshop stores them,
// under an Adobe marker.
inline std::vector<uint8_t> jpeg_file(int width, int height, const std::vector<uint8_t>& rgb, int orientation,
                                      int quality = 95, bool cmyk = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 0) {
        ExifData* exif = exif_data_new();
        exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
        unsigned char* marker = nullptr;
        unsigned int length = 0;
        exif_data_save_data(exif, &marker, &length);
        jpeg_write_marker(&info, JPEG_APP0 + 1, marker, length);
        std::free(marker);
        exif_entry_unref(entry);
        exif_data_unref(exif);
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> inks;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[info.next_scanline * stride]);
        if (cmyk) {
            // No black ink; cyan, magenta and yellow inverted are red, green and blue.
            inks.clear();
            for (size_t x = 0; x < static_cast<size_t>(width); ++x)
                inks.insert(inks.end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255});
            row = inks.data();
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(bytes, bytes + size);
    std::free(bytes);
    return file;
}

}  // namespace testing_support
