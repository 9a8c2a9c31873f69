// libFuzzer: arbitrary bytes as the image that `qpltool build` is given,
// through the PNG reader and the picture writer, then the built library
// through qpltool's list and the component's show. An indexed image that
// was built must show exactly as it was drawn.
//
// Input: four choice bytes, then the PNG after its 8-byte signature. The
// fuzzer puts the signature in front and makes every chunk's check sum
// right, so that changed bytes reach the decoder rather than stopping at
// the check-sum test. Choices: the mode; the layout (bit 0) and the
// palette (bits 1 to 3); the stored position x and y.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "pictures/qpl.h"
#include "pictures/qpl_encoder.h"
#include "platform/files.h"
#include "platform/vga.h"
#include "tools/qpltool_commands.h"

namespace {

using namespace pictures;
using namespace fuzz_support;

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t choice_bytes = 4;

uint32_t big_endian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::vector<uint8_t> with_signature_and_check_sums(const uint8_t* chunks, size_t size) {
    std::vector<uint8_t> png(signature, signature + sizeof signature);
    png.insert(png.end(), chunks, chunks + size);
    for (size_t at = sizeof signature; at + 12 <= png.size();) {
        uint32_t length = big_endian(&png[at]);
        if (length > png.size() - at - 12) break;  // the last chunk is cut short
        uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + size_t(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return png;
}

// Shows picture A of the library on a cleared screen and compares every
// pixel with the image at its stored position.
void check_round_trip(int mode, const Image& image, int x, int y) {
    const ModeEntry& m = *find_mode_entry(mode);
    vga::set_mode(mode);
    for (int sy = 0; sy < m.height; ++sy)
        for (int sx = 0; sx < m.width; ++sx) vga::put_pixel(sx, sy, 0);
    reset_library();
    qpl_set_mode(static_cast<int16_t>(mode));
    qpl_alloc_buffer(0);
    if (qpl_open("OUT.QPL\0") != -1 || qpl_show(800, 0, 0, 0, "A\0") != -1) {
        std::fprintf(stderr, "a built library does not show\n");
        std::abort();
    }
    for (int sy = 0; sy < m.height; ++sy)
        for (int sx = 0; sx < m.width; ++sx) {
            int ix = sx - x, iy = sy - y;
            bool inside = ix >= 0 && iy >= 0 && ix < image.width && iy < image.height;
            if (vga::pixel(sx, sy) != (inside ? image.at(ix, iy) : 0)) {
                std::fprintf(stderr, "mode %d: pixel %d,%d is %d, drawn %d\n", mode, sx, sy, vga::pixel(sx, sy),
                             inside ? image.at(ix, iy) : 0);
                std::abort();
            }
        }
    reset_library();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < choice_bytes) return 0;
    InScratch here;
    std::vector<uint8_t> png = with_signature_and_check_sums(data + choice_bytes, size - choice_bytes);
    write("IN.png", png.data(), png.size());
    std::error_code ignored;
    std::filesystem::remove("OUT.QPL", ignored);
    files::reset();
    reset_library();

    static constexpr const char* palettes[] = {"standard", "menu-front", "menu-title", "catalogue-title",
                                               "catalogue-pages"};
    auto modes = mode_table();
    int mode = modes[data[0] % modes.size()].number;
    bool nibble = data[1] & 1;
    const char* palette = palettes[((data[1] >> 1) & 7) % 5];
    int x = data[2], y = data[3];
    std::string entry = "A=IN.png@" + std::to_string(x) + "," + std::to_string(y) + (nibble ? ":nibble" : "");
    int built = qpltool::run({"build", "OUT.QPL", entry, "--mode", std::to_string(mode), "--palette", palette},
                             nowhere(), nowhere());
    if (built != qpltool::exit_ok) return 0;
    qpltool::run({"list", "OUT.QPL"}, nowhere(), nowhere());
    Image image;
    std::string error;
    if (read_png("IN.png", {}, image, error)) check_round_trip(mode, image, x, y);  // indexed
    return 0;
}
