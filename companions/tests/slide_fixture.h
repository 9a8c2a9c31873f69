// The slide viewer's tests' slideset TESTSET: three slides, captions for
// the first two, a tutorial in the SLIDE n layout, its own palette, and
// its record installed; and a run of QVLVIEW.EXE over it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "companions/tests/support.h"
#include "shared/tutorial.h"
#include "tools/slideset_writer.h"

namespace companion_tests {

inline const fs::path viewer_program = fs::path(QVL_BIN_DIR) / "QVLVIEW.EXE";

inline const std::vector<std::string> fixture_tutorial{
    "TESTSET - THE INTRODUCTION",
    "",
    "SLIDE 1  The first slide",
    "  One.",
    "",
    "SLIDE 2  The second slide",
    "  Two.",
    "",
    "SLIDE 3",
    "  Three.",
};

// Colour c is red 16c, colour 15 white.
inline std::array<pictures::Rgb, 16> red_colours() {
    std::array<pictures::Rgb, 16> colours{};
    for (int c = 0; c < 16; ++c) colours[size_t(c)] = {static_cast<uint8_t>(16 * c), 0, 0};
    colours[15] = {255, 255, 255};
    return colours;
}

struct FixtureOptions {
    bool install = true;
    std::vector<std::string> tutorial = fixture_tutorial;
    int16_t tutorial_flag = 1;
    std::array<pictures::Rgb, 16> colours = red_colours();
    bool pattern = false;  // slide 1 a 640 by 464 pattern of all colours
};

// Slide n (from 1): a band of colour n + 1 across the top, 64 pixels
// high, and colour 0 below; or the pattern, in which pixel (x, y) has
// colour (x / 3 + y / 5) mod 16.
inline pictures::Image slide_image(int n, bool pattern) {
    pictures::Image image;
    image.width = 640;
    image.height = pattern ? 464 : 64;
    image.pixels.assign(static_cast<size_t>(image.width * image.height), static_cast<uint8_t>(n + 1));
    if (pattern)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels[size_t(y * image.width + x)] = static_cast<uint8_t>((x / 3 + y / 5) % 16);
    return image;
}

inline void write_slideset(const fs::path& dir, const FixtureOptions& options = {}) {
    slideset_writer::Slideset s;
    s.name = "TESTSET";
    s.record = slideset::make_record("TESTSET.SET", "TESTSET.TUT", options.tutorial_flag);
    s.settings = {"SLIDESET=TESTSET", "CAPTION1=The first slide", "CAPTION2=The second slide"};
    s.tutorial = options.tutorial;
    for (int n = 1; n <= 3; ++n) {
        slideset_writer::Slide slide;
        slide.name = "S" + std::to_string(n);
        slide.picture.image = slide_image(n, options.pattern && n == 1);
        slide.picture.palette = slideset_writer::palette_block(options.colours);
        s.slides.push_back(slide);
    }
    std::string error;
    ASSERT_TRUE(slideset_writer::write(dir, s, error)) << error;
    if (options.install) write_file(dir / "QVL_CTRL.DTA", std::string(s.record.begin(), s.record.end()));
}

// A tutorial file (400 records of 86 bytes) of these lines.
inline std::string tutorial_file(const std::vector<std::string>& lines) {
    std::string bytes, error;
    EXPECT_TRUE(tutorial::file_of(lines, bytes, error)) << error;
    return bytes;
}

inline void write_mode(const fs::path& dir, const std::string& mode, const std::string& name) {
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=" + mode, mode == "NORMAL" ? "COMMANDLINE=NONE" : mode + ":" + name);
}

inline Result run_viewer(const fs::path& dir, const std::string& keys,
                         const std::map<std::string, std::string>& env = {}) {
    return testing_support::run_program(viewer_program, dir, keys, {}, env);
}

// The text rows over the slide (1 to 27) of a snap, the blank rows at the
// end dropped.
inline std::vector<std::string> text_rows(const Result& run, const std::string& snap) {
    std::vector<std::string> rows;
    for (int n = 1; n <= 27; ++n) rows.push_back(row(run, snap, n));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace companion_tests
