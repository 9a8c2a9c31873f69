// The picture library file layout: the directory of a .QPL file, the picture
// record header and palette block, and the screen modes a record can be made
// for. Shared by the reader (qpl.h), the writer (qpl_encoder.h) and qpltool.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pictures {

inline constexpr int directory_size = 606;
inline constexpr int directory_entries = 50;
inline constexpr int directory_first_entry = 6;
inline constexpr int entry_size = 12;
inline constexpr int name_length = 8;
inline constexpr int header_size = 80;
inline constexpr int palette_block_size = 785;
inline constexpr int palette_registers_size = 17;  // 16 registers and the border
inline constexpr int parcel_buffer_size = 32768;
inline constexpr int parcel_buffer_paragraphs = 2048;
inline constexpr int max_parcels = 10;
inline constexpr int max_row_records = 65535;

inline constexpr uint8_t flag_nibble = 0x01;
inline constexpr uint8_t flag_palette = 0x80;
inline constexpr uint16_t row_literal = 0x8000;

enum class DisplayClass { interleaved, monochrome, planar, linear };

// One line of the mode table. Page size is in paragraphs (0: one page only).
struct ModeEntry {
    int number;
    int width, height;
    DisplayClass display_class;
    int pixels_per_byte;
    int bytes_per_row;
    uint16_t segment;
    uint16_t page_paragraphs;
    int last_page;
    int colours;         // colour numbers a pixel can hold
    int bits_per_pixel;  // in a byte of display memory (byte-row layout)
};

const ModeEntry* find_mode_entry(int number);  // nullptr when not in the table
std::span<const ModeEntry> mode_table();
const char* class_name(DisplayClass display_class);

struct ParcelEntry {
    uint16_t rows = 0;
    uint16_t bytes = 0;
};

// The 80-byte picture header, field by field.
struct PictureHeader {
    uint8_t flags = 0;
    uint8_t info_byte = 0;
    uint8_t last_parcel = 0;
    std::array<ParcelEntry, max_parcels> parcels{};
    uint16_t start_offset = 0;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t left_mask = 0xFF, right_mask = 0xFF;
    uint16_t row_width = 0;

    bool nibble() const { return flags & flag_nibble; }
    bool has_palette() const { return flags & flag_palette; }
};

PictureHeader parse_header(std::span<const uint8_t, header_size> bytes);
std::array<uint8_t, header_size> store_header(const PictureHeader& header);

using PaletteBlock = std::array<uint8_t, palette_block_size>;

// Little-endian access.
inline uint16_t get_word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void put_word(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t get_long(const uint8_t* p) { return get_word(p) | (static_cast<uint32_t>(get_word(p + 2)) << 16); }

// A requested name as the directory holds it: up to the first zero byte or
// 8 characters, bytes 61h..7Fh lowered by 20h, padded with blanks.
std::array<char, name_length> directory_name(std::string_view requested);

// The name of directory entry `index` (0-based) and its record offset.
std::string entry_name(std::span<const uint8_t, directory_size> directory, int index);
uint32_t entry_offset(std::span<const uint8_t, directory_size> directory, int index);

}  // namespace pictures
