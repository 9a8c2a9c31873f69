// Snapshots: the text the cells show, with their colours, and the PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/screen.h"
#include "platform/snap.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "platform/vga.h"
#include "testing/run_program.h"
#include "testing/snap_pixels.h"

namespace {

namespace fs = std::filesystem;

// The two halves of a snapshot text, row for row. A text row is UTF-8 and may have more bytes than
// cells, while a colour row has one character for each cell.
struct Grid {
    std::vector<std::string> text, colours;
};
Grid split(const std::string& snap_text) {
    Grid g;
    std::istringstream in(snap_text);
    bool after = false;
    for (std::string line; std::getline(in, line);) {
        // The separator belongs to neither half. If it were absent, colours would stay empty.
        if (line == "--") {
            after = true;
            continue;
        }
        (after ? g.colours : g.text).push_back(line);
    }
    return g;
}
Grid now() { return split(snap::screen_text()); }

// The first `n` cells of a UTF-8 row.
std::string first_cells(const std::string& row, int n) {
    // Each pass steps over one lead byte and the continuation bytes after it, those whose top two
    // bits are 10. "é" takes two bytes and "╔" three, yet each is one cell. A short row gives back
    // all it has.
    size_t at = 0;
    for (int i = 0; i < n && at < row.size(); ++i) {
        ++at;
        while (at < row.size() && (uint8_t(row[at]) & 0xC0) == 0x80) ++at;
    }
    return row.substr(0, at);
}
int cell_count(const std::string& row) {
    int n = 0;
    // Only bytes that start a character are counted, so the nine bytes of "╔═╗" give 3.
    for (char c : row) n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// ok stays false until the whole image has been decoded, so a missing or damaged file is told
// apart from a good one by that field alone.
struct PngInfo {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int colour_type = -1, depth = 0;
    std::vector<uint8_t> first_row;
};
PngInfo read_png(const fs::path& path) {
    PngInfo info;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return info;
    info.width = image.width;
    info.height = image.height;
    // libpng converts whatever the file holds to three bytes a pixel. That makes the first row
    // easy to compare, but it hides how the file is stored, which is why the header is read
    // separately below.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return info;
    info.first_row.assign(pixels.begin(), pixels.begin() + long(image.width) * 3);
    // The header itself: true colour, 8 bits.
    FILE* f = std::fopen(path.c_str(), "rb");
    // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte name of the header
    // chunk, then width and height at 4 bytes each. That puts the bit depth at byte 24 and the
    // colour type at byte 25, so 26 bytes are enough.
    uint8_t header[26] = {};
    if (f != nullptr) {
        size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (n == sizeof header) {
            info.depth = header[24];
            info.colour_type = header[25];
        }
    }
    info.ok = true;
    return info;
}

// Each test gets a graphics screen and a scratch directory, which is removed with all its files
// afterwards. Tests that count files rely on finding nothing there but their own.
class Snap : public ::testing::Test {
  protected:
    void SetUp() override {
        timer::reset(0.0, 0.0);
        screen::reset();
        screen::select_graphics_mode();
        dir = testing_support::scratch_dir("snap");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST(Font, EveryCharacterIsRecognisedByItsOwnGlyph) {
    for (int c = 0; c < 256; ++c) {
        // The three blanks share one glyph, which reads as the space.
        const int expected = (c == 0x00 || c == 0xFF) ? 0x20 : c;
        // recognise is the way back from a 16-byte bitmap to its character. The round trip holds
        // only if no two other characters share a bitmap.
        EXPECT_EQ(font::recognise(font::glyph(uint8_t(c))), expected) << c;
    }
    const uint8_t not_a_glyph[16] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81,
                                     0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x01};
    // A bitmap that matches no character gives -1, which can't be mistaken for a code from 0 to
    // 255.
    EXPECT_EQ(font::recognise(not_a_glyph), -1);
    EXPECT_STREQ(font::utf8(0x41), "A");
    // utf8 still tells 0xFF from the space, although recognise can't: a 0xFF printed on the screen
    // has the space's bitmap.
    EXPECT_STREQ(font::utf8(0xFF), "\xC2\xA0");  // no-break space
    EXPECT_STREQ(font::utf8(0x00), " ");
    // The drawn block elements.
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(font::glyph(0xDB)[r], 0xFF);
        // Rows count from the top, so 0xDC is the lower half and 0xDF the upper. In a row the high
        // bit is on the left, so 0xF0 is the left half and 0x0F the right.
        EXPECT_EQ(font::glyph(0xDC)[r], r < 8 ? 0x00 : 0xFF);
        EXPECT_EQ(font::glyph(0xDF)[r], r < 8 ? 0xFF : 0x00);
        EXPECT_EQ(font::glyph(0xDD)[r], 0xF0);
        EXPECT_EQ(font::glyph(0xDE)[r], 0x0F);
        // The three shades light 2, 4 and 6 of the 8 pixels in every row: a quarter, a half and
        // three quarters.
        EXPECT_EQ(__builtin_popcount(font::glyph(0xB0)[r]), 2);
        EXPECT_EQ(__builtin_popcount(font::glyph(0xB1)[r]), 4);
        EXPECT_EQ(__builtin_popcount(font::glyph(0xB2)[r]), 6);
    }
}

TEST_F(Snap, GridHasOneLinePerRowOfEightyCells) {
    for (bool graphics : {true, false}) {
        // The graphics screen comes from SetUp, so the loop has to take that case first; nothing
        // here would select it again after text mode.
        if (!graphics) screen::select_text_mode();
        const Grid g = now();
        ASSERT_EQ(g.text.size(), graphics ? 30u : 25u);
        ASSERT_EQ(g.colours.size(), g.text.size());
        for (size_t r = 0; r < g.text.size(); ++r) {
            EXPECT_EQ(g.text[r], std::string(80, ' '));
            // A blank cell shows no ink, so its colour is given as a dot and not as a digit.
            EXPECT_EQ(g.colours[r], std::string(80, '.'));
        }
    }
}

TEST_F(Snap, PrintedTextComesBackWithItsColour) {
    const struct {
        const char* bytes;  // code page 437
        // The colour rows write the colour number as one hexadecimal digit, so 10 is 'a', 12 is
        // 'c' and 14 is 'e'.
        int colour;
        const char* utf8;
        const char* colours;
    } cases[] = {
        {"Hello, world", 14, "Hello, world", "eeeeee.eeeee"},  // the blank has no colour
        {"\xC9\xCD\xBB\xBA\xC8\xBC", 15, "╔═╗║╚╝", "ffffff"},
        {"\xDA\xC4\xBF\xB3\xC0\xD9", 7, "┌─┐│└┘", "777777"},
        {"\x82\x84\x94\x81\xE1\x9A", 10, "éäöüßÜ", "aaaaaa"},
        {"\x01\x03\x10\x11\x18\x1E", 12, "☺♥►◄↑▲", "cccccc"},
        {"\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE", 1, "░▒▓█▄▀▌▐", "11111111"},
        {"\xF9\xFA\xFE\x7F\x9B\xE6", 2, "∙·■⌂¢µ", "222222"},
    };
    int row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        screen::set_cursor(row, 5);
        screen::set_colour(c.colour);
        // Bytes below 0x20, such as 0x01 and 0x18, must be drawn as the symbols of the code page
        // and not acted on as control codes.
        screen::print(c.bytes, false);
        const Grid g = now();
        const std::string shown = g.text[size_t(row - 1)];
        const std::string expected = std::string(4, ' ') + c.utf8;
        // The number of cells to compare comes from the expected text, since its length in bytes
        // differs from its width. For the first box-drawing row that is 4 blanks and 6 characters:
        // 10 cells, but 22 bytes.
        EXPECT_EQ(first_cells(shown, cell_count(expected)), expected);
        // The colour row has one byte a cell, so column 5 is simply offset 4.
        EXPECT_EQ(g.colours[size_t(row - 1)].substr(4, std::string(c.colours).size()), c.colours);
        ++row;
    }
}

TEST_F(Snap, CellsThatAreNoGlyphShowAsShade) {
    screen::set_colour(15);
    screen::print("ABCD", false);
    // One extra pixel in the bottom right corner of the "A" is enough to stop its bitmap from
    // matching, so the cell is shown as a shade and its colour as a dot.
    vga::put_pixel(8 * 0 + 7, 15, 15);             // a stray pixel of the same colour
    vga::put_pixel(8 * 1 + 7, 15, 4);              // one of another colour
    // Cell three still has an answer: filled with a single colour, it reads as a full block in
    // that colour, 9.
    screen::fill_box(8 * 2, 0, 8 * 2 + 7, 15, 9);  // a cell all one colour
    screen::fill_box(8 * 3, 0, 8 * 3 + 3, 15, 9);  // two colours: 15 and 9
    const Grid g = now();
    EXPECT_EQ(first_cells(g.text[0], 4), "▒▒█▒");
    EXPECT_EQ(g.colours[0].substr(0, 4), "..9.");
}

TEST_F(Snap, TextModeCellsAreReadTheSameWay) {
    screen::select_text_mode();
    screen::set_cursor(25, 1);
    screen::set_colour(11);
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // written together, \xE1 and the letter e would be read as one escape. The expected text below
    // is split after \x9F for the same reason.
    screen::print(
        "Gr\x81\xE1"
        "e \xB3",
        false);  // code page 437
    const Grid g = now();
    EXPECT_EQ(first_cells(g.text[24], 7),
              "Gr\xC3\xBC\xC3\x9F"
              "e │");
    EXPECT_EQ(g.colours[24].substr(0, 7), "bbbbb.b");
}

TEST_F(Snap, PngHasTheScreensOwnSizeInTrueColour) {
    const struct {
        bool graphics;
        // Both screens have character cells 16 pixels high: 30 rows make 480 and 25 rows make 400.
        png_uint_32 height;
    } cases[] = {{true, 480}, {false, 400}};
    for (const auto& c : cases) {
        if (c.graphics)
            screen::select_graphics_mode();
        else
            screen::select_text_mode();
        // One pixel of colour 12 in the top left corner gives the first row a known start: FF 55
        // 55, then the zero of the black pixel beside it.
        if (c.graphics) screen::fill_box(0, 0, 0, 0, 12);
        const fs::path file = dir / "shot.png";
        ASSERT_TRUE(snap::write_png(file.string()));
        const PngInfo info = read_png(file);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.width, 640u);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.depth, 8);
        EXPECT_EQ(info.colour_type, PNG_COLOR_TYPE_RGB);
        if (c.graphics) {
            EXPECT_EQ(info.first_row[0], 0xFF);
            EXPECT_EQ(info.first_row[1], 0x55);
            EXPECT_EQ(info.first_row[2], 0x55);
            EXPECT_EQ(info.first_row[3], 0x00);
        }
    }
    // Writing into a directory that doesn't exist must fail, and must not create the directory on
    // the way.
    EXPECT_FALSE(snap::write_png((dir / "no-such-dir" / "x.png").string()));
    EXPECT_FALSE(fs::exists(dir / "no-such-dir"));
}

TEST_F(Snap, WriteMakesBothFilesInTheSnapDirectoryAndTraces) {
    const fs::path log = dir / "trace.log";
    trace::open(log.c_str());
    snap::set_directory(dir.c_str());
    screen::print("snap me");
    EXPECT_TRUE(snap::write("first"));
    snap::set_directory("");
    trace::open(nullptr);
    // Nothing has been drawn since the snap was written, so the screen can still be asked for the
    // text the file must hold.
    EXPECT_EQ(testing_support::read_file(dir / "first.txt"), snap::screen_text());
    EXPECT_TRUE(read_png(dir / "first.png").ok);
    EXPECT_EQ(testing_support::read_file(log), "0.000 snap first\n");
    EXPECT_FALSE(testing_support::read_snap((dir / "first.png").string()).indices.empty());
    // Nothing is left half-written beside them.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
    // The three are first.txt, first.png and the trace log, which lives in the same directory.
    EXPECT_EQ(files, 3);
}

// The snap at each beep (QVL_SNAP_AT_BEEP): the screen as each beep finds it, numbered from 1;
// without the setting a beep writes nothing.
TEST_F(Snap, EveryBeepWritesTheScreenItSoundsOverWhenAsked) {
    snap::set_directory(dir.c_str());
    // This beep comes before snaps are asked for. It writes nothing and doesn't use up a number,
    // so the next one is still bell1.
    screen::beep();
    snap::snap_each_beep("bell");
    screen::print("first");
    screen::beep();
    // Going back to the top left makes "again" replace "first", which is just as long. The first
    // word of the top row then tells which screen a snap holds.
    screen::set_cursor(1, 1);
    screen::print("again");
    screen::beep();
    snap::snap_each_beep("");
    // The count of four files at the end also covers this beep, which must not add a bell3.
    screen::beep();
    snap::set_directory("");
    const auto first_row = [&](const std::string& name) {
        const std::string text = testing_support::read_file(dir / name);
        return text.substr(0, text.find(' '));
    };
    EXPECT_EQ(first_row("bell1.txt"), "first");
    EXPECT_EQ(first_row("bell2.txt"), "again");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 4);  // two snaps of two files each
}

// The snap's PNG holds the colour numbers themselves, with the colours in
// force as its palette: a test reads numbers back exactly, a person sees
// the screen as it was.
TEST_F(Snap, PngIsIndexedByTheColourNumbersShown) {
    snap::set_directory(dir.c_str());
    screen::select_graphics_mode();
    // The components are 6 bits wide, so 63, 0 and 21 must come back from the PNG's palette as
    // 0xFF, 0x00 and 0x55.
    screen::set_palette(3, 63, 0, 21);
    screen::fill_box(10, 20, 12, 22, 3);
    screen::fill_box(639, 479, 639, 479, 15);
    ASSERT_TRUE(snap::write("graphics"));
    screen::select_text_mode();
    screen::set_colour(14);
    screen::print("A");
    ASSERT_TRUE(snap::write("text"));
    snap::set_directory("");

    const auto g = testing_support::read_snap((dir / "graphics.png").string());
    ASSERT_EQ(g.width, 640);
    ASSERT_EQ(g.height, 480);
    ASSERT_EQ(g.palette.size(), 16u);
    // The box covers x from 10 to 12, so 11 lies inside it and 13 just past its right edge.
    EXPECT_EQ(g.at(11, 21), 3);
    EXPECT_EQ(g.at(13, 21), 0);
    EXPECT_EQ(g.at(639, 479), 15);
    EXPECT_EQ(g.palette[3], (std::array<uint8_t, 3>{0xFF, 0x00, 0x55}));
    EXPECT_EQ(g.palette[15], (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));

    const auto t = testing_support::read_snap((dir / "text.png").string());
    ASSERT_EQ(t.height, 400);
    // Counting the pixels of colour 14 in the first cell avoids depending on the exact shape of
    // the "A".
    int yellow = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) yellow += t.at(x, y) == 14;
    EXPECT_GT(yellow, 10);  // the glyph's pixels carry the text colour's number
    EXPECT_EQ(t.palette[14], (std::array<uint8_t, 3>{0xFF, 0xFF, 0x55}));
}

TEST_F(Snap, ScreenshotsTakeTheNextFreeName) {
    const fs::path before = fs::current_path();
    // screenshot takes no path and writes to the current directory, so the test moves into the
    // scratch directory first. That setting belongs to the whole process, so it is put back before
    // TearDown removes the directory.
    fs::current_path(dir);
    // With number 00 in use, the two screenshots must become 01 and 02, and the file already there
    // must keep its content.
    testing_support::write_file(dir / "QVLSCR00.PNG", "taken");
    EXPECT_TRUE(snap::screenshot());
    EXPECT_TRUE(snap::screenshot());
    fs::current_path(before);
    EXPECT_EQ(testing_support::read_file(dir / "QVLSCR00.PNG"), "taken");
    EXPECT_TRUE(read_png(dir / "QVLSCR01.PNG").ok);
    EXPECT_TRUE(read_png(dir / "QVLSCR02.PNG").ok);
}

}  // namespace
