// Writes the fuzzers' seed corpora, made with our own writers:
//   DIR/pictures: libraries and picture files of every layout and class, a
//     library of 50 entries, a picture of ten full parcels, and the choices
//     that lead the programs' routines to each library name and notice;
//   DIR/png: images of every PNG colour type and depth, for `qpltool build`;
//   DIR/photo: photographs for qvlslides, those PNGs whole and JPEGs.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pictures/qpl_encoder.h"
#include "testing/photo_files.h"

namespace {

using namespace pictures;
namespace fs = std::filesystem;

Image image(int width, int height, int colours) {
    Image img;
    img.width = width;
    img.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.pixels.push_back(static_cast<uint8_t>((x / 3 + y * 5 + x * y) % colours));
    return img;
}

bool save(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (write_file_atomically((dir / name).string(), bytes, error)) return true;
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    return false;
}

// The fuzzers choose the mode by its place in the mode table.
uint8_t mode_index(int mode) {
    for (size_t k = 0; k < mode_table().size(); ++k)
        if (mode_table()[k].number == mode) return static_cast<uint8_t>(k);
    return 0;
}

std::vector<uint8_t> encoded(const PictureSource& source, const char* what) {
    Encoded record = encode_picture(source);
    if (!record.ok()) {
        std::fprintf(stderr, "make_fuzz_seeds: %s: %s\n", what, record.error.c_str());
        std::exit(1);
    }
    return record.bytes;
}

// A full screen of mode 12 whose row records are runs of one byte each:
// 1920 records of 162 bytes, ten parcels that fill the buffer.
std::vector<uint8_t> ten_full_parcels() {
    PictureHeader h;
    h.x2 = 639;
    h.y2 = 479;
    h.row_width = 80;
    h.info_byte = 12;
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 480 * 4; ++r) {
        std::vector<std::pair<uint8_t, uint8_t>> pairs;
        for (int b = 0; b < 80; ++b) pairs.emplace_back(1, static_cast<uint8_t>(r * 7 + b * 13));
        rows.push_back(run_row(pairs));
    }
    Encoded e = assemble_record(h, rows);
    if (!e.ok() || e.bytes[5] != max_parcels - 1) {
        std::fprintf(stderr, "make_fuzz_seeds: the ten-parcel picture: %s\n", e.error.c_str());
        std::exit(1);
    }
    return e.bytes;
}

bool picture_seeds(const fs::path& dir) {
    struct Seed {
        const char* name;
        int mode;
        Layout layout;
        int width, height, x, y;
        bool palette;
    } seeds[] = {
        {"planar_bytes", 12, Layout::byte_row, 45, 12, 5, 3, false},
        {"planar_nibble", 12, Layout::nibble, 21, 9, 3, 7, false},
        {"planar_palette", 12, Layout::byte_row, 30, 4, 16, 0, true},
        {"planar_flat", 12, Layout::byte_row, 640, 8, 0, 100, false},
        {"mode8_nibble", 8, Layout::nibble, 33, 5, 1, 1, false},
        {"interleaved_1", 1, Layout::byte_row, 25, 9, 2, 3, false},
        {"interleaved_2", 2, Layout::byte_row, 60, 5, 9, 1, false},
        {"linear", 13, Layout::byte_row, 20, 7, 4, 4, false},
        {"parcels", 12, Layout::byte_row, 640, 110, 0, 0, false},
    };
    bool ok = true;
    for (const Seed& s : seeds) {
        const ModeEntry* m = find_mode_entry(s.mode);
        PictureSource source{image(s.width, s.height, m->colours), s.x, s.y, s.layout, s.mode, std::nullopt};
        if (s.palette) source.palette = PaletteBlock{};
        std::vector<uint8_t> record = encoded(source, s.name);
        std::vector<LibraryEntry> entries{{"PIC", record}, {"TWO", record}};
        Encoded library = build_library(entries);
        library.bytes[1] = mode_index(s.mode);
        ok = save(dir, std::string(s.name) + ".QPL", library.bytes) && ok;
        ok = save(dir, std::string(s.name) + ".QPX", record) && ok;
    }

    // Fifty entries, each its own small picture, in the choices that lead
    // the routines to every library name, program and notice.
    std::vector<LibraryEntry> fifty;
    for (int i = 0; i < directory_entries; ++i) {
        PictureSource source{
            image(9 + i, 2 + i % 5, 16), i * 3, i * 7, i % 2 ? Layout::nibble : Layout::byte_row, 12, std::nullopt};
        fifty.push_back({"P" + std::to_string(i + 1), encoded(source, "fifty")});
    }
    Encoded many = build_library(fifty);
    for (int choice = 0; choice < 16; ++choice) {
        // bit 3 the catalogue, bits 4 and 5 the name, bit 6 the program's
        // own library present, bit 7 extract
        many.bytes[1] = static_cast<uint8_t>(mode_index(12) | ((choice & 1) << 3) | ((choice >> 1 & 3) << 4) |
                                             ((choice >> 3 & 1) << 6));
        if (choice == 5) many.bytes[1] |= 0x80;
        ok = save(dir, "fifty_" + std::to_string(choice) + ".QPL", many.bytes) && ok;
    }

    std::vector<uint8_t> ten = ten_full_parcels();
    std::vector<LibraryEntry> one{{"TEN", ten}};
    Encoded ten_library = build_library(one);
    ten_library.bytes[1] = mode_index(12);
    ok = save(dir, "ten_parcels.QPL", ten_library.bytes) && ok;
    ok = save(dir, "ten_parcels.QPX", ten) && ok;
    return ok;
}

// A PNG in memory through libpng's writer, rows from a formula.
struct PngSeed {
    const char* name;
    int colour_type, depth;
    bool interlaced;
    int width, height;
    uint8_t mode_choice, layout_palette, x, y;
};

void to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void no_flush(png_structp) {}

std::vector<uint8_t> png_file(const PngSeed& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "make_fuzz_seeds: %s: libpng failed\n", s.name);
        std::exit(1);
    }
    png_set_write_fn(png, &out, to_vector, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth,
                 s.colour_type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << s.depth); ++i)
            colours.push_back(
                {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 5)});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    // Palette seeds keep to 16 colours (4 for 2-bit, 2 for 1-bit) so that
    // they build; the others take what comes.
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < s.height; ++y) {
            std::vector<uint8_t> row(row_bytes);
            for (size_t b = 0; b < row_bytes; ++b) {
                uint8_t v = static_cast<uint8_t>(b * 29 + y * 11);
                if (s.colour_type == PNG_COLOR_TYPE_PALETTE && s.depth == 8) v &= 0x0F;
                row[b] = v;
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool png_seeds(const fs::path& dir, const fs::path& photo_dir) {
    const uint8_t m1 = mode_index(1), m2 = mode_index(2), m12 = mode_index(12), m13 = mode_index(13),
                  m9 = mode_index(9);
    const PngSeed seeds[] = {
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, 40, 12, m12, 0, 5, 3},
        {"palette8_nibble", PNG_COLOR_TYPE_PALETTE, 8, false, 33, 9, m12, 1, 3, 7},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, 37, 6, m9, 1, 11, 2},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, 25, 9, m1, 0, 2, 3},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, true, 60, 5, m2, 0, 9, 1},
        {"palette_mode13", PNG_COLOR_TYPE_PALETTE, 8, false, 20, 7, m13, 0, 4, 4},
        {"gray1", PNG_COLOR_TYPE_GRAY, 1, false, 19, 4, m12, 2, 0, 0},
        {"gray8", PNG_COLOR_TYPE_GRAY, 8, false, 16, 16, m12, 4, 1, 1},
        {"gray16", PNG_COLOR_TYPE_GRAY, 16, true, 12, 5, m12, 6, 7, 2},
        {"gray_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 10, 3, m13, 0, 3, 3},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, 24, 6, m12, 8, 0, 9},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, 9, 3, m12, 3, 2, 2},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 14, 7, m12, 5, 8, 8},
    };
    bool ok = true;
    for (const PngSeed& s : seeds) {
        std::vector<uint8_t> file = png_file(s);
        std::vector<uint8_t> seed{s.mode_choice, s.layout_palette, s.x, s.y};
        seed.insert(seed.end(), file.begin() + 8, file.end());  // without the signature
        ok = save(dir, std::string(s.name) + ".seed", seed) && ok;
        ok = save(photo_dir, std::string(s.name) + ".png", file) && ok;
    }
    return ok;
}

// Photographs as qvlslides takes them: the PNGs above whole, and JPEGs in
// each of the eight orientations (and one without an Exif marker).
bool jpeg_seeds(const fs::path& dir) {
    bool ok = true;
    for (int orientation = 0; orientation <= 8; ++orientation) {
        const int width = 24 + orientation, height = 16;
        std::vector<uint8_t> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 80});
        ok = save(dir, "orientation" + std::to_string(orientation) + ".jpg",
                  testing_support::jpeg_file(width, height, rgb, orientation, 75)) &&
             ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    fs::path dir(argv[1]);
    fs::create_directories(dir / "pictures");
    fs::create_directories(dir / "png");
    fs::create_directories(dir / "photo");
    bool ok = picture_seeds(dir / "pictures");
    ok = png_seeds(dir / "png", dir / "photo") && ok;
    ok = jpeg_seeds(dir / "photo") && ok;
    return ok ? 0 : 1;
}
