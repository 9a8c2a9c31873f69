/*
 * Models a PC colour adapter in one shared state: display memory, the registers that steer access
 * to it, and the palette. Guest code reaches it through read(), write() and the ports, while
 * put_pixel() and pixel() work on the memory directly. indices() decodes that memory by the
 * current mode's layout into one colour number per pixel, and rgb() carries those through the
 * palette to screen colours. set_mode() comes first, since it picks the layout and resets
 * everything else. Code that writes through the pointers from plane() or memory() must call
 * touch() afterwards, or the generation count will not show the change.
 */
#include "vga.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "font.h"
#include "trace.h"

namespace vga {
namespace {

constexpr uint32_t window_base = 0xA0000;  // the display memory window
constexpr uint32_t window_size = 0x20000;  // up to BFFFFh
constexpr uint32_t plane_size = 0x10000;
constexpr uint32_t bank_size = 0x2000;  // interleaved and Hercules banks

constexpr std::array<ModeInfo, 9> mode_table{{
    {0, 640, 400, Layout::text, 4, 160, 0xB8000},
    {1, 320, 200, Layout::interleaved, 2, 80, 0xB8000},
    {2, 640, 200, Layout::interleaved, 1, 80, 0xB8000},
    {3, 720, 348, Layout::monochrome, 1, 90, 0xB0000},
    {7, 320, 200, Layout::planar, 4, 40, 0xA0000},
    {8, 640, 200, Layout::planar, 4, 80, 0xA0000},
    {9, 640, 350, Layout::planar, 4, 80, 0xA0000},
    {12, 640, 480, Layout::planar, 4, 80, 0xA0000},
    {13, 320, 200, Layout::linear, 8, 320, 0xA0000},
}};

// Sequencer and graphics controller register numbers.
constexpr int seq_map_mask = 2;
constexpr int gc_set_reset = 0, gc_enable_set_reset = 1, gc_colour_compare = 2,
              gc_rotate = 3, gc_read_map = 4, gc_mode = 5, gc_colour_dont_care = 7,
              gc_bit_mask = 8;

struct VgaState {
    const ModeInfo* mode = &mode_table[0];
    // In planar modes these hold what the program sees at A0000h-AFFFFh, one bit of each pixel's
    // colour per plane. The other layouts use `bytes` instead.
    std::array<std::array<uint8_t, plane_size>, 4> planes{};
    std::array<uint8_t, window_size> bytes{};  // A0000h-BFFFFh as plain bytes
    uint8_t seq_index = 0, gc_index = 0;
    std::array<uint8_t, 8> seq{};
    std::array<uint8_t, 16> gc{};
    // The last byte read from each plane. planar_write() mixes these in, so a program reads an
    // address before a masked write to it.
    std::array<uint8_t, 4> latch{};
    std::array<uint8_t, 16> attributes{};
    std::array<std::array<uint8_t, 3>, 256> dac{};
    bool refresh = true;
    uint64_t generation = 0;
    std::vector<uint8_t> scratch;  // indices for rgb()
};
VgaState state;

// The eight pixels of a byte, bit 7 first, as 0/1 bytes in memory order.
struct Spread {
    // Byte 81h becomes the bytes 1,0,0,0,0,0,0,1. Going through memcpy both here and when drawing
    // keeps the pixel order right on any byte order of the host.
    std::array<uint64_t, 256> of{};
    Spread() {
        for (int b = 0; b < 256; ++b) {
            uint8_t px[8];
            for (int i = 0; i < 8; ++i) px[i] = (b >> (7 - i)) & 1;
            std::memcpy(&of[b], px, 8);
        }
    }
};
const Spread spread;

// Multiplying this by a colour number copies the number into all eight bytes, one per pixel.
constexpr uint64_t every_byte = 0x0101010101010101ULL;

uint8_t six_bits(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 63)); }

// EGA colour rgbRGB: low bits two thirds, high bits one third.
std::array<uint8_t, 3> ega_colour(int c) {
    // Colour 20 has bits 2 and 4 set: red gets 42 from its low bit, green 21 from its high bit,
    // blue 0, which is brown.
    auto channel = [c](int low, int high) {
        return six_bits(((c >> low) & 1) * 42 + ((c >> high) & 1) * 21);
    };
    return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// Colour 6 maps to 20 to show brown; plain 6 would give a dark yellow of 42, 42, 0. Entries 8-15
// have all three high bits set, which lifts each channel by 21.
constexpr std::array<uint8_t, 16> standard_attributes{0,  1,  2,  3,  4,  5,  20, 7,
                                                      56, 57, 58, 59, 60, 61, 62, 63};

// The 256-colour default: the 16 colours, 16 greys, then three rings of 24
// hues (strong, moderate and pale) at full, medium and low brightness, and
// eight blacks.
void load_default_dac(std::array<std::array<uint8_t, 3>, 256>& dac) {
    for (int i = 0; i < 16; ++i) dac[i] = ega_colour(standard_attributes[i]);
    constexpr std::array<uint8_t, 16> greys{0,  5,  8,  11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) dac[16 + i] = {greys[i], greys[i], greys[i]};
    constexpr std::array<std::array<int, 5>, 3> saturations{{
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}}};
    constexpr std::array<int, 3> brightness{63, 28, 16};
    // Three levels of three rings of 24 hues fill 216 entries, 32 to 247, which leaves the last
    // eight for the blacks.
    int index = 32;
    for (int level : brightness) {
        for (const auto& ramp : saturations) {
            // Around the ring: blue, magenta, red, yellow, green, cyan.
            for (int hue = 0; hue < 24; ++hue) {
                // Six segments of four steps make the ring. In the strong ring hue 5 is segment 1,
                // step 1: red 63, green 0 and blue falling to ramp[3], 47.
                int segment = hue / 4, step = hue % 4;
                int up = ramp[step], down = ramp[4 - step], lo = ramp[0], hi = ramp[4];
                int r = 0, g = 0, b = 0;
                switch (segment) {
                    case 0: r = up, g = lo, b = hi; break;
                    case 1: r = hi, g = lo, b = down; break;
                    case 2: r = hi, g = up, b = lo; break;
                    case 3: r = down, g = hi, b = lo; break;
                    case 4: r = lo, g = hi, b = up; break;
                    default: r = lo, g = down, b = hi; break;
                }
                dac[index++] = {six_bits(r * level / 63), six_bits(g * level / 63),
                                six_bits(b * level / 63)};
            }
        }
    }
    while (index < 256) dac[index++] = {0, 0, 0};
}

void changed() { ++state.generation; }

uint8_t rotate_right(uint8_t v, int n) {
    // The rotate register also holds the logical function in bits 3 and 4, so just the low three
    // bits count as the distance.
    n &= 7;
    return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

uint8_t planar_read(uint32_t offset) {
    // The latches load on each planar read, whatever the read mode, because programs read for this
    // effect alone and drop the result.
    for (int p = 0; p < 4; ++p) state.latch[p] = state.planes[p][offset];
    if ((state.gc[gc_mode] & 0x08) == 0) return state.latch[state.gc[gc_read_map] & 3];
    // Read mode 1: a bit for each pixel whose colour matches the compare
    // colour in the planes that are not "don't care".
    uint8_t result = 0xFF;
    // The result starts with all pixels matching and each compared plane strikes out those that
    // differ. With no plane selected it stays FFh.
    for (int p = 0; p < 4; ++p) {
        if (((state.gc[gc_colour_dont_care] >> p) & 1) == 0) continue;
        uint8_t want = ((state.gc[gc_colour_compare] >> p) & 1) ? 0xFF : 0x00;
        result &= static_cast<uint8_t>(~(state.latch[p] ^ want));
    }
    return result;
}

void planar_write(uint32_t offset, uint8_t data) {
    const uint8_t map_mask = state.seq[seq_map_mask] & 0x0F;
    const int write_mode = state.gc[gc_mode] & 3;
    const int function = (state.gc[gc_rotate] >> 3) & 3;
    uint8_t bit_mask = state.gc[gc_bit_mask];
    const uint8_t rotated = rotate_right(data, state.gc[gc_rotate]);
    // In write mode 3 the rotated data narrows the bit mask, and the colour comes from set/reset
    // in every plane.
    if (write_mode == 3) bit_mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (((map_mask >> p) & 1) == 0) continue;
        const uint8_t latch = state.latch[p];
        // Write mode 1 ignores the data and the bit mask: a read followed by a write copies eight
        // pixels in all enabled planes at once.
        if (write_mode == 1) {
            state.planes[p][offset] = latch;
            continue;
        }
        const uint8_t set_reset = ((state.gc[gc_set_reset] >> p) & 1) ? 0xFF : 0x00;
        uint8_t source;
        // Write mode 2 takes the data's low four bits as a colour: 5 gives FFh in planes 0 and 2
        // and zero in planes 1 and 3.
        if (write_mode == 2)
            source = ((data >> p) & 1) ? 0xFF : 0x00;
        else if (write_mode == 3 || ((state.gc[gc_enable_set_reset] >> p) & 1))
            source = set_reset;
        else
            source = rotated;
        switch (function) {
            case 1: source &= latch; break;
            case 2: source |= latch; break;
            case 3: source ^= latch; break;
            default: break;
        }
        // Bits outside the mask come from the latch, not from the memory being written. With mask
        // 80h the leftmost pixel changes, and its seven neighbours survive if this address was the
        // last one read.
        state.planes[p][offset] = static_cast<uint8_t>((source & bit_mask) | (latch & ~bit_mask));
    }
}

bool in_window(uint32_t address) {
    return address >= window_base && address < window_base + window_size;
}

// Where pixel (x, y) lies in the plain bytes, and its bit position, for
// the interleaved and Hercules layouts.
uint32_t packed_offset(int x, int y, int& shift, uint8_t& mask) {
    const ModeInfo& m = *state.mode;
    uint32_t row;
    // Successive rows lie in different banks: four banks for the monochrome layout, two for the
    // interleaved ones.
    if (m.layout == Layout::monochrome)
        row = uint32_t(y % 4) * bank_size + uint32_t(y / 4) * uint32_t(m.bytes_per_row);
    else
        row = uint32_t(y % 2) * bank_size + uint32_t(y / 2) * uint32_t(m.bytes_per_row);
    const int per_byte = 8 / m.bits_per_pixel;
    // The leftmost pixel sits in the highest bits. In mode 1 pixel (5, 3) is in bank 1, second
    // row, second byte: 18000h + 2000h + 80 + 1, with shift 4 and mask 3.
    shift = (per_byte - 1 - x % per_byte) * m.bits_per_pixel;
    mask = static_cast<uint8_t>((1 << m.bits_per_pixel) - 1);
    return m.memory_base - window_base + row + uint32_t(x / per_byte);
}

// Text mode has no addressable pixels, so there put_pixel() does nothing and pixel() returns 0.
bool on_screen(int x, int y) {
    const ModeInfo& m = *state.mode;
    return m.layout != Layout::text && x >= 0 && y >= 0 && x < m.width && y < m.height;
}

void render_text(std::vector<uint8_t>& out) {
    const ModeInfo& m = *state.mode;
    const uint8_t* cells = &state.bytes[m.memory_base - window_base];
    const int columns = m.width / 8, rows = m.height / font::glyph_height;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const uint8_t ch = cells[(row * columns + column) * 2];
            const uint8_t attr = cells[(row * columns + column) * 2 + 1];
            // The background takes three bits; bit 7 of the attribute has no effect on the
            // picture.
            const uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
            const uint64_t background = every_byte * bg;
            const uint8_t* glyph = font::glyph(ch);
            uint8_t* at = &out[size_t(row * font::glyph_height) * size_t(m.width) + size_t(column) * 8];
            for (int r = 0; r < font::glyph_height; ++r) {
                // Where a glyph bit is set the exclusive-or turns background into foreground,
                // eight pixels at a time. Attribute 17h has bg 1 and fg 7: 1 ^ 6 = 7.
                uint64_t px = background ^ (spread.of[glyph[r]] * uint64_t(fg ^ bg));
                std::memcpy(at + size_t(r) * size_t(m.width), &px, 8);
            }
        }
    }
}

void render_planar(std::vector<uint8_t>& out) {
    const ModeInfo& m = *state.mode;
    const size_t count = size_t(m.height) * size_t(m.bytes_per_row);
    const uint8_t* p0 = state.planes[0].data();
    const uint8_t* p1 = state.planes[1].data();
    const uint8_t* p2 = state.planes[2].data();
    const uint8_t* p3 = state.planes[3].data();
    uint8_t* at = out.data();
    for (size_t i = 0; i < count; ++i, at += 8) {
        // Each byte of a spread value is 0 or 1, so shifting the whole word by up to three places
        // cannot spill into the next pixel.
        uint64_t px = spread.of[p0[i]] | spread.of[p1[i]] << 1 | spread.of[p2[i]] << 2 |
                      spread.of[p3[i]] << 3;
        std::memcpy(at, &px, 8);
    }
}

// Before any mode is set the adapter shows the text mode's colours.
struct PowerOn {
    PowerOn() { reset_palette(); }
};
// This must stay below `state` and the tables: objects in one source file are constructed in order
// of definition, and the constructor writes into `state`.
const PowerOn power_on;

}  // namespace

const ModeInfo* find_mode(int number) {
    for (const ModeInfo& m : mode_table)
        if (m.number == number) return &m;
    return nullptr;
}

// An unknown number leaves the mode, the memory and the palette as they were.
void set_mode(int number) {
    const ModeInfo* m = find_mode(number);
    if (m == nullptr) return;
    // The mode has to be in place before reset_palette(), which chooses its colours by it.
    state.mode = m;
    for (auto& p : state.planes) p.fill(0);
    state.bytes.fill(0);
    if (m->layout == Layout::text) {
        // The BIOS clears text pages to blanks in grey on black.
        for (uint32_t a = m->memory_base - window_base; a + 1 < window_size; a += 2) {
            state.bytes[a] = 0x20;
            state.bytes[a + 1] = 0x07;
        }
    }
    state.seq_index = state.gc_index = 0;
    state.seq.fill(0);
    state.gc.fill(0);
    // All planes and all bits are open to writes, and all planes take part in colour compares.
    // Left at zero, the masks would block plain writes.
    state.seq[seq_map_mask] = 0x0F;
    state.gc[gc_colour_dont_care] = 0x0F;
    state.gc[gc_bit_mask] = 0xFF;
    state.latch.fill(0);
    reset_palette();
    state.refresh = true;
    changed();
    trace::event("mode " + std::to_string(number));
}

const ModeInfo& mode() { return *state.mode; }

void reset_palette() {
    load_default_dac(state.dac);
    switch (state.mode->number) {
        // A pixel of this mode has two bits, so four entries cover it; the rest become zero.
        case 1: state.attributes = {0, 3, 5, 63}; break;  // black, cyan, magenta, white
        case 2: case 3: state.attributes = {0, 63}; break;  // black, white
        default: state.attributes = standard_attributes; break;
    }
    // Outside the linear layout an attribute is a six-bit EGA colour used as a DAC index, so the
    // first 64 entries must hold those colours in order.
    if (state.mode->layout != Layout::linear)
        for (int i = 0; i < 64; ++i) state.dac[i] = ega_colour(i);
    changed();
}

void set_attribute(int index, uint8_t value) {
    if (index < 0 || index > 15) return;
    state.attributes[index] = value & 0x3F;  // six bits in the attribute controller
    changed();
}

uint8_t attribute(int index) { return index < 0 || index > 15 ? 0 : state.attributes[index]; }

void set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index > 255) return;
    // Values wrap to six bits here rather than being clamped: 64 becomes 0.
    state.dac[index] = {uint8_t(r & 63), uint8_t(g & 63), uint8_t(b & 63)};
    changed();
}

std::array<uint8_t, 3> dac(int index) {
    return index < 0 || index > 255 ? std::array<uint8_t, 3>{} : state.dac[index];
}

void set_refresh(bool on) {
    // Turning refresh off blanks what rgb() gives, while the memory and indices() stay as they
    // are.
    state.refresh = on;
    changed();
}

bool refresh_on() { return state.refresh; }

void out_port(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C4: state.seq_index = value; break;
        // The index is kept as written and cut to the register count on use. No change is counted,
        // as these registers steer later memory accesses and not the picture already there.
        case 0x3C5: state.seq[state.seq_index & 7] = value; break;
        case 0x3CE: state.gc_index = value; break;
        case 0x3CF: state.gc[state.gc_index & 15] = value; break;
        default: break;
    }
}

uint8_t in_port(uint16_t port) {
    switch (port) {
        case 0x3C4: return state.seq_index;
        case 0x3C5: return state.seq[state.seq_index & 7];
        case 0x3CE: return state.gc_index;
        case 0x3CF: return state.gc[state.gc_index & 15];
        default: return 0xFF;  // nothing answers
    }
}

uint8_t read(uint32_t address) {
    if (!in_window(address)) return 0xFF;
    // Above AFFFFh even a planar mode reads plain bytes, without touching the latches.
    if (state.mode->layout == Layout::planar && address < window_base + plane_size)
        return planar_read(address - window_base);
    return state.bytes[address - window_base];
}

void write(uint32_t address, uint8_t value) {
    if (!in_window(address)) return;
    if (state.mode->layout == Layout::planar && address < window_base + plane_size)
        planar_write(address - window_base, value);
    else
        state.bytes[address - window_base] = value;
    changed();
}

void put_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) return;
    const ModeInfo& m = *state.mode;
    switch (m.layout) {
        case Layout::planar: {
            const size_t offset = size_t(y) * size_t(m.bytes_per_row) + size_t(x / 8);
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            // All four planes are set directly, past the map mask, bit mask and latches, so a
            // program's register settings do not affect drawing here.
            for (int p = 0; p < 4; ++p) {
                uint8_t& b = state.planes[p][offset];
                b = ((colour >> p) & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit);
            }
            break;
        }
        case Layout::linear:
            state.bytes[m.memory_base - window_base + uint32_t(y) * uint32_t(m.width) + uint32_t(x)] =
                colour;
            break;
        default: {
            int shift = 0;
            uint8_t mask = 0;
            uint8_t& b = state.bytes[packed_offset(x, y, shift, mask)];
            // The pixel's bits are cleared before the new ones go in, which keeps the other pixels
            // of the byte. Colour bits beyond the mode's depth are dropped.
            b = uint8_t((b & ~(mask << shift)) | ((colour & mask) << shift));
            break;
        }
    }
    changed();
}

uint8_t pixel(int x, int y) {
    if (!on_screen(x, y)) return 0;
    const ModeInfo& m = *state.mode;
    switch (m.layout) {
        case Layout::planar: {
            const size_t offset = size_t(y) * size_t(m.bytes_per_row) + size_t(x / 8);
            const int shift = 7 - (x & 7);
            uint8_t c = 0;
            for (int p = 0; p < 4; ++p) c |= uint8_t(((state.planes[p][offset] >> shift) & 1) << p);
            return c;
        }
        case Layout::linear:
            return state.bytes[m.memory_base - window_base + uint32_t(y) * uint32_t(m.width) +
                               uint32_t(x)];
        default: {
            int shift = 0;
            uint8_t mask = 0;
            const uint8_t byte = state.bytes[packed_offset(x, y, shift, mask)];
            return uint8_t((byte >> shift) & mask);
        }
    }
}

uint8_t* plane(int p) { return p < 0 || p > 3 ? nullptr : state.planes[p].data(); }

// The pointer leads to the plain bytes in every mode. In a planar mode the picture is in the
// planes, so use plane() there.
uint8_t* memory(uint32_t address) {
    return in_window(address) ? &state.bytes[address - window_base] : nullptr;
}

void touch() { changed(); }

int width() { return state.mode->width; }
int height() { return state.mode->height; }

void indices(std::vector<uint8_t>& out) {
    const ModeInfo& m = *state.mode;
    out.resize(size_t(m.width) * size_t(m.height));
    switch (m.layout) {
        case Layout::text: render_text(out); break;
        case Layout::planar: render_planar(out); break;
        case Layout::linear:
            // A row is as many bytes as it has pixels, with no gap between rows, so the picture is
            // one block.
            std::memcpy(out.data(), &state.bytes[m.memory_base - window_base], out.size());
            break;
        default:
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) out[size_t(y) * size_t(m.width) + size_t(x)] = pixel(x, y);
            break;
    }
}

uint32_t rgb_of(uint8_t colour) {
    // The linear layout's eight-bit colours index the DAC directly; the others pass through one of
    // the 16 attributes first.
    const uint8_t entry =
        state.mode->layout == Layout::linear ? colour : state.attributes[colour & 15];
    const auto& c = state.dac[entry];
    // Widens six bits to eight with both ends exact: 63 gives 255, 42 gives 170 and 21 gives 85.
    auto eight = [](uint8_t v) { return uint32_t(v) * 255 / 63; };
    return eight(c[0]) << 16 | eight(c[1]) << 8 | eight(c[2]);
}

void rgb(std::vector<uint32_t>& out) {
    const size_t count = size_t(width()) * size_t(height());
    if (!state.refresh) {
        out.assign(count, 0);
        return;
    }
    std::array<uint32_t, 256> colours;
    // Working out all 256 colours once leaves a single table lookup per pixel. In the other
    // layouts entries above 15 repeat the first 16 and go unused.
    for (int i = 0; i < 256; ++i) colours[i] = rgb_of(uint8_t(i));
    indices(state.scratch);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = colours[state.scratch[i]];
}

// A caller can keep this number and redraw when it differs. It may rise without a visible change,
// as a write of the same value counts too.
uint64_t generation() { return state.generation; }

}  // namespace vga
