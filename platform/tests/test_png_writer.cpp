// The one PNG writer: what it writes reads back as it was given, and a
// file it cannot write is not left half made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "testing/run_program.h"
#include "testing/snap_pixels.h"

namespace {

namespace fs = std::filesystem;

TEST(PngWriter, IndexedImageReadsBackWithItsColourNumbersAndPalette) {
    const fs::path dir = testing_support::scratch_dir("png_writer");
    // One byte a pixel, row by row. The second row mirrors the first, so swapped rows would show.
    const std::vector<uint8_t> pixels = {0, 1, 2, 2, 1, 0};
    const std::vector<png_writer::Colour> palette = {{0, 0, 0}, {255, 0, 128}, {10, 20, 30}};
    std::string error;
    ASSERT_TRUE(png_writer::write_indexed((dir / "i.png").string(), 3, 2, pixels, palette, error)) << error;
    const auto read = testing_support::read_snap((dir / "i.png").string());
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.indices, pixels);
    ASSERT_EQ(read.palette.size(), 3u);
    // The three channels differ, so a mix-up of red and blue would be caught.
    EXPECT_EQ(read.palette[1], (std::array<uint8_t, 3>{255, 0, 128}));
}

TEST(PngWriter, TrueColourImageIsOneOfThreeBytesAPixel) {
    std::string bytes;
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(png_writer::encode_true_colour(bytes, 2, 1, pixels));
    // A PNG file begins with a byte that is not text, so the letters start at the second one.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Three pixels need nine bytes and only six are given.
    EXPECT_FALSE(png_writer::encode_true_colour(bytes, 3, 1, pixels));  // too few bytes
}

TEST(PngWriter, RefusesWhatItCannotEncodeAndLeavesNoFile) {
    const fs::path dir = testing_support::scratch_dir("png_writer");
    const std::vector<png_writer::Colour> palette(2);
    // Four pixels fit the 2 by 2 cases; 3 by 1 needs three, so a surplus is refused as well.
    const std::vector<uint8_t> four(4);
    struct Case {
        const char* what;
        int width, height;
        std::vector<png_writer::Colour> palette;
    };
    const Case cases[] = {
        {"pixels for another size", 3, 1, palette},
        {"no width", 0, 4, palette},
        {"no palette", 2, 2, {}},
        {"more than 256 colours", 2, 2, std::vector<png_writer::Colour>(257)},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(png_writer::write_indexed((dir / "x.png").string(), c.width, c.height, four, c.palette, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    // The image itself is valid here, so the refusal comes from the missing directory and the
    // message must say so.
    EXPECT_FALSE(png_writer::write_indexed((dir / "no-such-dir" / "x.png").string(), 2, 2, four, palette, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    // Checked after all the refusals, so it covers a leftover x.png from any of them as well as a
    // directory made on the way.
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
