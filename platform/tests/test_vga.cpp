// The emulated adapter on tiny hand-made values: modes, the registers the
// picture library drives, the palette and the picture it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "platform/font.h"
#include "platform/vga.h"
#include "testing/adapter_state.h"

namespace {

// Offsets added to this address index the planes directly: a000 + 7 reaches byte 7 of plane(0) to
// plane(3).
constexpr uint32_t a000 = 0xA0000;

// The index has to go first, because the data port one above it serves whichever register was
// chosen last. The index stays chosen afterwards.
void select(uint16_t index_port, uint8_t index, uint8_t value) {
    vga::out_port(index_port, index);
    vga::out_port(uint16_t(index_port + 1), value);
}
// Reading a register also moves the index, so this must not come between an index write and data
// writes that rely on it.
uint8_t reg(uint16_t index_port, uint8_t index) {
    vga::out_port(index_port, index);
    return vga::in_port(uint16_t(index_port + 1));
}
// Bit p opens plane p to writes, so 0x05 opens planes 0 and 2.
void map_mask(uint8_t m) { select(0x3C4, 2, m); }
void read_map(uint8_t p) { select(0x3CE, 4, p); }
// This sets the whole mode register, not just the write mode: 0x08 means write mode 0 with read
// mode 1.
void write_mode(uint8_t m) { select(0x3CE, 5, m); }
// A 1 bit takes the written value and a 0 bit keeps the latch. Bit 7 is the leftmost of the byte's
// eight pixels.
void bit_mask(uint8_t m) { select(0x3CE, 8, m); }

// Puts distinct bytes into the four planes at one offset.
void fill_planes(uint32_t offset, std::array<uint8_t, 4> bytes) {
    // The stores go straight into the planes and leave the latches alone. A test whose write
    // should combine with these bytes has to vga::read the offset first.
    for (int p = 0; p < 4; ++p) vga::plane(p)[offset] = bytes[size_t(p)];
}
std::array<uint8_t, 4> planes_at(uint32_t offset) {
    return {vga::plane(0)[offset], vga::plane(1)[offset], vga::plane(2)[offset], vga::plane(3)[offset]};
}

struct ModeCase {
    int number, width, height;
    vga::Layout layout;
};

TEST(Vga, ModeTableAndTheStateAModeSetLeaves) {
    const ModeCase cases[] = {
        {0, 640, 400, vga::Layout::text},        {1, 320, 200, vga::Layout::interleaved},
        {2, 640, 200, vga::Layout::interleaved}, {3, 720, 348, vga::Layout::monochrome},
        {7, 320, 200, vga::Layout::planar},      {8, 640, 200, vga::Layout::planar},
        {9, 640, 350, vga::Layout::planar},      {12, 640, 480, vga::Layout::planar},
        {13, 320, 200, vga::Layout::linear},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.number);
        // Registers, plane memory, text memory and the refresh flag are spoilt first, so the
        // values checked after the second set_mode must come from that call and cannot be left
        // from a fresh adapter.
        vga::set_mode(12);
        map_mask(0x03);
        write_mode(0x02);
        bit_mask(0x0F);
        read_map(2);
        vga::plane(1)[100] = 0x77;
        vga::memory(0xB8100)[0] = 0x77;
        vga::set_refresh(false);

        vga::set_mode(c.number);
        EXPECT_EQ(vga::mode().number, c.number);
        EXPECT_EQ(vga::width(), c.width);
        EXPECT_EQ(vga::height(), c.height);
        EXPECT_EQ(vga::mode().layout, c.layout);
        EXPECT_EQ(reg(0x3C4, 2), 0x0F);
        EXPECT_EQ(reg(0x3CE, 4), 0x00);
        EXPECT_EQ(reg(0x3CE, 5), 0x00);
        EXPECT_EQ(reg(0x3CE, 8), 0xFF);
        EXPECT_TRUE(vga::refresh_on());
        EXPECT_EQ(vga::plane(1)[100], 0);
        std::vector<uint8_t> shown;
        vga::indices(shown);
        ASSERT_EQ(shown.size(), size_t(c.width) * size_t(c.height));
        // In each mode, text included, the cleared screen must be colour 0 throughout; the 0x77
        // stored in text memory above would otherwise show in mode 0.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), long(shown.size()));
    }
    // The loop ended on mode 13, which is why 13 is the number that must survive the unknown one.
    EXPECT_EQ(vga::find_mode(4), nullptr);
    vga::set_mode(4);  // unknown: nothing changes
    EXPECT_EQ(vga::mode().number, 13);
}

TEST(Vga, IndexRegistersLatchTheDataRegister) {
    vga::set_mode(12);
    // The index is written once and then serves two data writes, the second replacing the first.
    // The traffic on 3C4 and 3C5 further down belongs to the other register pair, so bit mask 5A
    // must still be there at the end.
    vga::out_port(0x3CE, 8);
    EXPECT_EQ(vga::in_port(0x3CE), 8);
    vga::out_port(0x3CF, 0x3C);
    vga::out_port(0x3CF, 0x5A);  // index stays at 8
    EXPECT_EQ(vga::in_port(0x3CF), 0x5A);
    vga::out_port(0x3C4, 2);
    vga::out_port(0x3C5, 0x04);
    EXPECT_EQ(vga::in_port(0x3C4), 2);
    EXPECT_EQ(vga::in_port(0x3C5), 0x04);
    EXPECT_EQ(reg(0x3CE, 8), 0x5A);
}

TEST(Vga, MapMaskWritesOnlyTheSelectedPlanes) {
    const struct {
        uint8_t mask;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        {0x0F, {0xA5, 0xA5, 0xA5, 0xA5}},
        {0x05, {0xA5, 0x11, 0xA5, 0x33}},
        {0x08, {0x00, 0x11, 0x22, 0xA5}},
        {0x00, {0x00, 0x11, 0x22, 0x33}},
    };
    // Write mode 0 with a full bit mask passes A5 through unchanged, so the map mask alone decides
    // the result. With 0x05, planes 0 and 2 become A5 while planes 1 and 3 keep 11 and 33.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mask));
        vga::set_mode(12);
        fill_planes(7, {0x00, 0x11, 0x22, 0x33});
        vga::read(a000 + 7);  // latches = what is there
        map_mask(c.mask);
        vga::write(a000 + 7, 0xA5);
        EXPECT_EQ(planes_at(7), c.expected);
    }
}

TEST(Vga, ReadMapSelectReturnsThatPlaneAndLoadsAllLatches) {
    vga::set_mode(12);
    fill_planes(40, {0x01, 0x02, 0x04, 0x08});
    // Plane p holds 1 << p at this offset, so the value read tells which plane it came from.
    for (uint8_t p = 0; p < 4; ++p) {
        read_map(p);
        EXPECT_EQ(vga::read(a000 + 40), uint8_t(1 << p));
    }
    // The latches of offset 40 written back elsewhere with the bit mask 00:
    // every plane gets its latch, whatever the data.
    bit_mask(0x00);
    // The map mask is still 0F from the mode set, so this one write reaches the four planes. FF
    // would show up in a plane that took the data and not its latch.
    vga::write(a000 + 41, 0xFF);
    EXPECT_EQ(planes_at(41), (std::array<uint8_t, 4>{0x01, 0x02, 0x04, 0x08}));
}

// With latches F0 00 F0 00, mode 0, mask 0F and data FF, plane 0 gets 0F | F0 = FF and plane 1
// gets 0F | 00 = 0F. In mode 2, colour 10 is binary 1010: under mask 80, planes 0 and 2 lose their
// top bit and become 70, while planes 1 and 3 gain it and become 80. The upper half of the data
// does not count, so F0 is colour 0.
TEST(Vga, WriteModesKeepTheUnmaskedPixelsFromTheLatches) {
    const struct {
        const char* what;
        uint8_t mode, mask, data;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        // Mode 0: each plane (data & mask) | (latch & ~mask).
        {"mode 0 all bits", 0, 0xFF, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
        {"mode 0 right nibble", 0, 0x0F, 0xFF, {0xFF, 0x0F, 0xFF, 0x0F}},
        {"mode 0 no bits", 0, 0x00, 0xFF, {0xF0, 0x00, 0xF0, 0x00}},
        // Mode 2: bit p of the data fills plane p under the mask.
        {"mode 2 colour 10, pixel 0", 2, 0x80, 0x0A, {0x70, 0x80, 0x70, 0x80}},
        {"mode 2 colour 5, pixels 0 and 7", 2, 0x81, 0x05, {0xF1, 0x00, 0xF1, 0x00}},
        {"mode 2 colour 15 everywhere", 2, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"mode 2 colour 0 everywhere", 2, 0xFF, 0xF0, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vga::set_mode(12);
        fill_planes(3, {0xF0, 0x00, 0xF0, 0x00});
        write_mode(c.mode);
        bit_mask(c.mask);
        // This read loads the latches from offset 3. Without it the unmasked bits would come from
        // whatever the latches held before.
        vga::read(a000 + 3);
        vga::write(a000 + 3, c.data);
        EXPECT_EQ(planes_at(3), c.expected);
    }
}

TEST(Vga, PixelByPixelInWriteModeTwoChangesNoOtherPixel) {
    // What the picture library's nibble rows do: mask, read, write colour.
    vga::set_mode(12);
    // The row starts in colour 7, which the colour list below leaves out, so a pixel that was
    // missed or wrongly changed stands out.
    for (int x = 0; x < 16; ++x) vga::put_pixel(x, 5, 7);
    write_mode(0x02);
    vga::out_port(0x3CE, 8);
    const uint8_t colours[] = {1, 2, 3, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i) {
        const int x = 3 + i;
        vga::out_port(0x3CF, uint8_t(0x80 >> (x % 8)));
        const uint32_t at = a000 + 5 * 80 + uint32_t(x / 8);
        // The read has to be repeated for each pixel. Neighbours in the same byte have just been
        // drawn, and stale latches would put their old colour back.
        vga::read(at);
        vga::write(at, colours[i]);
    }
    for (int x = 0; x < 16; ++x) {
        const int expected = (x >= 3 && x < 12) ? colours[x - 3] : 7;
        EXPECT_EQ(vga::pixel(x, 5), expected) << x;
    }
}

TEST(Vga, OtherWriteModesAndFunctionsFollowTheAdapter) {
    vga::set_mode(12);
    fill_planes(0, {0x0F, 0xF0, 0x3C, 0xC3});
    fill_planes(1, {0xFF, 0xFF, 0xFF, 0xFF});
    vga::read(a000);
    write_mode(0x01);  // copies the latches
    // The data byte 00 has no effect in write mode 1; offset 1 loses its FF bytes to the latches
    // of offset 0.
    vga::write(a000 + 1, 0x00);
    EXPECT_EQ(planes_at(1), (std::array<uint8_t, 4>{0x0F, 0xF0, 0x3C, 0xC3}));

    // The data rotate register's function: the byte written, combined with
    // the latches {0F F0 3C C3} read before.
    write_mode(0x00);
    // For plane 0, with latch 0F, the byte 5A gives 0A by AND, 5F by OR and 55 by XOR. The
    // function sits in bits 3 and 4 of the register; the bits below them hold the rotate count.
    const struct {
        uint8_t function;
        std::array<uint8_t, 4> planes;
    } functions[] = {
        {0x00, {0x5A, 0x5A, 0x5A, 0x5A}},  // replace
        {0x08, {0x0A, 0x50, 0x18, 0x42}},  // AND
        {0x10, {0x5F, 0xFA, 0x7E, 0xDB}},  // OR
        {0x18, {0x55, 0xAA, 0x66, 0x99}},  // XOR
    };
    for (const auto& f : functions) {
        // The previous function has overwritten offset 0, so the bytes are put back and latched
        // again before each case.
        fill_planes(0, {0x0F, 0xF0, 0x3C, 0xC3});
        vga::read(a000);
        select(0x3CE, 3, f.function);
        vga::write(a000, 0x5A);
        EXPECT_EQ(planes_at(0), f.planes) << int(f.function);
    }

    select(0x3CE, 3, 0x00);
    // Colour 5 is binary 0101 and the enable register holds 03. Plane 0 therefore gets FF from its
    // 1 bit, plane 1 gets 00 from its 0 bit, and planes 2 and 3 take the data byte AA.
    select(0x3CE, 0, 0x05);  // set/reset colour 5 on planes 0 and 1 only
    select(0x3CE, 1, 0x03);
    vga::write(a000 + 2, 0xAA);
    EXPECT_EQ(planes_at(2), (std::array<uint8_t, 4>{0xFF, 0x00, 0xAA, 0xAA}));
}

TEST(Vga, PutPixelAndIndicesAgreeInEveryGraphicsMode) {
    for (int number : {1, 2, 3, 7, 8, 9, 12, 13}) {
        SCOPED_TRACE(number);
        vga::set_mode(number);
        // One bit a pixel gives 2 colours, two give 4, four give 16 and eight give 256.
        const int colours = 1 << std::min(vga::mode().bits_per_pixel, 8);
        const int w = vga::width(), h = vga::height();
        // The eight points are distinct and take in corners, neighbours within a byte, odd lines
        // and the middle, so that banks and bit positions are both exercised.
        const int points[][2] = {{0, 0}, {1, 0}, {w - 1, 0}, {0, 1}, {5, 2}, {7, 3}, {w - 1, h - 1}, {w / 2, h / 2}};
        // Colours count up from 1, modulo what the mode has, with 0 replaced by 1 so that each
        // point stays visible. With 4 colours the fourth point would wrap to 0 and gets 1.
        for (int i = 0; i < 8; ++i)
            vga::put_pixel(points[i][0], points[i][1], uint8_t((i + 1) % colours ? (i + 1) % colours : 1));
        std::vector<uint8_t> shown;
        vga::indices(shown);
        long lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The whole picture from indices has to match pixel at each position, not just at
                // the points drawn.
                ASSERT_EQ(shown[size_t(y) * size_t(w) + size_t(x)], vga::pixel(x, y));
                lit += shown[size_t(y) * size_t(w) + size_t(x)] != 0;
            }
        // Eight lit pixels for eight points means no put_pixel spilled onto a neighbour or another
        // line.
        EXPECT_EQ(lit, 8);
        for (int i = 0; i < 8; ++i) EXPECT_NE(vga::pixel(points[i][0], points[i][1]), 0);
        // Off the screen nothing happens.
        const auto before = vga::generation();
        vga::put_pixel(-1, 0, 1);
        vga::put_pixel(w, 0, 1);
        vga::put_pixel(0, h, 1);
        EXPECT_EQ(vga::pixel(-1, 0), 0);
        EXPECT_EQ(vga::pixel(w, h), 0);
        EXPECT_EQ(vga::generation(), before);
    }
}

TEST(Vga, DisplayMemoryLayoutsOfThePackedModes) {
    const struct {
        int mode, x, y;
        uint8_t colour;
        uint32_t address;
        uint8_t byte;
    } cases[] = {
        {1, 1, 1, 3, 0xBA000, 0x30},           // odd line: second bank, 2 bits
        {1, 4, 2, 2, 0xB8000 + 80 + 1, 0x80},  // even line 2: first bank, row 1
        {2, 9, 2, 1, 0xB8000 + 80 + 1, 0x40},
        {2, 0, 3, 1, 0xBA000 + 80, 0x80},
        {3, 8, 5, 1, 0xB0000 + 0x2000 + 90 + 1, 0x80},  // line 5: bank 1, row 1
        {3, 0, 3, 1, 0xB0000 + 3 * 0x2000, 0x80},
        {13, 7, 2, 200, 0xA0000 + 2 * 320 + 7, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        vga::set_mode(c.mode);
        vga::put_pixel(c.x, c.y, c.colour);
        EXPECT_EQ(*vga::memory(c.address), c.byte);
        EXPECT_EQ(vga::read(c.address), c.byte);
        // Setting the mode again clears the screen, so the second half tests the opposite
        // direction from scratch: a byte written at the address must appear as the pixel.
        vga::set_mode(c.mode);
        vga::write(c.address, c.byte);
        EXPECT_EQ(vga::pixel(c.x, c.y), c.colour);
    }
}

TEST(Vga, PlanarMemoryCoversEveryPage) {
    vga::set_mode(7);
    // Page 7 of mode 7 starts 7 * 512 paragraphs in.
    const uint32_t page7 = a000 + 7 * 512 * 16;
    // Page 7 starts at byte 57344, and 0x1FFF further on is 65535, the last byte of a 64 KB plane.
    // Page 0 shows just 320 * 200 / 8 = 8000 bytes of each plane, far below that.
    vga::write(page7 + 0x1FFF, 0x81);
    EXPECT_EQ(vga::plane(0)[7 * 8192 + 0x1FFF], 0x81);
    EXPECT_EQ(vga::read(page7 + 0x1FFF), 0x81);
    // Page 0 shows nothing of it.
    std::vector<uint8_t> shown;
    vga::indices(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), long(shown.size()));
}

TEST(Vga, TextModeShowsCharactersAndAttributesFromB800) {
    vga::set_mode(0);
    uint8_t* cells = vga::memory(0xB8000);
    cells[0] = 'A';
    cells[1] = 0x1E;  // yellow on blue
    // Each cell is two bytes, character then attribute, with 80 cells to a row. Row 24, column 79
    // is the bottom right corner, whose last pixel is checked below.
    cells[2 * (80 * 24 + 79)] = 0xDB;
    cells[2 * (80 * 24 + 79) + 1] = 0xCC;  // blink bit and red background: light red block
    vga::touch();
    std::vector<uint8_t> shown;
    vga::indices(shown);
    ASSERT_EQ(shown.size(), 640u * 400u);
    const uint8_t* glyph = font::glyph('A');
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 8; ++i) {
            // A glyph is 16 bytes, one per line, with bit 7 leftmost. Attribute 1E puts 14 in the
            // low nibble for the ink and 1 in the high one for the ground.
            const bool ink = (glyph[r] >> (7 - i)) & 1;
            ASSERT_EQ(shown[size_t(r) * 640 + size_t(i)], ink ? 14 : 1) << r << "," << i;
        }
    EXPECT_EQ(shown[size_t(399) * 640 + 639], 12);
    EXPECT_EQ(shown[size_t(16) * 640], 0);  // blanks in grey on black
}

TEST(Vga, StandardPalettes) {
    vga::set_mode(12);
    // A colour passes through its attribute register to a DAC entry, so in mode 12 colour 6 is
    // shown with entry 20 and colour 8 with entry 56.
    const uint8_t attributes[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vga::attribute(i), attributes[i]) << i;
    const struct {
        int mode;
        uint8_t colour;
        uint32_t rgb;
    } cases[] = {
        {12, 0, 0x000000},  {12, 1, 0x0000AA},   {12, 6, 0xAA5500},  {12, 7, 0xAAAAAA},  {12, 8, 0x555555},
        {12, 12, 0xFF5555}, {12, 14, 0xFFFF55},  {12, 15, 0xFFFFFF}, {0, 7, 0xAAAAAA},   {1, 0, 0x000000},
        {1, 1, 0x00AAAA},   {1, 2, 0xAA00AA},    {1, 3, 0xFFFFFF},   {2, 1, 0xFFFFFF},   {3, 1, 0xFFFFFF},
        {3, 0, 0x000000},   {13, 4, 0xAA0000},   {13, 15, 0xFFFFFF}, {13, 16, 0x000000}, {13, 31, 0xFFFFFF},
        {13, 32, 0x0000FF}, {13, 255, 0x000000},
    };
    for (const auto& c : cases) {
        vga::set_mode(c.mode);
        EXPECT_EQ(vga::rgb_of(c.colour), c.rgb) << "mode " << c.mode << " colour " << int(c.colour);
    }
    vga::set_mode(13);
    // The hue rings are all different colours.
    std::set<uint32_t> hues;
    // Entries 32 to 103 are 72 in number, and the set drops duplicates, so a size of 72 means no
    // two are alike.
    for (int i = 32; i < 104; ++i) hues.insert(vga::rgb_of(uint8_t(i)));
    EXPECT_EQ(hues.size(), 72u);
}

TEST(Vga, PaletteRefreshAndGeneration) {
    vga::set_mode(12);
    uint64_t g = vga::generation();
    // Tells whether the counter has grown since the last call and moves the mark up to it, so each
    // check answers for what was done since the check before.
    auto bumped = [&g] {
        const bool more = vga::generation() > g;
        g = vga::generation();
        return more;
    };
    // Colour 6 reaches the screen through DAC entry 20, which is why changing entry 20 shows under
    // colour 6. 32 * 255 / 63 is 129.5 and counts as 129, or 0x81.
    vga::set_dac(20, 63, 0, 32);
    EXPECT_TRUE(bumped());
    EXPECT_EQ(vga::rgb_of(6), 0xFF0081u);  // 6-bit 32 is 8-bit 129
    // Colour 6 now points at DAC entry 7, the standard grey, and no longer at the entry changed
    // above.
    vga::set_attribute(6, 7);
    EXPECT_TRUE(bumped());
    EXPECT_EQ(vga::rgb_of(6), 0xAAAAAAu);
    // All planes are open after the mode set, so FF turns the first eight pixels to colour 15.
    // That is the white expected at colours[0].
    vga::write(a000, 0xFF);
    EXPECT_TRUE(bumped());
    vga::put_pixel(3, 3, 2);
    EXPECT_TRUE(bumped());

    std::vector<uint32_t> colours;
    vga::rgb(colours);
    ASSERT_EQ(colours.size(), 640u * 480u);
    EXPECT_EQ(colours[0], 0xFFFFFFu);
    EXPECT_EQ(colours[3 * 640 + 3], 0x00AA00u);
    // With refresh off the picture comes out black although the pixels drawn above are still in
    // memory.
    vga::set_refresh(false);
    EXPECT_TRUE(bumped());
    vga::rgb(colours);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0u), long(colours.size()));
    vga::set_refresh(true);
    vga::set_mode(12);
    EXPECT_TRUE(bumped());
}

// --- Block transfers: fast paths against the accesses one by one --------

// A random adapter from a seed: memory, registers, latches. Half of the
// states are the ones pictures are drawn in, the rest anything at all.
void random_adapter(uint32_t seed, bool pixels) {
    // The state depends on the two arguments alone. after_transfer relies on this to begin its
    // fast and its slow run from the same adapter, so nothing here may draw on another source.
    std::mt19937 rng(seed);
    auto byte = [&rng] { return static_cast<uint8_t>(rng() & 0xFF); };
    constexpr int modes[] = {12, 12, 12, 7, 8, 9, 13, 1, 2, 0};
    vga::set_mode(modes[rng() % std::size(modes)]);
    // Memory from a stretch of noise (a third zeros) that the seed picks.
    static const std::vector<uint8_t> noise = [] {
        std::mt19937 made(12345);
        std::vector<uint8_t> bytes(0x40000);
        for (auto& b : bytes) b = (made() % 3) ? static_cast<uint8_t>(made()) : 0;
        return bytes;
    }();
    // The random starts stay low enough for the copies to fit the noise: at most 0x2FFFF + 0x10000
    // = 0x3FFFF here and 0x1FFFF + 0x20000 = 0x3FFFF in the next line, both inside 0x40000.
    for (int p = 0; p < 4; ++p) std::copy_n(noise.begin() + long(rng() % 0x30000), 0x10000, vga::plane(p));
    std::copy_n(noise.begin() + (rng() % 0x20000), 0x20000, vga::memory(0xA0000));
    const bool picture_state = rng() % 2;
    if (picture_state) {
        write_mode(pixels ? 2 : 0);
        bit_mask(0xFF);
        // Half the time the four planes are open, otherwise a single one picked at random.
        map_mask(uint8_t((rng() % 2) ? 0x0F : 1 << (rng() % 4)));
        read_map(uint8_t(rng() % 4));
        if (rng() % 4 == 0) select(0x3CE, 3, byte());  // now and then a rotation or function
        if (rng() % 4 == 0) select(0x3CE, 1, byte());  // or set/reset
    } else {
        // Here the nine graphics registers and the map mask take arbitrary bytes, including
        // combinations no picture would use.
        for (uint8_t i = 0; i < 9; ++i) select(0x3CE, i, byte());
        map_mask(byte());
    }
    (void)vga::read(0xA0000 + (rng() & 0xFFFF));  // latches
    // The chosen indices are part of the state too. For pixel rows, three picture states in four
    // leave the graphics index on the bit mask, as the pixel by pixel test above does.
    vga::out_port(0x3C4, byte());
    vga::out_port(0x3CE, (picture_state && pixels && rng() % 4) ? 8 : byte());
}

// For write_row, count is in bytes and left and right are the masks of the edge bytes. For
// write_pixels, count is in pixels, left is the mask of the first pixel and right goes unused.
struct Transfer {
    uint32_t address;
    std::vector<uint8_t> data;
    size_t count;
    uint8_t left, right;
};

Transfer random_transfer(uint32_t seed, bool pixels) {
    // Scaling the seed gives this generator a different sequence from the one random_adapter gets
    // for the same seed.
    std::mt19937 rng(seed * 7919u + 1);
    Transfer t;
    // In the middle of display memory, at the ends of its windows, outside.
    const uint32_t near[] = {0xA0000, 0xAFF80, 0xB0000, 0xB8000, 0xBFF80, 0x9FFF0, 0xC0000};
    t.address = uint32_t(near[rng() % std::size(near)] + (rng() % 2 ? rng() % 0x100 : rng() % 0x8000));
    // One count in eight is tiny, 0 to 3, so empty transfers occur. A second draw makes an eighth
    // of the rest 2000 to 4999 long, and the others stay below 200.
    t.count = rng() % 8 == 0 ? rng() % 4 : rng() % 8 == 1 ? 2000 + rng() % 3000 : rng() % 200;
    const uint8_t masks[] = {0xFF, 0x0F, 0xF0, 0x80, 0x01, 0x3C, 0x00};
    // The first pixel's place in its byte, 0 to 7 from the left. It also decides the padding
    // below: starting at 3, 10 pixels end at 13, and 3 more bring the end to 16, a byte boundary.
    const unsigned first_bit = rng() % 8;
    t.left = pixels ? uint8_t(0x80 >> first_bit) : masks[rng() % std::size(masks)];
    // A quarter of the pixel rows end on a screen byte's last pixel, so
    // that rows with whole edge bytes come often.
    if (pixels && rng() % 4 == 0) t.count += (8 - (first_bit + t.count) % 8) % 8;
    // Two pixels share a data byte and an odd count rounds up: 5 pixels take 3 bytes. This has to
    // follow the padding, which may have raised the count.
    t.data.resize(pixels ? (t.count + 1) / 2 : t.count);
    for (auto& b : t.data) b = static_cast<uint8_t>(rng());
    if (pixels && rng() % 16 == 0) t.left = static_cast<uint8_t>(rng());  // not one pixel
    t.right = masks[rng() % std::size(masks)];
    return t;
}

testing_support::AdapterState after_transfer(uint32_t seed, bool pixels, bool fast) {
    random_adapter(seed, pixels);
    Transfer t = random_transfer(seed, pixels);
    // Switched after the state is built, so that the transfer alone differs between the two runs.
    vga::set_fast_paths(fast);
    if (pixels)
        vga::write_pixels(t.address, t.left, t.data.data(), t.count);
    else
        vga::write_row(t.address, t.data.data(), t.count, t.left, t.right);
    // The setting outlives this call, and the plain row test expects fast paths to be on.
    vga::set_fast_paths(true);
    return testing_support::capture_adapter();
}

TEST(Vga, BlockTransfersLeaveWhatTheirAccessesOneByOneLeave) {
    for (bool pixels : {false, true}) {
        for (uint32_t seed = 1; seed <= 250; ++seed) {
            auto fast = after_transfer(seed, pixels, true);
            auto one_by_one = after_transfer(seed, pixels, false);
            // Planes and bytes are compared before the whole state, so a failure says whether
            // memory differs or just the registers or latches.
            ASSERT_EQ(fast.planes, one_by_one.planes) << (pixels ? "pixels" : "row") << " seed " << seed;
            ASSERT_EQ(fast.bytes, one_by_one.bytes) << (pixels ? "pixels" : "row") << " seed " << seed;
            ASSERT_TRUE(fast == one_by_one)
                << (pixels ? "pixels" : "row") << " seed " << seed << ": registers or latches";
        }
    }
}

TEST(Vga, PlainRowsOnlyWhereStoresAreExactlyTheCpusWrites) {
    struct Case {
        const char* state;
        std::function<void()> set;
        bool plain;
    };
    // Each case begins with plane 2 open for writing and chosen for reading, then changes one
    // thing. Set/reset on plane 0 does no harm because the map mask keeps that plane closed, while
    // on plane 2 it would replace the data.
    const Case cases[] = {
        {"plane 2 written and read", [] {}, true},
        {"two planes enabled", [] { map_mask(0x06); }, false},
        {"another plane read", [] { read_map(1); }, false},
        {"write mode 2", [] { write_mode(2); }, false},
        {"read mode 1", [] { write_mode(0x08); }, false},
        {"a rotation", [] { select(0x3CE, 3, 0x01); }, false},
        {"a logical function", [] { select(0x3CE, 3, 0x10); }, false},
        {"set/reset on the plane", [] { select(0x3CE, 1, 0x04); }, false},
        {"set/reset on another plane", [] { select(0x3CE, 1, 0x01); }, true},
        {"part of the bit mask", [] { bit_mask(0x7F); }, false},
    };
    for (const Case& c : cases) {
        vga::set_mode(12);
        // 0x1233 is the last byte of the four-byte row that starts at 0x1230, the one whose
        // latches are checked below.
        fill_planes(0x1233, {1, 2, 3, 4});
        map_mask(0x04);
        read_map(2);
        c.set();
        uint8_t* row = vga::plain_row(a000 + 0x1230, 4);
        EXPECT_EQ(row != nullptr, c.plain) << c.state;
        if (row == nullptr) continue;
        EXPECT_EQ(row, vga::plane(2) + 0x1230) << c.state;
        // The latches as a read of the last byte loads them: write mode 1
        // copies them.
        write_mode(1);
        // The case left plane 2 alone open. The four planes are opened so that offset 10 receives
        // each latch.
        map_mask(0x0F);
        vga::write(a000 + 10, 0);
        EXPECT_EQ(planes_at(10), (std::array<uint8_t, 4>{1, 2, 3, 4})) << c.state;
    }
    vga::set_mode(12);
    // 0xFFFE + 4 ends two bytes beyond a 64 KB plane, so no pointer may be handed out.
    EXPECT_EQ(vga::plain_row(a000 + 0xFFFE, 4), nullptr) << "past the end of the planes";
    vga::set_mode(0);
    EXPECT_EQ(vga::plain_row(0xB8000, 160), vga::memory(0xB8000)) << "text memory is plain bytes";
    vga::set_fast_paths(false);
    EXPECT_EQ(vga::plain_row(0xB8000, 160), nullptr) << "fast paths off";
    vga::set_fast_paths(true);
}

TEST(Vga, AWriteOfWhatIsThereIsNoChangeAndAnUndoneChangeDoesNotSettle) {
    vga::set_mode(12);
    vga::put_pixel(5, 5, 9);
    const uint64_t g = vga::generation();
    const uint64_t settled = vga::settled_generation();
    // From here to the generation check, each call stores what is already there: the same pixel,
    // DAC entry, attribute, refresh flag and memory byte.
    vga::put_pixel(5, 5, 9);
    vga::set_dac(3, vga::dac(3)[0], vga::dac(3)[1], vga::dac(3)[2]);
    vga::set_attribute(4, vga::attribute(4));
    vga::set_refresh(true);
    vga::write(a000 + 100, vga::read(a000 + 100));  // write mode 0, all planes, read back plane 0: the same
    EXPECT_EQ(vga::generation(), g);
    // A cursor erased and drawn again before anyone looked.
    vga::put_pixel(5, 5, 0);
    vga::put_pixel(5, 5, 9);
    EXPECT_NE(vga::generation(), g);
    EXPECT_EQ(vga::settled_generation(), settled);
    vga::put_pixel(5, 5, 1);
    EXPECT_EQ(vga::settled_generation(), settled + 1);
    // Pixel (5,5) now has colour 1, so changing the DAC entry behind that colour changes the
    // visible picture although no memory byte moves.
    vga::set_dac(vga::attribute(1), 1, 2, 3);
    EXPECT_EQ(vga::settled_generation(), settled + 2);
}

}  // namespace
