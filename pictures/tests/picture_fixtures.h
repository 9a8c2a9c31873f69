// Shared helpers of the picture tests: a scratch current directory, images
// drawn from formulas, and records and libraries built with the writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pictures/qpl.h"
#include "pictures/qpl_encoder.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "testing/run_program.h"

namespace fixtures {

using namespace pictures;
namespace fs = std::filesystem;

inline Image make_image(int width, int height, const std::function<int(int, int)>& colour) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<uint8_t>(colour(x, y)));
    return image;
}

// A pattern that tells every pixel's neighbours apart.
inline Image pattern(int width, int height, int colours = 16) {
    return make_image(width, height, [colours](int x, int y) { return (x * 7 + y * 3 + (x / 5) * y) % colours; });
}

inline std::vector<uint8_t> record(const Image& image, int x, int y, Layout layout = Layout::byte_row, int mode = 12) {
    Encoded e = encode_picture({image, x, y, layout, mode, std::nullopt});
    EXPECT_TRUE(e.ok()) << e.error;
    return e.bytes;
}

inline std::vector<uint8_t> library(const std::vector<LibraryEntry>& entries) {
    Encoded e = build_library(entries);
    EXPECT_TRUE(e.ok()) << e.error;
    return e.bytes;
}

inline void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    testing_support::write_file(name, std::string(bytes.begin(), bytes.end()));
}

// A header of a picture at its stored position, for records made by hand.
inline PictureHeader header_at(int x1, int y1, int x2, int y2, int bytes_per_row = 80, int ppb = 8) {
    PictureHeader h;
    h.x1 = static_cast<int16_t>(x1);
    h.y1 = static_cast<int16_t>(y1);
    h.x2 = static_cast<int16_t>(x2);
    h.y2 = static_cast<int16_t>(y2);
    h.start_offset = static_cast<uint16_t>(y1 * bytes_per_row + x1 / ppb);
    h.row_width = static_cast<uint16_t>(x2 / ppb - x1 / ppb + 1);
    return h;
}

inline std::vector<uint8_t> hand_record(const PictureHeader& h, const std::vector<std::vector<uint8_t>>& rows) {
    Encoded e = assemble_record(h, rows);
    EXPECT_TRUE(e.ok()) << e.error;
    return e.bytes;
}

// Every test runs in a fresh current directory with the platform reset and
// the screen in mode 12 (or `mode`), the component declared and a buffer.
class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = testing_support::scratch_dir("pictures");
        ASSERT_FALSE(dir_.empty()) << "no scratch directory";
        fs::current_path(dir_);
        files::reset();
        keyboard::reset();
        timer::reset(0.0, 1.0);
        reset_library();
        vga::set_mode(12);
    }
    void TearDown() override {
        reset_library();
        files::reset();
        fs::current_path(previous_);
        // Gone at once: a 4 GiB sparse library need not wait for the end
        // of the process.
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    // Declares the mode to the screen and the component, with a buffer.
    void ready(int mode = 12) {
        vga::set_mode(mode);
        ASSERT_EQ(qpl_set_mode(static_cast<int16_t>(mode)), -1);
        ASSERT_EQ(qpl_alloc_buffer(0), -1);
    }

    void open_library(const std::vector<LibraryEntry>& entries, const std::string& name = "PICS.QPL") {
        write_bytes(name, library(entries));
        ASSERT_EQ(qpl_open(name + '\0'), -1);
    }

    // Fills the screen of the current mode with one colour.
    static void fill_screen(int colour) {
        for (int y = 0; y < vga::height(); ++y)
            for (int x = 0; x < vga::width(); ++x) vga::put_pixel(x, y, static_cast<uint8_t>(colour));
    }

    // The screen holds `image` at (x, y) and `background` elsewhere; the
    // text names the first pixel that differs.
    static std::string screen_differs(const Image& image, int x, int y, int background) {
        long wrong = 0;
        std::string first;
        for (int sy = 0; sy < vga::height(); ++sy)
            for (int sx = 0; sx < vga::width(); ++sx) {
                int ix = sx - x, iy = sy - y;
                bool inside = ix >= 0 && iy >= 0 && ix < image.width && iy < image.height;
                int want = inside ? image.at(ix, iy) : background;
                int got = vga::pixel(sx, sy);
                if (got != want && wrong++ == 0)
                    first = "pixel " + std::to_string(sx) + "," + std::to_string(sy) + " is " + std::to_string(got) +
                            ", wanted " + std::to_string(want);
            }
        return wrong ? std::to_string(wrong) + " pixels differ; " + first : "";
    }

    static uint8_t sequencer(uint8_t index) {
        vga::out_port(0x3C4, index);
        return vga::in_port(0x3C5);
    }
    static uint8_t graphics(uint8_t index) {
        vga::out_port(0x3CE, index);
        return vga::in_port(0x3CF);
    }

    fs::path dir_, previous_;
};

}  // namespace fixtures
