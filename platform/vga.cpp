#include "platform/vga.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/font.h"
#include "platform/trace.h"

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
constexpr int gc_set_reset = 0, gc_enable_set_reset = 1, gc_colour_compare = 2, gc_rotate = 3, gc_read_map = 4,
              gc_mode = 5, gc_colour_dont_care = 7, gc_bit_mask = 8;

struct VgaState {
    const ModeInfo* mode = &mode_table[0];
    std::array<std::array<uint8_t, plane_size>, 4> planes{};
    std::array<uint8_t, window_size> bytes{};  // A0000h-BFFFFh as plain bytes
    uint8_t seq_index = 0, gc_index = 0;
    std::array<uint8_t, 8> seq{};
    std::array<uint8_t, 16> gc{};
    std::array<uint8_t, 4> latch{};
    std::array<uint8_t, 16> attributes{};
    std::array<std::array<uint8_t, 3>, 256> dac{};
    bool refresh = true;
    uint64_t generation = 0;
    std::vector<uint8_t> scratch;  // indices for rgb()
    bool fast_paths = true;
    // write_pixels: the colours aligned to the screen's bytes (a row of at
    // most 64 KiB of display memory, four bytes each, and a spare).
    std::vector<uint8_t> aligned = std::vector<uint8_t>(4 * plane_size + 8);
};
VgaState state;

// What the screen showed at the last settled_generation(), and which part
// of display memory was written since ([low, high) offsets).
struct Range {
    uint32_t low, high;
    void add(uint32_t from, uint32_t to) {
        low = std::min(low, from);
        high = std::max(high, to);
    }
    bool empty() const { return low >= high; }
};
struct Settled {
    const ModeInfo* mode = nullptr;
    std::array<std::array<uint8_t, plane_size>, 4> planes{};
    std::array<uint8_t, window_size> bytes{};
    std::array<uint8_t, 16> attributes{};
    std::array<std::array<uint8_t, 3>, 256> dac{};
    bool refresh = true;
    Range planes_written{0, plane_size}, bytes_written{0, window_size};
    uint64_t count = 0, at_generation = ~uint64_t{0};
};
Settled settled;

// The eight pixels of a byte, bit 7 first, as 0/1 bytes in memory order.
struct Spread {
    std::array<uint64_t, 256> of{};
    Spread() {
        for (int b = 0; b < 256; ++b) {
            uint8_t px[8];
            for (int i = 0; i < 8; ++i) px[i] = (b >> (7 - i)) & 1;
            std::memcpy(&of[size_t(b)], px, 8);
        }
    }
};
const Spread spread;

constexpr uint64_t every_byte = 0x0101010101010101ULL;

uint8_t six_bits(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 63)); }

// EGA colour rgbRGB: low bits two thirds, high bits one third.
std::array<uint8_t, 3> ega_colour(int c) {
    auto channel = [c](int low, int high) { return six_bits(((c >> low) & 1) * 42 + ((c >> high) & 1) * 21); };
    return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

constexpr std::array<uint8_t, 16> standard_attributes{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The 256-colour default: the 16 colours, 16 greys, then three rings of 24
// hues (strong, moderate and pale) at full, medium and low brightness, and
// eight blacks.
void load_default_dac(std::array<std::array<uint8_t, 3>, 256>& dac) {
    for (int i = 0; i < 16; ++i) dac[size_t(i)] = ega_colour(standard_attributes[size_t(i)]);
    constexpr std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) dac[16 + size_t(i)] = {greys[size_t(i)], greys[size_t(i)], greys[size_t(i)]};
    constexpr std::array<std::array<int, 5>, 3> saturations{
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}}};
    constexpr std::array<int, 3> brightness{63, 28, 16};
    int index = 32;
    for (int level : brightness) {
        for (const auto& ramp : saturations) {
            // Around the ring: blue, magenta, red, yellow, green, cyan.
            for (int hue = 0; hue < 24; ++hue) {
                int segment = hue / 4, step = hue % 4;
                int up = ramp[size_t(step)], down = ramp[size_t(4 - step)], lo = ramp[0], hi = ramp[4];
                int r = 0, g = 0, b = 0;
                switch (segment) {
                    case 0: r = up, g = lo, b = hi; break;
                    case 1: r = hi, g = lo, b = down; break;
                    case 2: r = hi, g = up, b = lo; break;
                    case 3: r = down, g = hi, b = lo; break;
                    case 4: r = lo, g = hi, b = up; break;
                    default: r = lo, g = down, b = hi; break;
                }
                dac[size_t(index++)] = {six_bits(r * level / 63), six_bits(g * level / 63), six_bits(b * level / 63)};
            }
        }
    }
    while (index < 256) dac[size_t(index++)] = {0, 0, 0};
}

void changed() { ++state.generation; }
void planes_changed(uint32_t from, uint32_t to) {
    settled.planes_written.add(from, to);
    changed();
}
void bytes_changed(uint32_t from, uint32_t to) {
    settled.bytes_written.add(from, to);
    changed();
}
void all_changed() {
    settled.planes_written = {0, plane_size};
    settled.bytes_written = {0, window_size};
    changed();
}

// Copies n bytes; true when that changed any.
bool store(uint8_t* to, const uint8_t* from, size_t n) {
    if (n == 0 || std::memcmp(to, from, n) == 0) return false;
    std::memcpy(to, from, n);
    return true;
}
bool store(uint8_t& to, uint8_t value) {
    if (to == value) return false;
    to = value;
    return true;
}

uint8_t rotate_right(uint8_t v, int n) {
    n &= 7;
    return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

uint8_t planar_read(uint32_t offset) {
    for (int p = 0; p < 4; ++p) state.latch[size_t(p)] = state.planes[size_t(p)][offset];
    if ((state.gc[gc_mode] & 0x08) == 0) return state.latch[state.gc[gc_read_map] & 3];
    // Read mode 1: a bit for each pixel whose colour matches the compare
    // colour in the planes that are not "don't care".
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (((state.gc[gc_colour_dont_care] >> p) & 1) == 0) continue;
        uint8_t want = ((state.gc[gc_colour_compare] >> p) & 1) ? 0xFF : 0x00;
        result &= static_cast<uint8_t>(~(state.latch[size_t(p)] ^ want));
    }
    return result;
}

// True when a plane byte took a new value.
bool planar_write(uint32_t offset, uint8_t data) {
    const uint8_t map_mask = state.seq[seq_map_mask] & 0x0F;
    const int write_mode = state.gc[gc_mode] & 3;
    const int function = (state.gc[gc_rotate] >> 3) & 3;
    uint8_t bit_mask = state.gc[gc_bit_mask];
    const uint8_t rotated = rotate_right(data, state.gc[gc_rotate]);
    if (write_mode == 3) bit_mask &= rotated;
    bool any = false;
    for (int p = 0; p < 4; ++p) {
        if (((map_mask >> p) & 1) == 0) continue;
        const uint8_t latch = state.latch[size_t(p)];
        if (write_mode == 1) {
            any |= store(state.planes[size_t(p)][offset], latch);
            continue;
        }
        const uint8_t set_reset = ((state.gc[gc_set_reset] >> p) & 1) ? 0xFF : 0x00;
        uint8_t source;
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
        any |= store(state.planes[size_t(p)][offset], static_cast<uint8_t>((source & bit_mask) | (latch & ~bit_mask)));
    }
    return any;
}

// Write mode 0 storing the CPU's byte unchanged in every plane the map
// mask enables (no rotation, logical function or set/reset, all bits of
// the bit mask), reads returning the plane of the read map select.
bool plain_stores() {
    return state.fast_paths && (state.gc[gc_mode] & 0x0B) == 0 && (state.gc[gc_rotate] & 0x1F) == 0 &&
           (state.gc[gc_enable_set_reset] & state.seq[seq_map_mask] & 0x0F) == 0 && state.gc[gc_bit_mask] == 0xFF;
}

// Write mode 2 with no logical function, and port 3CFh reaching the bit mask.
bool plain_pixel_writes() {
    return state.fast_paths && (state.gc[gc_mode] & 3) == 2 && (state.gc[gc_rotate] & 0x18) == 0 &&
           (state.gc_index & 15) == gc_bit_mask;
}

// Two 4-bit colours (high nibble first) as two pixels of each plane: byte
// p of the entry holds bit p of the first colour in bit 1, of the second in
// bit 0, so four entries shifted by 6, 4, 2, 0 make the four plane bytes of
// eight pixels at once.
struct PairsToPlanes {
    std::array<uint32_t, 256> of{};
    PairsToPlanes() {
        for (int d = 0; d < 256; ++d)
            for (int p = 0; p < 4; ++p)
                of[size_t(d)] |= uint32_t((((d >> 4) >> p) & 1) << 1 | (((d & 15) >> p) & 1)) << (8 * p);
    }
};
const PairsToPlanes pairs_to_planes;

// The row of write_row in one run of plain bytes (planes or memory): the
// edges merged with `read_back`'s bytes, all of `targets` written.
template <class Targets>
bool row_into(Targets&& targets, const uint8_t* read_back, const uint8_t* data, size_t count, uint8_t left,
              uint8_t right) {
    bool any = false;
    if (count == 1) {
        const uint8_t mask = left & right;
        const uint8_t value = uint8_t((read_back[0] & ~mask) | (data[0] & mask));
        targets([&](uint8_t* to) { any |= store(to[0], value); });
        return any;
    }
    const size_t last = count - 1;
    const uint8_t first_value = uint8_t((read_back[0] & ~left) | (data[0] & left));
    const uint8_t last_value = uint8_t((read_back[last] & ~right) | (data[last] & right));
    // The bytes between the edges are written without a look at what was
    // there: a transfer counts as a change when it is more than its edges.
    any = count > 2;
    targets([&](uint8_t* to) {
        any |= store(to[0], first_value);
        std::memcpy(to + 1, data + 1, count - 2);
        any |= store(to[last], last_value);
    });
    return any;
}

bool in_window(uint32_t address) { return address >= window_base && address < window_base + window_size; }

// Where pixel (x, y) lies in the plain bytes, and its bit position, for
// the interleaved and Hercules layouts.
uint32_t packed_offset(int x, int y, int& shift, uint8_t& mask) {
    const ModeInfo& m = *state.mode;
    uint32_t row;
    if (m.layout == Layout::monochrome)
        row = uint32_t(y % 4) * bank_size + uint32_t(y / 4) * uint32_t(m.bytes_per_row);
    else
        row = uint32_t(y % 2) * bank_size + uint32_t(y / 2) * uint32_t(m.bytes_per_row);
    const int per_byte = 8 / m.bits_per_pixel;
    shift = (per_byte - 1 - x % per_byte) * m.bits_per_pixel;
    mask = static_cast<uint8_t>((1 << m.bits_per_pixel) - 1);
    return m.memory_base - window_base + row + uint32_t(x / per_byte);
}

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
            const uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
            const uint64_t background = every_byte * bg;
            const uint8_t* glyph = font::glyph(ch);
            uint8_t* at = &out[size_t(row * font::glyph_height) * size_t(m.width) + size_t(column) * 8];
            for (int r = 0; r < font::glyph_height; ++r) {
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
        uint64_t px = spread.of[p0[i]] | spread.of[p1[i]] << 1 | spread.of[p2[i]] << 2 | spread.of[p3[i]] << 3;
        std::memcpy(at, &px, 8);
    }
}

// Before any mode is set the adapter shows the text mode's colours.
struct PowerOn {
    PowerOn() { reset_palette(); }
};
const PowerOn power_on;

}  // namespace

void reset() {
    // In place: the state is too large for a temporary on the stack.
    std::destroy_at(&state);
    std::construct_at(&state);
    std::destroy_at(&settled);
    std::construct_at(&settled);
}

const ModeInfo* find_mode(int number) {
    for (const ModeInfo& m : mode_table)
        if (m.number == number) return &m;
    return nullptr;
}

void set_mode(int number) {
    const ModeInfo* m = find_mode(number);
    if (m == nullptr) return;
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
    state.seq[seq_map_mask] = 0x0F;
    state.gc[gc_colour_dont_care] = 0x0F;
    state.gc[gc_bit_mask] = 0xFF;
    state.latch.fill(0);
    reset_palette();
    state.refresh = true;
    all_changed();
    trace::event("mode " + std::to_string(number));
}

const ModeInfo& mode() { return *state.mode; }

void reset_palette() {
    load_default_dac(state.dac);
    switch (state.mode->number) {
        case 1: state.attributes = {0, 3, 5, 63}; break;  // black, cyan, magenta, white
        case 2:
        case 3: state.attributes = {0, 63}; break;  // black, white
        default: state.attributes = standard_attributes; break;
    }
    if (state.mode->layout != Layout::linear)
        for (int i = 0; i < 64; ++i) state.dac[size_t(i)] = ega_colour(i);
    changed();
}

void set_attribute(int index, uint8_t value) {
    if (index < 0 || index > 15) return;
    if (store(state.attributes[size_t(index)], value & 0x3F)) changed();  // six bits in the attribute controller
}

uint8_t attribute(int index) { return index < 0 || index > 15 ? 0 : state.attributes[size_t(index)]; }

void set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index > 255) return;
    const std::array<uint8_t, 3> colour{uint8_t(r & 63), uint8_t(g & 63), uint8_t(b & 63)};
    if (state.dac[size_t(index)] == colour) return;
    state.dac[size_t(index)] = colour;
    changed();
}

std::array<uint8_t, 3> dac(int index) {
    return index < 0 || index > 255 ? std::array<uint8_t, 3>{} : state.dac[size_t(index)];
}

void set_refresh(bool on) {
    if (state.refresh == on) return;
    state.refresh = on;
    changed();
}

bool refresh_on() { return state.refresh; }

void out_port(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C4: state.seq_index = value; break;
        case 0x3C5: state.seq[state.seq_index & 7] = value; break;
        case 0x3CE: state.gc_index = value; break;
        case 0x3CF: state.gc[state.gc_index & 15] = value; break;
        default: break;
    }
}

void select_plane(uint8_t plane) {
    state.gc_index = gc_read_map;
    state.gc[gc_read_map] = plane;
    state.seq_index = seq_map_mask;
    state.seq[seq_map_mask] = uint8_t(1u << (plane & 7));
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
    if (state.mode->layout == Layout::planar && address < window_base + plane_size)
        return planar_read(address - window_base);
    return state.bytes[address - window_base];
}

void write(uint32_t address, uint8_t value) {
    if (!in_window(address)) return;
    const uint32_t offset = address - window_base;
    if (state.mode->layout == Layout::planar && address < window_base + plane_size) {
        if (planar_write(offset, value)) planes_changed(offset, offset + 1);
    } else if (store(state.bytes[offset], value)) {
        bytes_changed(offset, offset + 1);
    }
}

void write_row(uint32_t address, const uint8_t* data, size_t count, uint8_t left, uint8_t right) {
    if (count == 0) return;
    const uint64_t end = uint64_t{address} + count;
    const bool planar_memory = state.mode->layout == Layout::planar && address < window_base + plane_size;
    bool fast = state.fast_paths && in_window(address) && end <= window_base + window_size;
    if (fast && planar_memory) fast = end <= window_base + plane_size && plain_stores();
    if (!fast) {
        for (size_t k = 0; k < count; ++k) {
            const uint32_t at = address + uint32_t(k);
            uint8_t mask = 0xFF;
            if (k == 0) mask &= left;
            if (k == count - 1) mask &= right;
            if (k == 0 || k == count - 1)
                write(at, uint8_t((read(at) & ~mask) | (data[k] & mask)));
            else
                write(at, data[k]);
        }
        return;
    }
    const uint32_t offset = address - window_base;
    const uint32_t last = offset + uint32_t(count - 1);
    bool any;
    if (planar_memory) {
        // The last read loads the latches, before that byte is written.
        for (int p = 0; p < 4; ++p) state.latch[size_t(p)] = state.planes[size_t(p)][last];
        const uint8_t map_mask = state.seq[seq_map_mask] & 0x0F;
        const uint8_t* read_back = &state.planes[state.gc[gc_read_map] & 3][offset];
        // row_into takes both edges from read_back before anything is written.
        any = row_into(
            [&](auto&& each) {
                for (int p = 0; p < 4; ++p)
                    if ((map_mask >> p) & 1) each(&state.planes[size_t(p)][offset]);
            },
            read_back, data, count, left, right);
        if (any) planes_changed(offset, last + 1);
    } else {
        uint8_t* bytes = &state.bytes[offset];
        any = row_into([&](auto&& each) { each(bytes); }, bytes, data, count, left, right);
        if (any) bytes_changed(offset, last + 1);
    }
}

namespace {

// Any register state: the accesses one by one, as a program makes them.
void write_pixels_one_by_one(uint32_t address, uint8_t first_mask, const uint8_t* nibbles, size_t count) {
    uint32_t at = address;
    uint8_t mask = first_mask;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t pair = nibbles[i / 2];
        out_port(0x3CF, mask);
        (void)read(at);
        write(at, (i & 1) ? uint8_t(pair & 15) : uint8_t(pair >> 4));
        mask = uint8_t(mask >> 1);
        if (mask == 0) {
            mask = 0x80;
            ++at;
        }
    }
}

// The colours as nibbles where their pixels lie in the screen's bytes:
// eight nibbles (four bytes) a screen byte.
const uint8_t* aligned_nibbles(size_t first_bit, const uint8_t* nibbles, size_t count) {
    uint8_t* aligned = state.aligned.data();
    const size_t pairs = (count + 1) / 2, lead = first_bit / 2;
    std::memset(aligned, 0, 4);
    if (first_bit % 2 == 0) {
        std::memcpy(aligned + lead, nibbles, pairs);
    } else {
        uint8_t carried = 0;
        for (size_t k = 0; k < pairs; ++k) {
            aligned[lead + k] = uint8_t(carried | (nibbles[k] >> 4));
            carried = uint8_t(nibbles[k] << 4);
        }
        aligned[lead + pairs] = carried;
    }
    return aligned;
}

// The four plane bytes of screen byte b: plane p in bits 8p to 8p + 7.
uint32_t packed_at(const uint8_t* aligned, size_t b) {
    const auto& table = pairs_to_planes.of;
    const uint8_t* four = aligned + 4 * b;
    return table[four[0]] << 6 | table[four[1]] << 4 | table[four[2]] << 2 | table[four[3]];
}

#if defined(__SSE2__)
// Four screen bytes at once (16 bytes of colours): each colour spread to a
// byte of its own in bits 4 to 7, the eight of a screen byte laid last
// pixel first, so that the sign bits read by movemask fall as the pixels
// lie in the plane byte (first pixel in bit 7). Each doubling then brings
// the next plane's bit to the sign: plane 3 first.
[[gnu::always_inline]] inline std::array<uint32_t, 4> pack_four_bytes(const uint8_t* colours) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i first = _mm_and_si128(pairs, top);
    const __m128i second = _mm_and_si128(_mm_slli_epi16(pairs, 4), top);
    // Each word holds a pair second pixel first; reversing the words of
    // each screen byte's eight reverses its pixels.
    __m128i low = _mm_unpacklo_epi8(second, first), high = _mm_unpackhi_epi8(second, first);
    low = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0x1B), 0x1B);
    high = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0x1B), 0x1B);
    auto signs = [](__m128i l, __m128i h) {
        return uint32_t(_mm_movemask_epi8(l)) | uint32_t(_mm_movemask_epi8(h)) << 16;
    };
    const __m128i low2 = _mm_add_epi8(low, low), high2 = _mm_add_epi8(high, high);
    const __m128i low1 = _mm_add_epi8(low2, low2), high1 = _mm_add_epi8(high2, high2);
    const __m128i low0 = _mm_add_epi8(low1, low1), high0 = _mm_add_epi8(high1, high1);
    return {signs(low0, high0), signs(low1, high1), signs(low2, high2), signs(low, high)};
}
#endif

// Screen bytes from `from` up to `to`, all whole, into the planes the map
// mask enables.
void pack_whole_bytes(const uint8_t* whole, uint8_t* const* planes, size_t from, size_t to, uint8_t map_mask) {
    size_t b = from;
#if defined(__SSE2__)
    // The planes' pointers held apart, as stores of bytes could alias them.
    uint8_t* const plane0 = planes[0];
    uint8_t* const plane1 = planes[1];
    uint8_t* const plane2 = planes[2];
    uint8_t* const plane3 = planes[3];
    if (map_mask == 0x0F && b + 4 <= to) {
        // Where runs are long, the same 32 pixels come again and again:
        // packed once.
        __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole + 4 * b));
        std::array<uint32_t, 4> four = pack_four_bytes(whole + 4 * b);
        uint32_t p0 = four[0], p1 = four[1], p2 = four[2], p3 = four[3];
        for (; b + 4 <= to; b += 4) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole + 4 * b));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(next, last)) != 0xFFFF) {
                four = pack_four_bytes(whole + 4 * b);
                p0 = four[0], p1 = four[1], p2 = four[2], p3 = four[3];
                last = next;
            }
            std::memcpy(plane0 + b, &p0, 4);
            std::memcpy(plane1 + b, &p1, 4);
            std::memcpy(plane2 + b, &p2, 4);
            std::memcpy(plane3 + b, &p3, 4);
        }
    }
    uint8_t* const to_planes[4] = {plane0, plane1, plane2, plane3};
    for (; b + 4 <= to; b += 4) {
        const std::array<uint32_t, 4> four = pack_four_bytes(whole + 4 * b);
        for (size_t p = 0; p < 4; ++p)
            if ((map_mask >> p) & 1) std::memcpy(to_planes[p] + b, &four[p], 4);
    }
#endif
    if (map_mask == 0x0F) {
        // In a run the same colours come byte after byte: packed once.
        uint32_t colours = 0, packed = 0;
        bool known = false;
        for (; b < to; ++b) {
            uint32_t next = 0;
            std::memcpy(&next, whole + 4 * b, 4);
            if (!known || next != colours) {
                colours = next;
                packed = packed_at(whole, b);
                known = true;
            }
            for (size_t p = 0; p < 4; ++p) planes[p][b] = uint8_t(packed >> (8 * p));
        }
    }
    for (; b < to; ++b) {
        const uint32_t packed = packed_at(whole, b);
        for (size_t p = 0; p < 4; ++p)
            if ((map_mask >> p) & 1) planes[p][b] = uint8_t(packed >> (8 * p));
    }
}

// The packed path: whole screen bytes of eight pixels at a time, the two
// edge bytes merged under their masks. The result is what the accesses one
// by one leave: memory, the bit mask and the latches.
void write_pixels_packed(uint32_t address, size_t first_bit, const uint8_t* nibbles, size_t count, size_t bytes) {
    // The colours lie as the screen's bytes do when the row starts on a
    // byte: read in place, else from a copy moved to the screen's bytes.
    const size_t pairs = (count + 1) / 2;
    const uint8_t* whole = first_bit == 0 ? nibbles : aligned_nibbles(first_bit, nibbles, count);
    const size_t whole_size = first_bit == 0 ? pairs : first_bit / 2 + pairs + first_bit % 2;
    const size_t last_bit = (first_bit + count - 1) % 8;
    const uint8_t last_pixel = uint8_t(0x80 >> last_bit);
    const uint8_t map_mask = state.seq[seq_map_mask] & 0x0F;
    const uint32_t offset = address - window_base;
    uint8_t* planes[4] = {&state.planes[0][offset], &state.planes[1][offset], &state.planes[2][offset],
                          &state.planes[3][offset]};
    // The last pixel's read loads the latches before its write: the last
    // byte as it was, but for the pixels the row changed before it.
    std::array<uint8_t, 4> last_old{};
    for (size_t p = 0; p < 4; ++p) last_old[p] = planes[p][bytes - 1];
    // An edge byte that the row covers only in part: only the row's pixels
    // change. Its colours are copied as far as the row has them (the rest
    // are masked out). A whole edge byte goes with the bytes between.
    bool any = false;
    auto edge = [&](size_t b, uint8_t mask) {
        std::array<uint8_t, 4> colours{};
        std::memcpy(colours.data(), whole + 4 * b, std::min<size_t>(4, whole_size - 4 * b));
        const uint32_t packed = packed_at(colours.data(), 0);
        for (size_t p = 0; p < 4; ++p) {
            const uint8_t old = planes[p][b];
            if ((map_mask >> p) & 1)
                any |= store(planes[p][b], uint8_t((old & ~mask) | (uint8_t(packed >> (8 * p)) & mask)));
        }
    };
    const uint8_t first_byte_mask = uint8_t(0xFF >> first_bit), last_byte_mask = uint8_t(0xFF << (7 - last_bit));
    if (bytes == 1 && (first_byte_mask & last_byte_mask) != 0xFF) {
        edge(0, first_byte_mask & last_byte_mask);
    } else {
        const size_t from = first_byte_mask == 0xFF ? 0 : 1, to = last_byte_mask == 0xFF ? bytes : bytes - 1;
        if (from == 1) edge(0, first_byte_mask);
        if (to > from) pack_whole_bytes(whole, planes, from, to, map_mask);
        any |= to > from && map_mask != 0;
        if (to < bytes) edge(bytes - 1, last_byte_mask);
    }
    for (size_t p = 0; p < 4; ++p)
        state.latch[p] = uint8_t((planes[p][bytes - 1] & ~last_pixel) | (last_old[p] & last_pixel));
    state.gc[gc_bit_mask] = last_pixel;
    if (any) planes_changed(offset, offset + uint32_t(bytes));
}

}  // namespace

void write_pixels(uint32_t address, uint8_t first_mask, const uint8_t* nibbles, size_t count) {
    if (count == 0) return;
    const size_t first_bit = size_t(std::countl_zero(first_mask));  // 0 for 80h
    const size_t bytes = (first_bit + count + 7) / 8;
    const bool packed = state.mode->layout == Layout::planar && first_mask != 0 &&
                        (first_mask & (first_mask - 1)) == 0 && address >= window_base &&
                        uint64_t{address} + bytes <= window_base + plane_size && plain_pixel_writes();
    if (packed)
        write_pixels_packed(address, first_bit, nibbles, count, bytes);
    else
        write_pixels_one_by_one(address, first_mask, nibbles, count);
}

uint8_t* plain_row(uint32_t address, size_t count) {
    if (!state.fast_paths || count == 0 || !in_window(address) || uint64_t{address} + count > window_base + window_size)
        return nullptr;
    const uint32_t offset = address - window_base, end = offset + uint32_t(count);
    if (state.mode->layout == Layout::planar && address < window_base + plane_size) {
        if (end > plane_size || !plain_stores()) return nullptr;
        const int plane = state.gc[gc_read_map] & 3;
        if ((state.seq[seq_map_mask] & 0x0F) != (1 << plane)) return nullptr;
        for (int p = 0; p < 4; ++p) state.latch[size_t(p)] = state.planes[size_t(p)][end - 1];
        planes_changed(offset, end);
        return &state.planes[size_t(plane)][offset];
    }
    bytes_changed(offset, end);
    return &state.bytes[offset];
}

void set_fast_paths(bool on) { state.fast_paths = on; }

void put_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) return;
    const ModeInfo& m = *state.mode;
    switch (m.layout) {
        case Layout::planar: {
            const uint32_t offset = uint32_t(y) * uint32_t(m.bytes_per_row) + uint32_t(x / 8);
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            bool any = false;
            for (int p = 0; p < 4; ++p) {
                uint8_t& b = state.planes[size_t(p)][offset];
                any |= store(b, ((colour >> p) & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit));
            }
            if (any) planes_changed(offset, offset + 1);
            break;
        }
        case Layout::linear: {
            const uint32_t offset = m.memory_base - window_base + uint32_t(y) * uint32_t(m.width) + uint32_t(x);
            if (store(state.bytes[offset], colour)) bytes_changed(offset, offset + 1);
            break;
        }
        default: {
            int shift = 0;
            uint8_t mask = 0;
            const uint32_t offset = packed_offset(x, y, shift, mask);
            uint8_t& b = state.bytes[offset];
            if (store(b, uint8_t((b & ~(mask << shift)) | ((colour & mask) << shift))))
                bytes_changed(offset, offset + 1);
            break;
        }
    }
}

uint8_t pixel(int x, int y) {
    if (!on_screen(x, y)) return 0;
    const ModeInfo& m = *state.mode;
    switch (m.layout) {
        case Layout::planar: {
            const size_t offset = size_t(y) * size_t(m.bytes_per_row) + size_t(x / 8);
            const int shift = 7 - (x & 7);
            uint8_t c = 0;
            for (int p = 0; p < 4; ++p) c |= uint8_t(((state.planes[size_t(p)][offset] >> shift) & 1) << p);
            return c;
        }
        case Layout::linear:
            return state.bytes[m.memory_base - window_base + uint32_t(y) * uint32_t(m.width) + uint32_t(x)];
        default: {
            int shift = 0;
            uint8_t mask = 0;
            const uint8_t byte = state.bytes[packed_offset(x, y, shift, mask)];
            return uint8_t((byte >> shift) & mask);
        }
    }
}

uint8_t* plane(int p) { return p < 0 || p > 3 ? nullptr : state.planes[size_t(p)].data(); }

uint8_t* memory(uint32_t address) { return in_window(address) ? &state.bytes[address - window_base] : nullptr; }

void touch() { all_changed(); }

int width() { return state.mode->width; }
int height() { return state.mode->height; }

void indices(std::vector<uint8_t>& out) {
    const ModeInfo& m = *state.mode;
    out.resize(size_t(m.width) * size_t(m.height));
    switch (m.layout) {
        case Layout::text: render_text(out); break;
        case Layout::planar: render_planar(out); break;
        case Layout::linear: std::memcpy(out.data(), &state.bytes[m.memory_base - window_base], out.size()); break;
        default:
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) out[size_t(y) * size_t(m.width) + size_t(x)] = pixel(x, y);
            break;
    }
}

uint32_t rgb_of(uint8_t colour) {
    const uint8_t entry = state.mode->layout == Layout::linear ? colour : state.attributes[colour & 15];
    const auto& c = state.dac[entry];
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
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = rgb_of(uint8_t(i));
    indices(state.scratch);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = colours[state.scratch[i]];
}

uint64_t generation() { return state.generation; }

uint64_t settled_generation() {
    if (settled.at_generation == state.generation) return settled.count;
    settled.at_generation = state.generation;
    bool differs = false;
    auto keep = [&differs](auto& copy, const auto& now) {
        if (copy == now) return;
        copy = now;
        differs = true;
    };
    keep(settled.mode, state.mode);
    keep(settled.refresh, state.refresh);
    keep(settled.attributes, state.attributes);
    keep(settled.dac, state.dac);
    if (Range& r = settled.planes_written; !r.empty()) {
        for (int p = 0; p < 4; ++p)
            differs |= store(&settled.planes[size_t(p)][r.low], &state.planes[size_t(p)][r.low], r.high - r.low);
        r = {plane_size, 0};
    }
    if (Range& r = settled.bytes_written; !r.empty()) {
        differs |= store(&settled.bytes[r.low], &state.bytes[r.low], r.high - r.low);
        r = {window_size, 0};
    }
    if (differs) ++settled.count;
    return settled.count;
}

}  // namespace vga
