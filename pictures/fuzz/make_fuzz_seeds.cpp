// Writes the fuzzer's seed corpus: libraries and picture files of every
// layout and class, made with the picture writer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "qpl_encoder.h"

namespace {

using namespace pictures;

// The remainder keeps each pixel below `colours`, which must not be zero. Row 0 holds runs of
// three (0, 0, 0, 1, 1, 1), while x * y breaks them up lower down: with 16 colours, row 1 starts
// 5, 6, 7, 9.
Image image(int width, int height, int colours) {
    Image img;
    img.width = width;
    img.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.pixels.push_back(static_cast<uint8_t>((x / 3 + y * 5 + x * y) % colours));
    return img;
}

bool save(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (write_file_atomically((dir / name).string(), bytes, error)) return true;
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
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
        // The result is dereferenced at once, so a mode in the table above must be one that
        // find_mode_entry knows.
        const ModeEntry* m = find_mode_entry(s.mode);
        PictureSource source{image(s.width, s.height, m->colours), s.x, s.y, s.layout, s.mode, std::nullopt};
        if (s.palette) source.palette = PaletteBlock{};
        Encoded record = encode_picture(source);
        // A picture that cannot be encoded ends the program here, whereas a failed save only
        // clears `ok` and lets the remaining seeds be written.
        if (!record.ok()) {
            std::fprintf(stderr, "make_fuzz_seeds: %s: %s\n", s.name, record.error.c_str());
            return 1;
        }
        std::vector<LibraryEntry> entries{{"PIC", record.bytes}, {"TWO", record.bytes}};
        // The index stored below is less than mode_table().size(), so the remainder that the
        // fuzzer takes of this byte gives the same index back.
        Encoded library = build_library(entries);
        // The mode is chosen by the directory's second byte.
        for (size_t k = 0; k < mode_table().size(); ++k)
            if (mode_table()[k].number == s.mode) library.bytes[1] = static_cast<uint8_t>(k);
        // save stands before `&& ok`, since the other order would skip the writing after a first
        // failure.
        ok = save(dir, std::string(s.name) + ".QPL", library.bytes) && ok;
        // The record is saved as encoded, so the mode that the fuzzer derives from its second byte
        // need not be s.mode.
        ok = save(dir, std::string(s.name) + ".QPX", record.bytes) && ok;
    }
    return ok ? 0 : 1;
}
