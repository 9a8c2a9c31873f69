/*
 * Keeps the screen mode table and converts the bytes of picture headers and library directories to
 * fields and back. The functions hold no state. parse_header and store_header use the same byte
 * offsets, so a change to one needs the same change in the other. A lookup turns the wanted name
 * into its stored form with directory_name, then compares it with the raw text from entry_name,
 * blanks included.
 */
#include "pictures/qpl_format.h"

#include <algorithm>

namespace pictures {
namespace {

// In these rows bytes_per_row equals width / pixels_per_byte, and one-page modes have 0 for both
// the page size and last_page.
constexpr std::array<ModeEntry, 8> modes{{
    {1, 320, 200, DisplayClass::interleaved, 4, 80, 0xB800, 1024, 1, 4, 2},
    {2, 640, 200, DisplayClass::interleaved, 8, 80, 0xB800, 1024, 1, 2, 1},
    {3, 720, 348, DisplayClass::monochrome, 8, 90, 0xB000, 0, 0, 2, 1},
    {7, 320, 200, DisplayClass::planar, 8, 40, 0xA000, 512, 7, 16, 1},
    {8, 640, 200, DisplayClass::planar, 8, 80, 0xA000, 1024, 3, 16, 1},
    {9, 640, 350, DisplayClass::planar, 8, 80, 0xA000, 2048, 1, 16, 1},
    {12, 640, 480, DisplayClass::planar, 8, 80, 0xA000, 0, 0, 16, 1},
    {13, 320, 200, DisplayClass::linear, 1, 320, 0xA000, 0, 0, 256, 8},
}};

}  // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed.
const ModeEntry* find_mode_entry(int number) {
    auto it = std::find_if(modes.begin(), modes.end(), [number](const ModeEntry& m) { return m.number == number; });
    return it == modes.end() ? nullptr : &*it;
}

std::span<const ModeEntry> mode_table() { return modes; }

const char* class_name(DisplayClass display_class) {
    switch (display_class) {
        case DisplayClass::interleaved: return "interleaved";
        case DisplayClass::monochrome: return "monochrome";
        case DisplayClass::planar: return "planar";
        case DisplayClass::linear: return "linear";
    }
    return "?";
}

// Fields are taken as they stand: last_parcel may be up to 255 and needs a range check before it
// indexes parcels.
PictureHeader parse_header(std::span<const uint8_t, header_size> bytes) {
    const uint8_t* b = bytes.data();
    PictureHeader h;
    h.flags = b[3];
    h.info_byte = b[4];
    h.last_parcel = b[5];
    // Parcel 9 has its words at 42 and 44, ending just before start_offset at 46.
    for (int k = 0; k < max_parcels; ++k) {
        h.parcels[size_t(k)].rows = get_word(b + 6 + 4 * k);
        h.parcels[size_t(k)].bytes = get_word(b + 8 + 4 * k);
    }
    h.start_offset = get_word(b + 46);
    // Coordinates are signed: FFFFh reads as -1.
    h.x1 = static_cast<int16_t>(get_word(b + 50));
    h.y1 = static_cast<int16_t>(get_word(b + 52));
    h.x2 = static_cast<int16_t>(get_word(b + 54));
    h.y2 = static_cast<int16_t>(get_word(b + 56));
    h.left_mask = b[58];
    h.right_mask = b[59];
    h.row_width = get_word(b + 60);
    return h;
}

std::array<uint8_t, header_size> store_header(const PictureHeader& h) {
    // Zero-filled, so bytes 48, 49 and 62 to 79, which no field covers, are written as 0.
    std::array<uint8_t, header_size> out{};
    uint8_t* b = out.data();
    b[0] = 'Q';
    b[1] = 'P';
    b[2] = 'X';
    b[3] = h.flags;
    b[4] = h.info_byte;
    b[5] = h.last_parcel;
    for (int k = 0; k < max_parcels; ++k) {
        put_word(b + 6 + 4 * k, h.parcels[size_t(k)].rows);
        put_word(b + 8 + 4 * k, h.parcels[size_t(k)].bytes);
    }
    put_word(b + 46, h.start_offset);
    put_word(b + 50, static_cast<uint16_t>(h.x1));
    put_word(b + 52, static_cast<uint16_t>(h.y1));
    put_word(b + 54, static_cast<uint16_t>(h.x2));
    put_word(b + 56, static_cast<uint16_t>(h.y2));
    b[58] = h.left_mask;
    b[59] = h.right_mask;
    put_word(b + 60, h.row_width);
    return out;
}

std::array<char, name_length> directory_name(std::string_view requested) {
    std::array<char, name_length> name;
    name.fill(' ');
    for (size_t i = 0; i < requested.size() && i < name_length; ++i) {
        auto c = static_cast<uint8_t>(requested[i]);
        if (c == 0) break;
        // 'p' (70h) becomes 'P' (50h); the range runs past 'z', so '{' (7Bh) becomes '['.
        if (c >= 0x61 && c <= 0x7F) c = static_cast<uint8_t>(c - 0x20);
        name[i] = static_cast<char>(c);
    }
    return name;
}

// The index must be 0 to 49: entry 49 starts at 6 + 12 * 49 = 594 and ends with the directory at
// 606.
std::string entry_name(std::span<const uint8_t, directory_size> directory, int index) {
    const uint8_t* e = directory.data() + directory_first_entry + entry_size * index;
    return std::string(reinterpret_cast<const char*>(e), name_length);
}

uint32_t entry_offset(std::span<const uint8_t, directory_size> directory, int index) {
    return get_long(directory.data() + directory_first_entry + entry_size * index + name_length);
}

}  // namespace pictures
