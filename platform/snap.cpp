/*
 * Reads the emulated screen back into files. The text form cuts the pixel plane into cells 8
 * pixels wide and matches each against the font; the picture forms hand the pixels to the PNG
 * writer. write() makes both files for one name, and the beep observer calls it with a running
 * number, while screenshot() goes through write_png straight to the current directory. The
 * directory, the beep name and its counter are shared state of the module, so the directory has to
 * be set before the first snap meant for it.
 */
#include "platform/snap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/backend.h"
#include "platform/font.h"
// The page's build writes text snaps only: it has no libpng, and the
// screen it shows is read from its canvas instead.
#ifndef QVL_SNAP_PNG
#define QVL_SNAP_PNG 1
#endif
#if QVL_SNAP_PNG
#include "platform/png_writer.h"
#endif
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/vga.h"
#include "platform/whole_file.h"

namespace snap {
namespace {

namespace fs = std::filesystem;

constexpr const char* not_a_glyph = "\xE2\x96\x92";  // ▒
constexpr int cell_width = 8;

// The text is a string because one character may take several UTF-8 bytes; the colour is a hex
// digit, or "." where no glyph was read.
struct Cell {
    std::string text;
    char colour;
};

// The glyph that shows in colour `ink` on everything else of the cell, or
// -1. `colours` are the cell's pixels, row by row.
int glyph_in(const std::array<uint8_t, font::glyph_height * cell_width>& colours, uint8_t ink) {
    std::array<uint8_t, font::glyph_height> rows{};
    // The leftmost pixel is the top bit: ink in columns 0 and 7 gives 0x80 | 0x01 = 0x81.
    for (int r = 0; r < font::glyph_height; ++r)
        for (int i = 0; i < cell_width; ++i)
            if (colours[size_t(r * cell_width + i)] == ink) rows[size_t(r)] |= uint8_t(0x80 >> i);
    return font::recognise(rows.data());
}

Cell cell_of(int ch, uint8_t ink) { return {font::utf8(uint8_t(ch)), "0123456789abcdef"[ink & 15]}; }

// A glyph in one colour on colour 0, or failing that on one other colour
// (text printed on a background): the colour with fewer pixels is taken
// for the glyph's first, and colour 0 is the background first.
Cell read_cell(const std::vector<uint8_t>& px, int width, int height, int row, int column) {
    std::array<uint8_t, font::glyph_height * cell_width> colours{};
    std::array<int, 256> count{};
    int kinds = 0;
    uint8_t first = 0, second = 0;
    for (int r = 0; r < font::glyph_height; ++r) {
        const int y = row * font::glyph_height + r;
        for (int i = 0; i < cell_width; ++i) {
            const int x = column * cell_width + i;
            // Pixels beyond the right or lower edge count as colour 0, so a cell that overhangs
            // the plane is read without going outside the vector.
            const uint8_t c = (x < width && y < height) ? px[size_t(y) * size_t(width) + size_t(x)] : 0;
            colours[size_t(r * cell_width + i)] = c;
            // Only the first pixel of a colour gets past this line; a third colour then ends the
            // search, as no glyph on a background has three.
            if (count[c]++ != 0) continue;
            if (++kinds > 2) return {not_a_glyph, '.'};
            (kinds == 1 ? first : second) = c;
        }
    }
    if (kinds == 1 && first == 0) return {" ", '.'};
    // A colour above 15 has no hex digit of its own. With one colour in the cell, second is still
    // 0 and passes.
    if (first > 15 || second > 15) return {not_a_glyph, '.'};
    if (kinds == 1) {
        const int ch = glyph_in(colours, first);
        return ch < 0 ? Cell{not_a_glyph, '.'} : cell_of(ch, first);
    }
    uint8_t ink = count[first] <= count[second] ? first : second;
    uint8_t behind = ink == first ? second : first;
    // Colour 0 is never tried first as the ink: with 28 pixels of 0 and 100 of 15 the count picks
    // 0, and the swap makes it 15.
    if (ink == 0) std::swap(ink, behind);
    int ch = glyph_in(colours, ink);
    if (ch < 0) {
        std::swap(ink, behind);
        ch = glyph_in(colours, ink);
    }
    return ch < 0 ? Cell{not_a_glyph, '.'} : cell_of(ch, ink);
}

bool replace_file(const fs::path& target, const std::string& bytes) {
    std::string ignored;
    return whole_file::write(target.string(), bytes, ignored);
}

// The colour numbers the screen shows, with the colours they show as
// (black for all while the display refresh is off).
bool write_colour_numbers_png(const std::string& path) {
#if !QVL_SNAP_PNG
    (void)path;
    return false;
#else
    std::vector<uint8_t> pixels;
    vga::indices(pixels);
    // The palette must have an entry for the highest pixel value: a pixel of 20 makes it 21 long,
    // and it is never shorter than 16.
    int colours = 16;
    for (uint8_t p : pixels) colours = std::max(colours, int(p) + 1);
    std::vector<png_writer::Colour> palette(static_cast<size_t>(colours));
    if (vga::refresh_on())
        for (int i = 0; i < colours; ++i) {
            const uint32_t c = vga::rgb_of(uint8_t(i));
            palette[size_t(i)] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        }
    std::string ignored;
    return png_writer::write_indexed(path, vga::width(), vga::height(), pixels, palette, ignored);
#endif
}

}  // namespace

std::string screen_text() {
    std::vector<uint8_t> px;
    vga::indices(px);
    const int width = vga::width(), height = vga::height();
    const int rows = screen::rows(), columns = screen::columns();
    std::string characters, colours;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Cell cell = read_cell(px, width, height, row, column);
            characters += cell.text;
            colours += cell.colour;
        }
        characters += '\n';
        colours += '\n';
    }
    return characters + "--\n" + colours;
}

bool write_png(const std::string& path) {
#if !QVL_SNAP_PNG
    (void)path;
    return false;
#else
    std::vector<uint32_t> colours;
    vga::rgb(colours);
    std::vector<uint8_t> bytes(colours.size() * 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        bytes[i * 3] = uint8_t(colours[i] >> 16);
        bytes[i * 3 + 1] = uint8_t(colours[i] >> 8);
        bytes[i * 3 + 2] = uint8_t(colours[i]);
    }
    std::string ignored;
    return png_writer::write_true_colour(path, vga::width(), vga::height(), bytes, ignored);
#endif
}

namespace {

std::string snap_directory;
std::string beep_snap_name;
int beeps_snapped = 0;

// A beep observer takes no arguments, so the name and the count are kept outside it.
void snap_at_beep() { write(beep_snap_name + std::to_string(++beeps_snapped)); }

}  // namespace

void set_directory(std::string directory) { snap_directory = std::move(directory); }

void snap_each_beep(std::string_view name) {
    beep_snap_name = std::string(name);
    beeps_snapped = 0;
    screen::observe_beeps(name.empty() ? nullptr : snap_at_beep);
}

bool plain_name(std::string_view name) {
    // A zero byte would end the path early once it is passed on as a C string.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool write(std::string_view name) {
    if (!plain_name(name)) return false;
    const fs::path base = snap_directory.empty() ? fs::path(".") : fs::path(snap_directory);
    const std::string stem(name);
    // A build without the PNG writer counts the picture as written, so the result then rests on
    // the text file alone.
    bool written = !QVL_SNAP_PNG || write_colour_numbers_png((base / (stem + ".png")).string());
    // The call stands left of the && so that the text is still written when the picture failed.
    written = replace_file(base / (stem + ".txt"), screen_text()) && written;
    trace::event("snap " + stem);
    backend::snap_taken(stem);
    // Said once, as the other settings do; the program runs on without its snaps.
    static bool said = false;
    if (!written && !said) {
        said = true;
        std::fprintf(stderr, "QVL_SNAP_DIR: cannot write the snap %s into \"%s\"\n", stem.c_str(), base.c_str());
    }
    return written;
}

bool screenshot() {
    for (int n = 0; n < 100; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QVLSCR%02d.PNG", n);
        std::error_code error;
        // A name that cannot be checked is passed over like a taken one, so no existing file is
        // overwritten on a guess.
        if (fs::exists(name, error) || error) continue;
        trace::event(std::string("screenshot ") + name);
        return write_png(name);
    }
    return false;
}

}  // namespace snap
