/*
 * Keeps the text cursor, the colours and the kind of mode, and turns printing and drawing into
 * bytes of the video memory that vga holds: character cells in text mode, four bit planes in
 * graphics mode. Text goes through draw_cell and next_row, which scrolls at the bottom row; lines,
 * boxes and blocks are clipped and go through vga::put_pixel, and do nothing in text mode.
 * Printing, scrolling, clearing and drawing charge the timer for the pixels or cells they cover.
 * Selecting a mode comes first, as it also resets the cursor and colours.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/font.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace screen {
namespace {

constexpr int graphics_mode = 12, text_mode = 0;
constexpr int cell_width = 8, cell_height = font::glyph_height;
constexpr int column_count = 80;
constexpr uint32_t text_memory = 0xB8000;
constexpr uint8_t blank_attribute = 0x07;  // what the BIOS blanks text cells with

// Rows and columns count from 1. The graphics flag decides how video memory is addressed, so it
// must agree with the mode set in vga; the two select functions change both together.
struct ScreenState {
    bool graphics = false;
    int row = 1, column = 1;
    // After a character in the last column the cursor waits past the end:
    // the next character or new line takes it to the next row.
    bool past_end = false;
    int colour = 7;
    int background = 0;
};
ScreenState state;

int row_count() { return state.graphics ? 30 : 25; }

// Moves the picture up by one text row and blanks the row set free at the bottom: with colour 0 in
// graphics mode, with blank_attribute in text mode, whatever background is set. The cursor is left
// to next_row.
void scroll_up() {
    if (state.graphics) {
        const vga::ModeInfo& m = vga::mode();
        const size_t row_bytes = size_t(m.bytes_per_row) * cell_height;
        const size_t kept = size_t(m.bytes_per_row) * size_t(m.height) - row_bytes;
        for (int p = 0; p < 4; ++p) {
            uint8_t* plane = vga::plane(p);
            // Source and target overlap, which memmove allows and memcpy does not.
            std::memmove(plane, plane + row_bytes, kept);
            std::memset(plane + kept, 0, row_bytes);
        }
        timer::charge_pixels(long(m.width) * m.height);
    } else {
        uint8_t* cells = vga::memory(text_memory);
        const size_t row_bytes = column_count * 2;
        // A row is 80 cells of 2 bytes, 160 in all; with 25 rows, 3840 bytes move up and the last
        // 160 are blanked.
        const size_t kept = row_bytes * size_t(row_count() - 1);
        std::memmove(cells, cells + row_bytes, kept);
        for (size_t i = kept; i < kept + row_bytes; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = blank_attribute;
        }
        timer::charge_pixels(column_count * row_count());
    }
    vga::touch();
}

void next_row() {
    state.column = 1;
    state.past_end = false;
    if (state.row < row_count())
        ++state.row;
    else
        scroll_up();
}

// The whole cell: the glyph in the text colour, everything else in the
// background colour.
void draw_cell(int row, int column, uint8_t ch) {
    if (state.graphics) {
        const vga::ModeInfo& m = vga::mode();
        const uint8_t* glyph = font::glyph(ch);
        // A cell is 8 pixels wide, which is one byte in a plane, so column - 1 is directly the
        // byte offset within the pixel row.
        const size_t first = size_t((row - 1) * cell_height) * size_t(m.bytes_per_row) + size_t(column - 1);
        // Each plane holds one bit of the colour number. With colour 5 on background 1, plane 0 is
        // set in both and gets 0xFF, plane 2 gets the glyph itself, and planes 1 and 3 get 0.
        for (int p = 0; p < 4; ++p) {
            uint8_t* plane = vga::plane(p);
            const bool lit = (state.colour >> p) & 1;
            const bool behind = (state.background >> p) & 1;
            for (int r = 0; r < cell_height; ++r) {
                const uint8_t ink = lit ? glyph[r] : 0;
                plane[first + size_t(r) * size_t(m.bytes_per_row)] = uint8_t(ink | (behind ? ~glyph[r] : 0));
            }
        }
    } else {
        // Row 2, column 3 is cell 82, so its character lies 164 bytes into text memory and its
        // attribute right after it.
        uint8_t* cell = vga::memory(text_memory + uint32_t(((row - 1) * column_count + column - 1) * 2));
        cell[0] = ch;
        cell[1] = uint8_t(state.colour | (state.background << 4));
    }
}

void clear_memory() {
    if (state.graphics) {
        // The whole 64 KB of each plane is cleared, not just the part on the screen.
        for (int p = 0; p < 4; ++p) std::memset(vga::plane(p), 0, 0x10000);
    } else {
        uint8_t* cells = vga::memory(text_memory);
        for (int i = 0; i < column_count * row_count(); ++i) {
            cells[i * 2] = ' ';
            cells[i * 2 + 1] = blank_attribute;
        }
    }
    vga::touch();
}

int screen_width() { return vga::width(); }
int screen_height() { return vga::height(); }

// Pixel drawing is for the graphics screen only.
bool can_draw() { return state.graphics && vga::mode().layout == vga::Layout::planar; }

// Puts the corners in order and clips them to the screen; false when
// nothing of the rectangle is left.
bool clip_rectangle(int& x1, int& y1, int& x2, int& y2) {
    // Both corners belong to the rectangle, hence the limits of width - 1 and height - 1. One that
    // lies wholly outside comes out reversed: x from -9 to -2 becomes 0 to -2, and the result is
    // false.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screen_width() - 1);
    y2 = std::min(y2, screen_height() - 1);
    return x1 <= x2 && y1 <= y2;
}

// Fills the rectangle, clipped; returns the pixels drawn.
long fill(int x1, int y1, int x2, int y2, int colour) {
    if (!clip_rectangle(x1, y1, x2, y2)) return 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) vga::put_pixel(x, y, uint8_t(colour));
    return long(x2 - x1 + 1) * long(y2 - y1 + 1);
}

// Coordinates far off the screen only need to keep their direction.
int64_t wide(int v) { return int64_t(v); }

}  // namespace

void select_graphics_mode() {
    vga::set_mode(graphics_mode);
    state = ScreenState{};
    state.graphics = true;
    state.colour = 15;
}

void select_text_mode() {
    vga::set_mode(text_mode);
    state = ScreenState{};
    state.graphics = false;
    state.colour = 7;
}

bool graphics() { return state.graphics; }
int rows() { return row_count(); }
int columns() { return column_count; }

// Blanks the screen and sends the cursor home; the text and background colours stay as they were
// set.
void clear() {
    clear_memory();
    state.row = state.column = 1;
    state.past_end = false;
    timer::charge_pixels(state.graphics ? long(screen_width()) * screen_height() : long(column_count) * row_count());
}

void set_cursor(int row, int column) {
    // draw_cell checks no bounds, so the clamping here is what keeps later text inside video
    // memory.
    state.row = std::clamp(row, 1, row_count());
    state.column = std::clamp(column, 1, column_count);
    state.past_end = false;
}

int cursor_row() { return state.row; }
int cursor_column() { return state.column; }

void set_colour(int colour) { state.colour = colour & 15; }
int colour() { return state.colour; }
// Text mode keeps only three bits, so the top bit of the cell's attribute stays 0.
void set_background(int colour) { state.background = colour & (state.graphics ? 15 : 7); }
int background() { return state.background; }

void print(std::string_view text, bool new_line) {
    // A text that does not fit in the rest of the row starts on the next one instead of being
    // split, unless it already starts in column 1. From column 75 there is room for 6 characters;
    // a text of 7 moves down first.
    const long room = state.past_end ? 0 : column_count - state.column + 1;
    if (!text.empty() && long(text.size()) > room && (state.column != 1 || state.past_end)) next_row();
    for (char c : text) {
        if (state.past_end) next_row();
        draw_cell(state.row, state.column, uint8_t(c));
        // The move to the next row is put off until something follows, so filling the bottom row
        // to its last column does not scroll by itself.
        if (state.column == column_count)
            state.past_end = true;
        else
            ++state.column;
    }
    // After a text that ends in the last column this moves down one row, not two, because next_row
    // also clears past_end.
    if (new_line) next_row();
    if (!text.empty()) {
        vga::touch();
        timer::charge_pixels(long(text.size()) * (state.graphics ? cell_width * cell_height : 1));
    }
}

// A blank takes the place of the sign for zero and positive values, and a blank follows the
// digits: 5 prints as " 5 " and -5 as "-5 ".
void print_integer(long value, bool new_line) {
    std::string text = value < 0 ? "-" : " ";
    // Through unsigned, so the most negative value keeps its digits.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    text += std::to_string(magnitude);
    text += ' ';
    print(text, new_line);
}

void print_at(int row, int column, std::string_view text, bool new_line) {
    set_cursor(row, column);
    print(text, new_line);
}

void line(int x1, int y1, int x2, int y2, int colour) {
    if (!can_draw()) return;
    // The same pixels whichever end comes first.
    if (x1 > x2 || (x1 == x2 && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The difference of two far apart int coordinates can exceed an int, so the sums are done in
    // 64 bits.
    const int64_t dx = wide(x2) - x1, dy = wide(y2) - y1;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    // Walk the longer axis, only where it crosses the screen; the other
    // coordinate is the nearest to the true line at each step.
    const int64_t a1 = steep ? y1 : x1, a2 = steep ? y2 : x2;
    const int64_t b1 = steep ? x1 : y1;
    const int64_t da = a2 - a1, db = steep ? dx : dy;
    // After the swap above x never decreases, so a step of -1 occurs only on a steep line that
    // runs up the screen.
    const int64_t step = da < 0 ? -1 : 1;
    const int64_t extent = steep ? screen_height() : screen_width();
    int64_t from = 0, to = std::llabs(da);
    // Indices i where a1 + step*i lies in [0, extent).
    if (step > 0) {
        // Skips the steps before the screen edge: with a1 = -5 the walk begins at i = 5. If the
        // line misses the screen along this axis, from ends up above to and the loop does not run.
        from = std::max<int64_t>(from, -a1);
        to = std::min<int64_t>(to, extent - 1 - a1);
    } else {
        from = std::max<int64_t>(from, a1 - (extent - 1));
        to = std::min<int64_t>(to, a1);
    }
    const int64_t span = std::llabs(da);
    long drawn = 0;
    for (int64_t i = from; i <= to; ++i) {
        int64_t b = b1;
        // A span of 0 is a single point, drawn once at b1 without dividing.
        if (span != 0) {
            // Rounded to nearest: b1 + round(i * db / span).
            const int64_t num = 2 * i * db;
            // Division cuts toward zero, so negative values are rounded by magnitude and halves go
            // away from zero on both sides. From (0,0) to (4,2), step 1 gives num = 4 and (4 + 4)
            // / 8 = 1, the rounded 0.5.
            b = b1 + (num >= 0 ? (num + span) / (2 * span) : -((-num + span) / (2 * span)));
        }
        const int64_t a = a1 + step * i;
        const int64_t x = steep ? b : a, y = steep ? a : b;
        // Only the longer axis was clipped beforehand; the other coordinate can still leave the
        // screen at each step.
        if (x < 0 || y < 0 || x >= screen_width() || y >= screen_height()) continue;
        vga::put_pixel(int(x), int(y), uint8_t(colour));
        ++drawn;
    }
    timer::charge_pixels(drawn);
}

void box(int x1, int y1, int x2, int y2, int colour) {
    if (!can_draw()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    long drawn = fill(x1, y1, x2, y1, colour) + fill(x1, y2, x2, y2, colour);
    // The sides cover just the rows between top and bottom. Without the test, a box two rows high
    // would pass reversed corners, which fill puts in order, drawing the corner pixels again.
    if (y2 - y1 > 1) drawn += fill(x1, y1 + 1, x1, y2 - 1, colour) + fill(x2, y1 + 1, x2, y2 - 1, colour);
    timer::charge_pixels(drawn);
}

void fill_box(int x1, int y1, int x2, int y2, int colour) {
    if (!can_draw()) return;
    timer::charge_pixels(fill(x1, y1, x2, y2, colour));
}

void set_palette(int entry, int red, int green, int blue) {
    // An entry out of range is ignored, while colour parts out of range are brought to the nearest
    // end of 0 to 63, the six bits a VGA DAC holds for each.
    if (entry < 0 || entry > 15) return;
    const uint8_t r = uint8_t(std::clamp(red, 0, 63));
    const uint8_t g = uint8_t(std::clamp(green, 0, 63));
    const uint8_t b = uint8_t(std::clamp(blue, 0, 63));
    vga::set_dac(vga::attribute(entry), r, g, b);
    trace::event("palette " + std::to_string(entry) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                 std::to_string(b));
}

// Copies the part of the rectangle that is on the screen; the block is empty when there is none,
// and draw_block then does nothing. The block does not remember its place: saving x from -5 to 4
// gives a width of 5, which must be drawn at x = 0 to land where it was.
Block save_block(int x1, int y1, int x2, int y2) {
    Block block;
    if (!can_draw() || !clip_rectangle(x1, y1, x2, y2)) return block;
    block.width = x2 - x1 + 1;
    block.height = y2 - y1 + 1;
    block.pixels.reserve(size_t(block.width) * size_t(block.height));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) block.pixels.push_back(vga::pixel(x, y));
    return block;
}

void draw_block(const Block& block, int x, int y, bool inverted) {
    if (!can_draw() || block.width <= 0 || block.height <= 0) return;
    // A block with fewer pixels than its size claims would be read past its end, so it is not
    // drawn.
    if (block.pixels.size() < size_t(block.width) * size_t(block.height)) return;
    long drawn = 0;
    for (int j = 0; j < block.height; ++j) {
        const int64_t py = wide(y) + j;
        if (py < 0 || py >= screen_height()) continue;
        for (int i = 0; i < block.width; ++i) {
            const int64_t px = wide(x) + i;
            if (px < 0 || px >= screen_width()) continue;
            uint8_t c = block.pixels[size_t(j) * size_t(block.width) + size_t(i)] & 15;
            // Taking the colour from 15 flips its four bits, so 5 becomes 10, and inverting twice
            // gives the first colour back.
            vga::put_pixel(int(px), int(py), inverted ? uint8_t(15 - c) : c);
            ++drawn;
        }
    }
    timer::charge_pixels(drawn);
}

namespace {
// There is room for one observer: setting another replaces it, and nullptr turns it off.
BeepObserver beep_observer = nullptr;
}  // namespace

void observe_beeps(BeepObserver observer) { beep_observer = observer; }

void beep() {
    trace::event("beep");
    // The observer runs before the bell and before the clock moves on, so it meets the screen as
    // it was when the beep began.
    if (beep_observer != nullptr) beep_observer();
    backend::current().bell();
    timer::advance(beep_seconds);
}

// Resets only the cursor, colours and mode flag; video memory and the beep observer are left
// alone.
void reset() { state = ScreenState{}; }

}  // namespace screen
