// Screen operations as the programs rely on them, read back from the
// emulated adapter: the cell grid through the snapshot text, pixels
// through the adapter.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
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

namespace {

// The character rows of the screen as it is now (ASCII texts only).
std::vector<std::string> grid() {
    // Rows come back with the top of the screen at index 0. The snapshot text puts a line "--"
    // between the character rows and the colour rows, and reading stops there, so the size of the
    // result is the number of screen rows.
    std::vector<std::string> rows;
    std::istringstream in(snap::screen_text());
    for (std::string line; std::getline(in, line) && line != "--";) rows.push_back(line);
    return rows;
}

// Row and column count from 1, as they do for set_cursor, and are turned into offsets here:
// cells(2, 1, 2) reads rows[1] from offset 0. A row past the end throws from at(), and a count
// that runs past the row's end gives a shorter string.
std::string cells(int row, int column, int count) {
    return grid().at(size_t(row - 1)).substr(size_t(column - 1), size_t(count));
}

std::string blank_row() { return std::string(80, ' '); }

// Each test starts on a freshly selected graphics screen of 30 rows by 80 columns, so a test about
// text mode has to select it itself.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        // The last test raises the second argument to 1.0 before it measures the time that drawing
        // takes.
        timer::reset(0.0, 0.0);
        screen::reset();
        screen::select_graphics_mode();
    }
};

TEST_F(Screen, SelectingAScreenSetsItsStartState) {
    // Cursor and colour are moved off their defaults first, so the values checked below can only
    // come from selecting the screen.
    screen::set_cursor(5, 5);
    screen::set_colour(3);
    screen::select_text_mode();
    EXPECT_FALSE(screen::graphics());
    EXPECT_EQ(vga::mode().number, 0);
    EXPECT_EQ(screen::rows(), 25);
    EXPECT_EQ(screen::colour(), 7);
    EXPECT_EQ(screen::cursor_row(), 1);
    EXPECT_EQ(screen::cursor_column(), 1);

    screen::set_cursor(9, 9);
    screen::select_graphics_mode();
    EXPECT_TRUE(screen::graphics());
    EXPECT_EQ(vga::mode().number, 12);
    EXPECT_EQ(screen::rows(), 30);
    EXPECT_EQ(screen::columns(), 80);
    EXPECT_EQ(screen::colour(), 15);
    EXPECT_EQ(screen::cursor_row(), 1);
    EXPECT_EQ(screen::cursor_column(), 1);
    EXPECT_EQ(vga::rgb_of(12), 0xFF5555u);  // the standard palette
}

TEST_F(Screen, CursorIsClampedToTheScreen) {
    // Each coordinate is clamped on its own to the nearest edge: row 31 becomes 30 while column 81
    // becomes 80, and in the third case only the row changes.
    const struct {
        int row, column, want_row, want_column;
    } cases[] = {{0, 0, 1, 1}, {31, 81, 30, 80}, {-5, 40, 1, 40}, {15, 200, 15, 80}};
    for (const auto& c : cases) {
        screen::set_cursor(c.row, c.column);
        EXPECT_EQ(screen::cursor_row(), c.want_row);
        EXPECT_EQ(screen::cursor_column(), c.want_column);
    }
}

// A text fits when its length is at most 81 minus the column. At column 10 that leaves 71 cells,
// so 71 characters stay and 72 move. From column 1 moving would gain nothing, so 100 characters
// fill row 1 and put 20 on row 2. From column 2, 200 characters move to row 2 and take 80, 80 and
// 40 cells, ending on row 4.
TEST_F(Screen, TextThatDoesNotFitStartsOnTheNextRowUnlessAtColumnOne) {
    const struct {
        const char* what;
        int column, length;
        int first_row, first_column;
        int last_row, last_column;
    } cases[] = {
        {"72 at column 10 goes whole to the next row", 10, 72, 2, 1, 2, 72},
        {"71 at column 10 fits exactly", 10, 71, 1, 10, 1, 80},
        {"7 at column 75 moves", 75, 7, 2, 1, 2, 7},
        {"6 at column 75 fits", 75, 6, 1, 75, 1, 80},
        {"100 at column 1 runs on and wraps", 1, 100, 1, 1, 2, 20},
        {"200 at column 2 moves, then wraps", 2, 200, 2, 1, 4, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen::clear();
        screen::set_cursor(1, c.column);
        std::string text;
        // The letters repeat every 26 and hold no blank, so the first cell must be 'A', the last
        // must match the end of the text, and each printed character can be counted as a non-blank
        // cell.
        for (int i = 0; i < c.length; ++i) text += char('A' + i % 26);
        screen::print(text, false);
        const auto rows = grid();
        EXPECT_EQ(rows[size_t(c.first_row - 1)][size_t(c.first_column - 1)], 'A');
        EXPECT_EQ(rows[size_t(c.last_row - 1)][size_t(c.last_column - 1)], text.back());
        // Nothing of it was left behind on the first row when it moved.
        if (c.first_row == 2) {
            EXPECT_EQ(rows[0], blank_row());
        }
        // Counting over the whole screen catches characters that were lost, or written a second
        // time somewhere the two corner checks don't look.
        int printed = 0;
        for (const auto& r : rows)
            for (char ch : r) printed += ch != ' ';
        EXPECT_EQ(printed, c.length);
    }
}

TEST_F(Screen, PrintAtPlacesTheCursorFirst) {
    screen::select_graphics_mode();
    screen::set_colour(12);
    // print_at ends without a new line unless asked for one, the opposite of print. Three
    // characters from column 75 leave the cursor at 78.
    screen::print_at(3, 75, "abc");
    EXPECT_EQ(screen::cursor_row(), 3);
    EXPECT_EQ(screen::cursor_column(), 78);
    // Only six cells are left from column 75 and the text has eight characters, so it lands on row
    // 5 and the new line takes the cursor to row 6.
    screen::print_at(4, 75, "too long", true);  // moves whole to the next row, then a new line
    EXPECT_EQ(screen::cursor_row(), 6);
    EXPECT_EQ(screen::cursor_column(), 1);
}

TEST_F(Screen, AnExactRowAndANewLineMoveDownOnlyOnce) {
    const std::string row(80, 'X');
    // The text fills the row to its last cell and then asks for a new line. If filling the row
    // also moved the cursor down, "B" would land on row 3 with an empty row between.
    screen::print(row);
    screen::print("B");
    EXPECT_EQ(cells(1, 1, 80), row);
    EXPECT_EQ(cells(2, 1, 2), "B ");

    screen::clear();
    screen::print(row, false);
    EXPECT_EQ(screen::cursor_row(), 1);
    // Row 1 is full but the cursor still reports row 1. The move down happens only when this next
    // character needs a cell, so "C" goes to row 2, column 1.
    screen::print("C", false);  // the cursor waited past the end
    EXPECT_EQ(cells(2, 1, 2), "C ");
    EXPECT_EQ(screen::cursor_row(), 2);
    EXPECT_EQ(screen::cursor_column(), 2);

    screen::print("");  // a new line on its own
    EXPECT_EQ(screen::cursor_row(), 3);
    EXPECT_EQ(screen::cursor_column(), 1);
}

TEST_F(Screen, ANewLineOnTheLastRowScrolls) {
    for (bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "graphics" : "text");
        if (graphics)
            screen::select_graphics_mode();
        else
            screen::select_text_mode();
        const int last = screen::rows();
        screen::set_cursor(1, 1);
        screen::print("TOP");
        screen::print("SECOND");
        screen::set_cursor(last, 1);
        // The new line after this text has no row below it, so everything moves up by one: "TOP"
        // is lost, "SECOND" reaches the first row, and "LAST" ends on the row above the bottom,
        // with a blank row opened under it.
        screen::print("LAST");
        EXPECT_EQ(screen::cursor_row(), last);
        EXPECT_EQ(screen::cursor_column(), 1);
        const auto rows = grid();
        ASSERT_EQ(int(rows.size()), last);
        EXPECT_EQ(rows[0].substr(0, 6), "SECOND");
        EXPECT_EQ(rows[size_t(last - 2)].substr(0, 4), "LAST");
        EXPECT_EQ(rows[size_t(last - 1)], blank_row());
        // A text that wraps on the last row scrolls as well.
        screen::set_cursor(last, 78);
        // Three cells are left from column 78 for five characters, so the text moves whole to a
        // new row. That scrolls once more and takes "LAST" from index last - 2 to last - 3.
        screen::print("WRAPS", false);
        EXPECT_EQ(grid()[size_t(last - 1)].substr(0, 6), "WRAPS ");
        EXPECT_EQ(grid()[size_t(last - 3)].substr(0, 4), "LAST");
    }
}

TEST_F(Screen, PrintInteger) {
    const struct {
        // A number that isn't negative has a blank where the minus sign would be, and each number
        // is followed by a blank. LONG_MIN is included because it has no positive counterpart, so
        // the digits can't be had by simply negating the value.
        long value;
        const char* shown;
    } cases[] = {{5, " 5 "}, {-5, "-5 "}, {0, " 0 "}, {1234567, " 1234567 "}, {LONG_MIN, "-9223372036854775808 "}};
    for (const auto& c : cases) {
        screen::clear();
        // The brackets make the blanks on both sides of the number visible, since the rest of the
        // row is blank too. They account for the 2 added to the length below: 5 reads back as "[ 5
        // ]", five cells.
        screen::print("[", false);
        screen::print_integer(c.value, false);
        screen::print("]", false);
        EXPECT_EQ(cells(1, 1, int(std::string(c.shown).size()) + 2), "[" + std::string(c.shown) + "]");
    }
    screen::clear();
    screen::print_integer(7);
    EXPECT_EQ(screen::cursor_row(), 2);
}

TEST_F(Screen, EachCellIsDrawnWhole) {
    // Both corners belong to the box, so x from 0 to 23 and y from 0 to 15 cover three cells of 8
    // by 16 pixels. The letter then goes into the middle one, with red on either side.
    screen::fill_box(0, 0, 23, 15, 4);  // three cells of red
    screen::set_colour(14);
    screen::set_cursor(1, 2);
    screen::print("A", false);
    const uint8_t* glyph = font::glyph('A');
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 8; ++i) {
            // The highest bit of a glyph row is its leftmost pixel. Where the bit is clear the
            // pixel must be 0 and not the red from before, because a character replaces the
            // background of its cell as well.
            const bool ink = (glyph[r] >> (7 - i)) & 1;
            ASSERT_EQ(vga::pixel(8 + i, r), ink ? 14 : 0) << r << "," << i;
        }
    // These pixels lie just outside the letter's cell, to its left, to its right and below, and
    // must keep what they had.
    EXPECT_EQ(vga::pixel(7, 0), 4);
    EXPECT_EQ(vga::pixel(16, 15), 4);
    EXPECT_EQ(vga::pixel(8, 16), 0);
    // A blank clears its cell.
    screen::set_cursor(1, 3);
    screen::print(" ", false);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 24; ++x) ASSERT_EQ(vga::pixel(x, y), 0);
}

TEST_F(Screen, TextModeWritesCharacterAndAttribute) {
    screen::select_text_mode();
    screen::set_cursor(2, 3);
    screen::set_colour(12);
    screen::print("Hi", false);
    // Text memory holds two bytes for each cell, the character and then its attribute. Row 2,
    // column 3 is 80 + 2 cells in, at byte 164. The pointer looks into the live memory, so it also
    // shows the effect of clear() below.
    const uint8_t* cell = vga::memory(0xB8000 + (80 + 2) * 2);
    EXPECT_EQ(cell[0], 'H');
    EXPECT_EQ(cell[1], 12);
    EXPECT_EQ(cell[2], 'i');
    EXPECT_EQ(cell[3], 12);
    screen::clear();
    EXPECT_EQ(cell[0], ' ');
    EXPECT_EQ(screen::cursor_row(), 1);
    // Drawing is for the graphics screen only.
    screen::fill_box(0, 0, 639, 399, 9);
    screen::line(0, 0, 639, 399, 9);
    EXPECT_EQ(grid()[0], blank_row());
}

struct Points {
    std::vector<std::pair<int, int>> lit;
    // The order of the pixels counts in this comparison. It works for two drawings because
    // lit_pixels scans in a fixed order, row by row, whatever order they were drawn in.
    bool operator==(const Points&) const = default;
};
Points lit_pixels(int colour) {
    Points p;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (vga::pixel(x, y) == colour) p.lit.emplace_back(x, y);
    return p;
}

TEST_F(Screen, LinesAreTheSameInEitherDirectionAndClipped) {
    // A line lights one pixel for each step along its longer axis, both ends included: from (10,
    // 10) to (20, 15) that is 11. When it is clipped only the part on the screen counts, so (-10,
    // -10) to (10, 10) keeps the points 0 to 10.
    const struct {
        int x1, y1, x2, y2;
        size_t count;
    } cases[] = {
        {10, 10, 20, 15, 11},
        {5, 100, 5, 50, 51},
        {0, 0, 639, 479, 640},
        {300, 7, 300, 7, 1},
        {-1000000, 240, 1000000, 240, 640},
        {-10, -10, 10, 10, 11},
        {700, 0, 800, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        screen::clear();
        screen::line(c.x1, c.y1, c.x2, c.y2, 9);
        const Points forward = lit_pixels(9);
        EXPECT_EQ(forward.lit.size(), c.count);
        screen::clear();
        // Swapping the ends tests the rounding. A line of slope one half passes exactly midway
        // between two pixels at every other step, and both directions must choose the same one.
        screen::line(c.x2, c.y2, c.x1, c.y1, 9);
        EXPECT_EQ(lit_pixels(9), forward);
    }
    screen::clear();
    screen::line(10, 10, 20, 15, 9);
    EXPECT_EQ(vga::pixel(10, 10), 9);
    EXPECT_EQ(vga::pixel(20, 15), 9);
}

TEST_F(Screen, BoxesOutlinedAndFilledInAnyOrderClipped) {
    // The corners come in mixed order and span 21 columns and 21 rows. The two full rows give 2 *
    // 21 pixels, and the sides add 2 * 19 because their ends are already counted.
    screen::box(30, 20, 10, 40, 5);
    EXPECT_EQ(lit_pixels(5).lit.size(), size_t(2 * 21 + 2 * 19));
    EXPECT_EQ(vga::pixel(10, 20), 5);
    EXPECT_EQ(vga::pixel(30, 40), 5);
    EXPECT_EQ(vga::pixel(20, 30), 0);  // the inside stays
    screen::clear();
    // Clipping leaves 0 to 3 on both axes, 16 pixels. The next box keeps 630 to 639 by 470 to 479,
    // 100 pixels.
    screen::fill_box(3, 3, -5, -5, 6);
    EXPECT_EQ(lit_pixels(6).lit.size(), 16u);
    screen::fill_box(630, 470, 5000, 5000, 7);
    EXPECT_EQ(lit_pixels(7).lit.size(), 100u);
}

TEST_F(Screen, SavedBlocksComeBackPlainOrInverted) {
    // Each of the eight pixels gets its own colour, 0 to 7, so a swapped row or column would show.
    // The block is saved with its corners reversed and must still come out the right way round.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) vga::put_pixel(100 + x, 50 + y, uint8_t(x + 4 * y));
    const screen::Block block = screen::save_block(103, 51, 100, 50);
    ASSERT_EQ(block.width, 4);
    ASSERT_EQ(block.height, 2);
    screen::draw_block(block, 200, 60);
    screen::draw_block(block, 300, 70, true);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(vga::pixel(200 + x, 60 + y), x + 4 * y);
            // Inverting replaces a colour by 15 minus itself, so 0 becomes 15 and 7 becomes 8.
            EXPECT_EQ(vga::pixel(300 + x, 70 + y), 15 - (x + 4 * y));
        }
    EXPECT_EQ(vga::pixel(304, 70), 0);
    EXPECT_EQ(vga::pixel(300, 72), 0);
}

TEST_F(Screen, BlocksAreClippedToTheScreen) {
    screen::fill_box(630, 470, 639, 479, 3);
    const screen::Block corner = screen::save_block(630, 470, 700, 600);
    EXPECT_EQ(corner.width, 10);
    EXPECT_EQ(corner.height, 10);
    EXPECT_EQ(screen::save_block(-50, -50, -1, -1).pixels.size(), 0u);
    // Of the 10 by 10 block, the pixels from offset 5 onwards land on the screen, 5 by 5 of them,
    // and colour 3 inverts to 12.
    screen::draw_block(corner, -5, -5, true);  // only its lower right quarter shows
    EXPECT_EQ(lit_pixels(12).lit.size(), 25u);
    screen::draw_block(corner, 635, 475);
    // With positions this extreme, adding a pixel's offset to INT_MAX would overflow an int.
    screen::draw_block(corner, INT_MAX, INT_MIN);
    screen::Block broken{5, 5, {1, 2, 3}};  // fewer pixels than it claims
    // Pixel (0, 0) still holds 12 from the inverted block. Had the first of the three pixels been
    // drawn, it would hold 1.
    screen::draw_block(broken, 0, 0);
    EXPECT_EQ(vga::pixel(0, 0), 12);
}

TEST_F(Screen, PaletteBeepAndTheClock) {
    const auto dir = testing_support::scratch_dir("screen") / "trace.log";
    trace::open(dir.c_str());
    screen::set_palette(6, 10, 20, 30);
    // Colour 6 reaches the DAC through the adapter's own mapping, which sends it to register 20,
    // not 6. The components are 6 bits wide, 0 to 63, and rgb_of scales them to 8 bits: 10 becomes
    // 10 * 255 / 63 = 40.
    EXPECT_EQ(vga::dac(20), (std::array<uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(vga::rgb_of(6), uint32_t(10 * 255 / 63) << 16 | uint32_t(20 * 255 / 63) << 8 | uint32_t(30 * 255 / 63));
    screen::set_palette(16, 1, 1, 1);  // no such entry
    screen::beep();
    trace::open(nullptr);
    std::ifstream in(dir);
    std::stringstream log;
    log << in.rdbuf();
    // The rejected entry 16 leaves no line. The beep is stamped with the time it starts, 0.000,
    // although the clock has moved on by beep_seconds once it returns.
    EXPECT_EQ(log.str(), "0.000 palette 6 10 20 30\n0.000 beep\n");
    // The program waits while the bell sounds.
    EXPECT_DOUBLE_EQ(timer::now(), screen::beep_seconds);

    timer::reset(0.0, 1.0);
    screen::print("0123456789", false);
    // A character costs its whole cell, 8 * 16 = 128 pixels, whatever its shape. The box below
    // costs its 10 * 10 pixels.
    EXPECT_DOUBLE_EQ(timer::now(), 10 * 128 * timer::seconds_per_pixel);
    timer::reset(0.0, 1.0);
    screen::fill_box(0, 0, 9, 9, 1);
    EXPECT_DOUBLE_EQ(timer::now(), 100 * timer::seconds_per_pixel);
    timer::reset(0.0, 0.0);
}

}  // namespace
