/*
 * Builds the four files of a small slideset as byte strings in memory and writes them into a
 * directory one after another. The record in the marker file names the settings and tutorial
 * files, and the library goes under the same stem. Where a layout has fixed offsets, the string is
 * made at its full size first and put_word and put_long then set the numbers, low byte first. No
 * state is kept, so each call gives the same bytes.
 */
#include "demo_slideset.h"

#include <cstdint>
#include <fstream>

namespace demo_slideset {
namespace {

void put_word(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// The string must already reach at + 3. The offset 606, which is 0x25E, becomes the bytes 5E 02 00
// 00.
void put_long(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes what is still buffered, so a write that fails only then
    // makes the result false too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

slideset::Record record() {
    slideset::Record r = slideset::make_record("ABC.SET", "ABC.TUT", 1);
    slideset::set_field(r, slideset::name_field, "ABC.CRE", '\0');
    slideset::set_field(r, slideset::text_field_1, "ABC - three demonstration slides", ' ');
    slideset::set_field(r, slideset::text_field_2, "Made for the installer's tests", ' ');
    slideset::set_field(r, slideset::reserved_field_1, "\x01\x02\x03\x04", '\0');
    slideset::set_field(r, slideset::reserved_field_2, "\x05\x06\x07\x08\x09", '\0');
    return r;
}

std::string marker_bytes() {
    slideset::Record r = record();
    // What follows the record belongs to the simulator; the installer
    // copies only the first 136 bytes.
    return std::string(r.begin(), r.end()) + "SLIDES 3\r\n";
}

std::string settings_bytes() {
    std::string bytes(2 * slideset::settings_record_length, ' ');
    bytes.replace(0, 12, "SPEED=NORMAL");
    bytes.replace(slideset::settings_record_length, 12, "LAMP=HALOGEN");
    return bytes;
}

std::string library_bytes() {
    // One picture SLIDE1 of 16 by 8 pixels in the nibble layout: eight
    // literal rows of 8 bytes, all in one parcel, right after the directory.
    constexpr size_t directory = 606;
    constexpr size_t header = 80;
    constexpr int width = 16, height = 8;
    constexpr size_t row_bytes = 2 + width / 2;
    // 606 + 80 + 8 * 10 = 766 bytes, all zero, so header fields not set below stay zero.
    std::string bytes(directory + header + height * row_bytes, '\0');
    bytes[0] = 1;
    bytes.replace(6, 8, "SLIDE1  ");
    put_long(bytes, 14, directory);

    const size_t h = directory;
    bytes.replace(h, 3, "QPX");
    bytes[h + 3] = 0x01;  // nibble layout, no palette block
    bytes[h + 5] = 0;     // one parcel
    put_word(bytes, h + 6, height);
    put_word(bytes, h + 8, static_cast<uint16_t>(height * row_bytes));
    put_word(bytes, h + 46, 0);  // start offset of (0, 0)
    put_word(bytes, h + 50, 0);
    put_word(bytes, h + 52, 0);
    put_word(bytes, h + 54, width - 1);
    put_word(bytes, h + 56, height - 1);
    bytes[h + 58] = static_cast<char>(0xFF);
    bytes[h + 59] = static_cast<char>(0xFF);
    put_word(bytes, h + 60, width / 8);
    for (int y = 0; y < height; ++y) {
        size_t at = h + header + static_cast<size_t>(y) * row_bytes;
        // For 16 pixels the word is 0x8008: the top bit over the count of 8 data bytes.
        put_word(bytes, at, static_cast<uint16_t>(0x8000 | (width / 2)));
        for (int x = 0; x < width / 2; ++x) {
            // Two pixels share a byte, the left one in the high half: row 0 starts 01 12 23, row 1
            // starts 12 23 34.
            int left = (x + y) % 16, right = (x + y + 1) % 16;
            bytes[at + 2 + static_cast<size_t>(x)] = static_cast<char>((left << 4) | right);
        }
    }
    return bytes;
}

std::string tutorial_bytes() {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(slideset::tutorial_records) * slideset::tutorial_record_length);
    for (int n = 1; n <= slideset::tutorial_records; ++n) {
        std::string line = "STEP " + std::to_string(n);
        // Padding each line to 86 bytes makes the total exactly 34400, which the installer's test
        // for 400 whole records needs.
        line.resize(slideset::tutorial_record_length, ' ');
        bytes += line;
    }
    return bytes;
}

// The first file that fails stops the rest; those already written stay.
bool write(const std::filesystem::path& dir) {
    return write_file(dir / "ABC.QVL", marker_bytes()) && write_file(dir / "ABC.SET", settings_bytes()) &&
           write_file(dir / "ABC.QPL", library_bytes()) && write_file(dir / "ABC.TUT", tutorial_bytes());
}

}  // namespace demo_slideset
