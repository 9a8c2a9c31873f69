#include "pictures/qpl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "platform/vga.h"

namespace pictures {
namespace {

LibraryState state;

// The memory behind a segment that a caller hands over with
// qpl_alloc_buffer: the emulation has no addressable conventional memory,
// so the caller's buffer is this block of the right size.
std::array<uint8_t, parcel_buffer_size> caller_memory{};

// A nominal paragraph address for the buffer the component allocates.
constexpr uint16_t allocated_segment = 0x6000;

constexpr uint16_t sequencer_index = 0x3C4;                        // data at 3C5h
constexpr uint16_t graphics_index = 0x3CE, graphics_data = 0x3CF;  // index, data
constexpr uint8_t map_mask = 2, graphics_mode = 5, bit_mask = 8;

int16_t result(bool success) { return success ? -1 : 0; }
int16_t s16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

void set_register(uint16_t index_port, uint8_t index, uint8_t value) {
    vga::out_port(index_port, index);
    vga::out_port(static_cast<uint16_t>(index_port + 1), value);
}

// DOS is handed the name up to its zero byte.
std::string_view dos_name(std::string_view name) {
    size_t zero = name.find('\0');
    return zero == std::string_view::npos ? name : name.substr(0, zero);
}

// The three characters before the final zero byte must read QPL or QPX.
bool extension_ok(std::string_view name) {
    size_t end = name.size();
    if (end > 0 && name[end - 1] == '\0') --end;
    if (end < 3) return false;
    std::string ext = dos_text::upper(name.substr(end - 3, 3));
    return ext == "QPL" || ext == "QPX";
}

// Opens an existing file only: DOS's open never creates one, while the
// platform's byte access would leave an empty file behind.
bool open_existing(int number, std::string_view name) {
    std::string_view dos = dos_name(name);
    if (dos.empty() || files::find(dos).empty()) return false;
    return files::open_binary(number, dos);
}

std::optional<uint32_t> find_picture(std::string_view name) {
    auto wanted = directory_name(name);
    int count = std::min<int>(state.directory[0], directory_entries);
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = state.directory.data() + directory_first_entry + entry_size * i;
        if (std::equal(wanted.begin(), wanted.end(), entry)) return entry_offset(state.directory, i);
    }
    return std::nullopt;
}

// Reads the header and, when the flags announce one, the palette block;
// the parcels follow directly after.
bool read_record_head(int number, int64_t offset) {
    std::array<uint8_t, header_size> bytes{};
    if (files::read_bytes(number, offset, bytes) != header_size) return false;
    PictureHeader header = parse_header(bytes);
    int64_t position = offset + header_size;
    if (header.has_palette()) {
        if (files::read_bytes(number, position, state.palette) != palette_block_size) return false;
        position += palette_block_size;
    }
    state.header = header;
    state.parcel_source = number;
    state.parcel_position = position;
    return true;
}

// A picture record comes from outside: these records cannot be drawn
// without leaving the parcel table or the parcel buffer.
bool drawable(const PictureHeader& h) {
    if (h.last_parcel >= max_parcels) return false;
    for (int k = 0; k <= h.last_parcel; ++k)
        if (h.parcels[size_t(k)].bytes > parcel_buffer_size) return false;
    if (h.nibble() && state.mode->display_class == DisplayClass::planar && s16(h.x2 - h.x1) < 0) return false;
    return true;
}

void place(int16_t x, int16_t y) {
    const ModeEntry& m = *state.mode;
    PictureHeader& h = state.header;
    const int16_t largest_x = s16(m.width - 1), largest_y = s16(m.height - 1);
    if (static_cast<uint16_t>(x) > static_cast<uint16_t>(largest_x)) return;  // stored position

    if (!h.nibble()) {
        int16_t column = s16(x / m.pixels_per_byte);
        int16_t width = static_cast<int16_t>(h.row_width);
        if (s16(column + width) > m.bytes_per_row) x = s16((m.bytes_per_row - width) * m.pixels_per_byte);
    } else {
        int16_t d = s16(h.x2 - h.x1);
        h.x2 = s16(x + d);
        if (h.x2 > largest_x) {
            h.x2 = largest_x;
            x = s16(largest_x - d);
        }
    }
    h.x1 = x;

    int16_t e = s16(h.y2 - h.y1);
    if (s16(y + e) > largest_y) y = s16(largest_y - e);
    h.y1 = y;

    int16_t row = m.display_class == DisplayClass::interleaved ? s16(h.y1 / 2) : h.y1;
    h.start_offset = static_cast<uint16_t>(row * m.bytes_per_row + h.x1 / m.pixels_per_byte);
}

void apply_palette() {
    for (int i = 0; i < 16; ++i) vga::set_attribute(i, state.palette[size_t(i)] & 0x3F);
    // palette[16] is the border colour; the emulated screen has no border.
    const uint8_t* colours = state.palette.data() + palette_registers_size;
    for (int i = 0; i < 256; ++i)
        vga::set_dac(i, colours[3 * i] & 0x3F, colours[3 * i + 1] & 0x3F, colours[3 * i + 2] & 0x3F);
}

// Display memory of the declared mode as the CPU reaches it. Offsets are
// 16-bit within the drawing page, as the adapter's segment arithmetic has
// them; an address outside the mode's memory is not decoded by the adapter
// and so is never touched.
struct Memory {
    uint32_t base;          // drawing page, physical
    uint32_t window_begin;  // the mode's display memory
    uint32_t window_end;

    bool inside(uint32_t address) const { return address >= window_begin && address < window_end; }
    uint32_t at(uint16_t offset) const { return base + offset; }
    // Bytes offset .. offset+count-1 in one piece: no wrap of the 16-bit
    // offset, and all of them in the mode's memory.
    bool holds(uint16_t offset, size_t count) const {
        return count > 0 && offset + count <= 0x10000 && inside(at(offset)) && at(offset) + count <= window_end;
    }
};

// A run row's bytes or a nibble run row's colours, made whole before
// they go to display memory; room for a last run of 256 beyond the row.
std::array<uint8_t, 0x10000 + 264> row_bytes;

// Runs are written with plain 8- and 16-byte stores: most runs are short,
// and a long one's memset would be compiled to `rep stosq`, which is slow
// to start on many processors.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

inline void store8(uint8_t* to, uint8_t value) {
    const uint64_t eight = 0x0101010101010101ULL * value;
    std::memcpy(to, &eight, 8);
}
inline void store16(uint8_t* to, Bytes16 sixteen) { std::memcpy(to, &sixteen, 16); }

// A run of `count` (16 or more) at `to`, never written past its end:
// 32 bytes a step, the last step ending where the run ends.
inline void fill_long(uint8_t* to, uint8_t value, size_t count) {
    const Bytes16 sixteen = Bytes16{} + value;
    uint8_t* const end = to + count;
    for (; end - to > 32; to += 32) {
        store16(to, sixteen);
        store16(to + 16, sixteen);
    }
    if (end - to > 16) store16(to, sixteen);
    store16(end - 16, sixteen);
}

// A run of `count` at `to`, never written past its end.
inline void fill_exact(uint8_t* to, uint8_t value, size_t count) {
    if (count >= 16) {
        fill_long(to, value, count);
    } else if (count >= 8) {
        store8(to, value);
        store8(to + count - 8, value);
    } else {
        for (size_t i = 0; i < count; ++i) to[i] = value;
    }
}

// `count` bytes of `value` at `to`, where 8 bytes beyond may be written.
inline void repeat(uint8_t* to, uint8_t value, size_t count) {
    if (count <= 8)
        store8(to, value);
    else
        fill_exact(to, value, count);
}

// Decodes the run pairs of a row of `width` bytes straight into `to`
// (display memory): a run's stores may reach past it as far as the row's
// end, where the next runs write over them. Returns past the last pair.
const uint8_t* runs_into(uint8_t* to, size_t width, const uint8_t* p) {
    uint8_t* const end = to + width;
    // With 16 bytes of room, a short run is one store.
    while (end - to >= 16) {
        size_t count = p[0] ? p[0] : 256;
        const uint8_t value = p[1];
        p += 2;
        if (count <= 8) {
            store8(to, value);
        } else {
            count = std::min(count, static_cast<size_t>(end - to));
            fill_exact(to, value, count);
        }
        to += count;
    }
    while (to < end) {
        const size_t count = std::min<size_t>(p[0] ? p[0] : 256, static_cast<size_t>(end - to));
        if (end - to >= 8 && count <= 8)
            store8(to, p[1]);
        else
            fill_exact(to, p[1], count);
        to += count;
        p += 2;
    }
    return p;
}

Memory memory_of(const ModeEntry& m) {
    uint32_t base = static_cast<uint32_t>(state.page_segment) * 16;
    uint32_t begin = static_cast<uint32_t>(m.segment) * 16;
    uint32_t size = m.display_class == DisplayClass::interleaved ? 0x8000u : 0x10000u;
    return {base, begin, begin + size};
}

// Bytes of one parcel still to decode.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool has(size_t n) const { return static_cast<size_t>(end - p) >= n; }
};

// The bytes of a byte row go to A .. A+W-1: the first merged under the left
// mask, the last under the right mask, the rest stored.
struct ByteRow {
    const Memory& memory;
    uint16_t first;  // offset of A
    int width;
    uint8_t left, right;
    bool masked;  // false in the linear class
    int k = 0;

    void put(uint8_t value) {
        uint32_t address = memory.at(static_cast<uint16_t>(first + k));
        uint8_t mask = 0xFF;
        if (masked) {
            if (k == 0) mask &= left;
            if (k == width - 1) mask &= right;
        }
        ++k;
        if (!memory.inside(address)) return;
        if (masked && (k == 1 || k == width)) {
            uint8_t old = vga::read(address);
            vga::write(address, static_cast<uint8_t>((old & ~mask) | (value & mask)));
        } else {
            vga::write(address, value);
        }
    }
};

// Writes a whole decoded row: in one transfer when it lies in one piece of
// display memory, else byte by byte as the offsets wrap and leave it.
// Merges a row's first and last byte, decoded in place over `first_old`
// and `last_old`, under the row's masks.
inline void merge_edges(const ByteRow& row, uint8_t* to, size_t count, uint8_t first_old, uint8_t last_old) {
    // All bits of both masks (a picture of whole bytes) merge nothing.
    if (!row.masked || (row.left & row.right) == 0xFF) return;
    if (count == 1) {
        const uint8_t mask = row.left & row.right;
        to[0] = static_cast<uint8_t>((first_old & ~mask) | (to[0] & mask));
        return;
    }
    to[0] = static_cast<uint8_t>((first_old & ~row.left) | (to[0] & row.left));
    to[count - 1] = static_cast<uint8_t>((last_old & ~row.right) | (to[count - 1] & row.right));
}

// Where a whole row can be decoded straight into display memory; nullptr
// when it must go through the adapter's transfers.
uint8_t* plain_row(const ByteRow& row, size_t count) {
    return row.memory.holds(row.first, count) ? vga::plain_row(row.memory.at(row.first), count) : nullptr;
}

// `count` bytes of a row `width` bytes wide (less when its record broke off).
void put_byte_row(const ByteRow& row, int width, const uint8_t* bytes, int count) {
    if (count == width && row.memory.holds(row.first, static_cast<size_t>(count))) {
        const size_t n = static_cast<size_t>(count);
        if (uint8_t* to = plain_row(row, n)) {
            const uint8_t first_old = to[0], last_old = to[n - 1];
            std::memcpy(to, bytes, n);
            merge_edges(row, to, n, first_old, last_old);
            return;
        }
        vga::write_row(row.memory.at(row.first), bytes, n, row.masked ? row.left : 0xFF, row.masked ? row.right : 0xFF);
        return;
    }
    ByteRow each = row;
    each.width = width;
    for (int i = 0; i < count; ++i) each.put(bytes[i]);
}

// The runs of a row into row_bytes, written whole past the row's end into
// the spare room.
inline void runs_into_row_bytes(Reader& in, size_t width) {
    uint8_t* to = row_bytes.data();
    uint8_t* const end = to + width;
    const uint8_t* p = in.p;
    // A run of up to 8 is one store, and the loop's one taken branch is
    // its way back: most runs of a busy row are short.
    while (to < end) {
        const size_t count = p[0] ? p[0] : 256;
        const uint8_t value = p[1];
        p += 2;
        store8(to, value);
        if (count > 8) [[unlikely]]
            fill_exact(to, value, count);
        to += count;
    }
    in.p = p;
}

// Decodes one byte-row record; false when the parcel ends inside it.
bool decode_byte_row(Reader& in, const ByteRow& row) {
    if (!in.has(2)) return false;
    uint16_t word = get_word(in.p);
    in.p += 2;
    if (word & row_literal) {
        int n = word & 0x7FFF;
        if (!in.has(static_cast<size_t>(n))) return false;
        put_byte_row(row, n, in.p, n);
        in.p += n;
        return true;
    }
    int covered = 0;
    // With room for a pair per byte still to cover, the pairs need no
    // look at the parcel's end: only the row's bytes are used.
    const size_t width = static_cast<size_t>(row.width);
    if (width > 0 && in.has(2 * width)) {
        if (uint8_t* to = plain_row(row, width)) {
            // Straight into display memory: a short run's 8-byte store may
            // only reach bytes that later runs of the row write again.
            const uint8_t first_old = to[0], last_old = to[width - 1];
            in.p = runs_into(to, width, in.p);
            merge_edges(row, to, width, first_old, last_old);
            return true;
        }
        runs_into_row_bytes(in, width);
        covered = row.width;
    }
    while (covered < row.width) {
        if (!in.has(2)) {
            // What was decoded is drawn; the row's last byte never came.
            put_byte_row(row, row.width, row_bytes.data(), covered);
            return false;
        }
        int count = in.p[0] ? in.p[0] : 256;
        uint8_t value = in.p[1];
        in.p += 2;
        int take = std::min(count, row.width - covered);
        repeat(&row_bytes[static_cast<size_t>(covered)], value, static_cast<size_t>(take));
        covered += take;
    }
    put_byte_row(row, row.width, row_bytes.data(), covered);
    return true;
}

// One nibble-layout row: every pixel gets its 4-bit colour through write
// mode 2, the bit mask selecting the pixel and the latches keeping the rest.
struct NibbleRow {
    const Memory& memory;
    uint16_t offset;
    uint8_t mask;
    int left;  // pixels still to draw

    void put(uint8_t colour) {
        uint32_t address = memory.at(offset);
        if (memory.inside(address)) {
            vga::out_port(graphics_data, mask);
            (void)vga::read(address);
            vga::write(address, colour);
        }
        --left;
        mask = static_cast<uint8_t>(mask >> 1);
        if (mask == 0) {
            mask = 0x80;
            ++offset;
        }
    }
};

// Draws `pixels` colours (two to a byte, high nibble first): in one
// transfer when the row's bytes lie in one piece of display memory, else
// pixel by pixel as the offsets wrap and leave it.
void put_nibble_row(const NibbleRow& row, const uint8_t* colours, int pixels) {
    const int first_bit = std::countl_zero(row.mask);
    const size_t bytes = static_cast<size_t>(first_bit + pixels + 7) / 8;
    if (row.mask != 0 && row.memory.holds(row.offset, bytes)) {
        vga::write_pixels(row.memory.at(row.offset), row.mask, colours, static_cast<size_t>(pixels));
        return;
    }
    NibbleRow each = row;
    for (int i = 0; i < pixels; ++i) each.put((i & 1) ? colours[i / 2] & 0x0F : colours[i / 2] >> 4);
}

bool decode_nibble_row(Reader& in, const NibbleRow& row) {
    if (!in.has(2)) return false;
    uint16_t word = get_word(in.p);
    in.p += 2;
    const int width = row.left;
    if (word & row_literal) {
        size_t n = static_cast<size_t>((width + 1) / 2);
        if (!in.has(n)) return false;
        if (width > 0) put_nibble_row(row, in.p, width);
        in.p += n;
        return true;
    }
    // Every run gives whole pairs of pixels: runs start on a byte of colours.
    int covered = 0;
    // With room for a pair per byte of colours, the pairs need no look at
    // the parcel's end: runs are written whole, past the row's end into
    // the spare room, and only the row's pixels are used.
    const size_t colour_bytes = static_cast<size_t>(width + 1) / 2;
    if (width > 0 && in.has(2 * colour_bytes)) {
        runs_into_row_bytes(in, colour_bytes);
        covered = width;
    }
    while (covered < width) {
        if (!in.has(2)) {
            put_nibble_row(row, row_bytes.data(), covered);
            return false;
        }
        int count = in.p[0] ? in.p[0] : 256;
        uint8_t value = in.p[1];
        in.p += 2;
        int take = std::min(count, (width - covered + 1) / 2);
        repeat(&row_bytes[static_cast<size_t>(covered / 2)], value, static_cast<size_t>(take));
        covered = std::min(width, covered + 2 * take);
    }
    put_nibble_row(row, row_bytes.data(), covered);
    return true;
}

// Where the decoding stands; carries over from one parcel to the next.
struct Position {
    int j = 0;      // scan line within the picture
    int plane = 3;  // planar byte-row layout
};

uint8_t* parcel_buffer() { return state.buffer_owned ? state.owned_buffer.get() : caller_memory.data(); }

// Decodes `rows` row records of the parcel; false when the parcel's bytes
// end inside a record.
bool decode_parcel(const uint8_t* bytes, size_t size, int rows, Position& at, const Memory& memory) {
    const ModeEntry& m = *state.mode;
    const PictureHeader& h = state.header;
    Reader in{bytes, bytes + size};
    for (int r = 0; r < rows; ++r) {
        switch (m.display_class) {
            case DisplayClass::planar:
                if (h.nibble()) {
                    uint16_t offset = static_cast<uint16_t>(h.start_offset + at.j * m.bytes_per_row);
                    uint8_t first = static_cast<uint8_t>(0x80 >> (static_cast<uint16_t>(h.x1) & 7));
                    if (!decode_nibble_row(in, {memory, offset, first, s16(h.x2 - h.x1) + 1})) return false;
                    ++at.j;
                } else {
                    // set_register of read map select and map mask, in one call.
                    vga::select_plane(static_cast<uint8_t>(at.plane));
                    uint16_t offset = static_cast<uint16_t>(h.start_offset + at.j * m.bytes_per_row);
                    if (!decode_byte_row(in, {memory, offset, h.row_width, h.left_mask, h.right_mask, true}))
                        return false;
                    if (--at.plane < 0) {
                        at.plane = 3;
                        ++at.j;
                    }
                }
                break;
            case DisplayClass::interleaved: {
                int line = s16(h.y1 + at.j);
                int offset = h.start_offset + ((line & 1) ? 0x2000 : 0) + (s16(line) / 2 - h.y1 / 2) * m.bytes_per_row;
                if (!decode_byte_row(
                        in, {memory, static_cast<uint16_t>(offset), h.row_width, h.left_mask, h.right_mask, true}))
                    return false;
                ++at.j;
                break;
            }
            case DisplayClass::linear: {
                uint16_t offset = static_cast<uint16_t>(h.start_offset + at.j * m.bytes_per_row);
                if (!decode_byte_row(in, {memory, offset, h.row_width, 0xFF, 0xFF, false})) return false;
                ++at.j;
                break;
            }
            case DisplayClass::monochrome: return true;
        }
    }
    return true;
}

void begin_class_registers() {
    const PictureHeader& h = state.header;
    if (state.mode->display_class != DisplayClass::planar) return;
    if (h.nibble()) {
        set_register(graphics_index, graphics_mode, 0x02);
        set_register(sequencer_index, map_mask, 0x0F);
        vga::out_port(graphics_index, bit_mask);  // later writes to 3CFh set the bit mask
    } else {
        set_register(graphics_index, graphics_mode, 0x00);
        set_register(graphics_index, bit_mask, 0xFF);
    }
}

void end_class_registers() {
    if (state.mode->display_class != DisplayClass::planar) return;
    if (state.header.nibble()) {
        set_register(graphics_index, graphics_mode, 0x00);
        set_register(graphics_index, bit_mask, 0xFF);
    }
    set_register(sequencer_index, map_mask, 0x0F);
}

enum class Drawn { whole, refused, parcel_unreadable, record_broken };

// Reads the parcels one read each into the parcel buffer and decodes them.
Drawn draw_parcels() {
    const ModeEntry& m = *state.mode;
    const PictureHeader& h = state.header;
    if (m.display_class == DisplayClass::monochrome) return Drawn::whole;
    Memory memory = memory_of(m);
    Position at;
    uint8_t* buffer = parcel_buffer();
    begin_class_registers();
    Drawn outcome = Drawn::whole;
    for (int k = 0;; ++k) {
        const ParcelEntry& parcel = h.parcels[size_t(k)];
        long got =
            files::read_bytes(state.parcel_source, state.parcel_position, std::span<uint8_t>(buffer, parcel.bytes));
        if (got > 0) timer::charge_bytes(got);
        if (got != parcel.bytes) {
            state.failed = true;
            files::close(state.parcel_source);
            outcome = Drawn::parcel_unreadable;
            break;
        }
        state.parcel_position += parcel.bytes;
        if (!decode_parcel(buffer, parcel.bytes, parcel.rows, at, memory)) {
            outcome = Drawn::record_broken;
            break;
        }
        if (k == h.last_parcel) break;
    }
    end_class_registers();
    return outcome;
}

// Steps 5 to 8 of a show, once the record head is in.
Drawn show_record(int16_t x, int16_t y, uint8_t palette_flag, uint8_t blanking_flag) {
    if (!drawable(state.header)) return Drawn::refused;
    state.failed = false;
    place(x, y);
    const bool interleaved = state.mode->display_class == DisplayClass::interleaved;
    if (blanking_flag != 0 && !interleaved) vga::set_refresh(false);
    if (palette_flag != 0 && state.header.has_palette()) apply_palette();
    Drawn outcome = draw_parcels();
    if (blanking_flag == 0xFF && !interleaved) vga::set_refresh(true);
    return outcome;
}

void write_info(std::span<int16_t, 7> info) {
    const PictureHeader& h = state.header;
    info[0] = h.info_byte;
    info[1] = h.nibble() ? 1 : 0;
    info[2] = h.x1;
    info[3] = h.y1;
    info[4] = h.x2;
    info[5] = h.y2;
    info[6] = static_cast<int16_t>(h.parcels[0].bytes);
}

}  // namespace

LibraryState& library_state() { return state; }

const PictureHeader& placed_header() { return state.header; }

void reset_library() {
    files::close(library_file_number);
    files::close(picture_file_number);
    state = LibraryState{};
}

int16_t qpl_set_mode(int16_t mode) {
    state.mode = find_mode_entry(mode);
    if (state.mode) state.page_segment = state.mode->segment;
    return result(state.mode != nullptr);
}

int16_t qpl_open(std::string_view name) {
    if (!extension_ok(name)) return 0;
    if (state.library_open) {
        if (!files::close(library_file_number)) return 0;
        state.library_open = false;
    }
    if (!open_existing(library_file_number, name)) return 0;
    std::array<uint8_t, directory_size> directory{};
    if (files::read_bytes(library_file_number, 0, directory) != directory_size) {
        files::close(library_file_number);
        return 0;
    }
    state.directory = directory;
    state.library_open = true;
    return -1;
}

int16_t qpl_close() {
    if (!state.library_open) return -1;
    if (!files::close(library_file_number)) return 0;
    state.library_open = false;
    return -1;
}

int16_t qpl_alloc_buffer(int16_t segment) {
    if (segment != 0) {
        state.owned_buffer.reset();
        state.buffer_segment = static_cast<uint16_t>(segment);
        state.buffer_present = true;
        state.buffer_owned = false;
        return -1;
    }
    std::unique_ptr<uint8_t[]> taken;
    if (!state.refuse_allocation) taken.reset(new (std::nothrow) uint8_t[parcel_buffer_size]);
    if (!taken) {
        state.owned_buffer.reset();
        state.buffer_present = false;
        state.buffer_owned = false;
        return 0;
    }
    state.owned_buffer = std::move(taken);
    state.buffer_segment = allocated_segment;
    state.buffer_present = true;
    state.buffer_owned = true;
    ++state.allocations;
    return -1;
}

int16_t qpl_free_buffer() {
    if (!state.buffer_owned) return -1;
    state.owned_buffer.reset();
    state.buffer_owned = false;
    state.buffer_present = false;
    state.buffer_segment = 0;
    ++state.releases;
    return -1;
}

int16_t qpl_show(int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag, std::string_view name) {
    auto palette = static_cast<uint8_t>(palette_flag), blanking = static_cast<uint8_t>(blanking_flag);
    if (!state.mode || !state.buffer_present || !state.library_open) return 0;
    auto offset = find_picture(name);
    if (!offset) return 0;
    if (!read_record_head(library_file_number, *offset)) return 0;
    Drawn outcome = show_record(x, y, palette, blanking);
    if (outcome == Drawn::parcel_unreadable) state.library_open = false;  // closed while drawing
    return result(outcome == Drawn::whole);
}

int16_t qpl_show_file(int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag, std::string_view file_name) {
    auto palette = static_cast<uint8_t>(palette_flag), blanking = static_cast<uint8_t>(blanking_flag);
    if (!extension_ok(file_name) || !state.mode || !state.buffer_present) return 0;
    if (!open_existing(picture_file_number, file_name)) return 0;
    if (!read_record_head(picture_file_number, 0)) {
        files::close(picture_file_number);
        return 0;
    }
    Drawn outcome = show_record(x, y, palette, blanking);
    files::close(picture_file_number);
    return result(outcome == Drawn::whole);
}

int16_t qpl_info(std::span<int16_t, 7> info, std::string_view name) {
    if (!state.library_open) return 0;
    auto offset = find_picture(name);
    if (!offset || !read_record_head(library_file_number, *offset)) return 0;
    write_info(info);
    return -1;
}

int16_t qpl_file_info(std::span<int16_t, 7> info, std::string_view file_name) {
    if (!extension_ok(file_name) || !open_existing(picture_file_number, file_name)) return 0;
    bool read = read_record_head(picture_file_number, 0);
    files::close(picture_file_number);
    if (!read) return 0;
    write_info(info);
    return -1;
}

int16_t qpl_detect_adapter() {
    return 5;  // the emulated adapter answers the display combination call: a VGA
}

int16_t qpl_select_page(int16_t page) {
    auto p = static_cast<int8_t>(page & 0xFF);
    if (!state.mode || p < 0 || p > state.mode->last_page) return 0;
    state.page_segment = static_cast<uint16_t>(state.mode->segment + p * state.mode->page_paragraphs);
    return -1;
}

}  // namespace pictures
