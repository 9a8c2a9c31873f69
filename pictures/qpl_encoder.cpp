/*
 * Turns an image into the byte record of one picture, and joins finished records into a library
 * image behind a directory. Encoding checks the source against its screen mode, fills in the
 * header's place fields, packs the pixels into row records, then groups those records into parcels
 * behind the header and the optional palette. Each row record starts with a two-byte word and
 * carries either plain bytes or count and value pairs. No state is kept between calls. Failures
 * come back as text in the result's error field, so callers test that before using the bytes.
 */
#include "pictures/qpl_encoder.h"

#include <algorithm>
#include <cstdio>

#include "platform/whole_file.h"

namespace pictures {
namespace {

struct Packed {
    std::vector<uint8_t> bytes;  // values of one row record
    int units;                   // what the row word's width counts
};

// Greedy runs of equal values, at most 256 per pair (stored as 0).
std::vector<std::pair<uint8_t, uint8_t>> runs_of(std::span<const uint8_t> values) {
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    // Each pass starts a new run at i and then jumps past it, so empty input gives no pairs.
    for (size_t i = 0; i < values.size();) {
        size_t n = 1;
        while (i + n < values.size() && n < 256 && values[i + n] == values[i]) ++n;
        // A count of 256 does not fit in a byte, and 0 is free to stand for it because a run has
        // at least one value. 300 equal bytes become the pairs (0, v) and (44, v).
        pairs.emplace_back(static_cast<uint8_t>(n == 256 ? 0 : n), values[i]);
        i += n;
    }
    return pairs;
}

// The shorter of a run row and a literal row, within what the reader allows.
std::vector<uint8_t> row_record(std::span<const uint8_t> values, bool run_allowed, bool literal_allowed) {
    auto pairs = runs_of(values);
    // A pair costs two bytes, so runs win only when they are strictly shorter: for 10 values, 4
    // pairs take 8 bytes and are used, while 5 pairs tie and the row stays literal. When a literal
    // is not allowed the runs are taken even if they are longer.
    bool run = run_allowed && (!literal_allowed || pairs.size() * 2 < values.size());
    return run ? run_row(pairs) : literal_row(values);
}

// Mask bits of the pixels k..(ppb-1) (from_left) or 0..k of a byte.
uint8_t edge_mask(int k, int ppb, int bpp, bool from_left) {
    uint8_t mask = 0;
    uint8_t unit = static_cast<uint8_t>((1 << bpp) - 1);
    // Pixel 0 sits in the highest bits. With 4 pixels of 2 bits and k = 1, from_left gives pixels
    // 1 to 3, which is 0x3F, and the other side gives pixels 0 and 1, which is 0xF0.
    for (int i = 0; i < ppb; ++i)
        if (from_left ? i >= k : i <= k) mask = static_cast<uint8_t>(mask | (unit << ((ppb - 1 - i) * bpp)));
    return mask;
}

}  // namespace

// The length shares its word with the literal marker and has the low 15 bits; the word is stored
// low byte first. Rows that assemble_record accepts stay below that limit, since the whole record
// must fit the parcel buffer.
std::vector<uint8_t> literal_row(std::span<const uint8_t> data) {
    auto word = static_cast<uint16_t>(row_literal | (data.size() & 0x7FFF));
    std::vector<uint8_t> out;
    out.reserve(data.size() + 2);
    out.push_back(static_cast<uint8_t>(word));
    out.push_back(static_cast<uint8_t>(word >> 8));
    for (uint8_t b : data) out.push_back(b);
    return out;
}

// The row word stays 0, so it carries neither the literal marker nor a length. How far the pairs
// reach must follow from the row width in the header.
std::vector<uint8_t> run_row(std::span<const std::pair<uint8_t, uint8_t>> pairs) {
    std::vector<uint8_t> out(2, 0);
    for (auto [count, value] : pairs) {
        out.push_back(count);
        out.push_back(value);
    }
    return out;
}

// Fills parcels in order and never splits a row record between two of them. The header is taken by
// value, so the parcel table, last parcel and palette flag set here show up only in the returned
// bytes, which stay empty on an error.
Encoded assemble_record(PictureHeader header, std::span<const std::vector<uint8_t>> rows,
                        const std::optional<PaletteBlock>& palette) {
    Encoded out;
    std::vector<uint8_t> body;
    int parcel = 0;
    header.parcels = {};
    for (const auto& row : rows) {
        ParcelEntry& current = header.parcels[size_t(parcel)];
        // A row that passes this test fits an empty parcel, so moving on by one parcel below is
        // enough and no loop is needed.
        if (row.size() > static_cast<size_t>(parcel_buffer_size)) {
            out.error = "a row record is larger than the parcel buffer";
            return out;
        }
        bool fits = current.rows < max_row_records && current.bytes + row.size() <= parcel_buffer_size;
        if (!fits) {
            // The limit is tested before the new index is used, which keeps the parcel table from
            // being indexed past its end.
            if (++parcel == max_parcels) {
                out.error = "the picture needs more than 10 parcels of 32768 bytes";
                return out;
            }
        }
        // Indexed afresh because `current` still refers to the parcel that was full.
        header.parcels[size_t(parcel)].rows = static_cast<uint16_t>(header.parcels[size_t(parcel)].rows + 1);
        header.parcels[size_t(parcel)].bytes = static_cast<uint16_t>(header.parcels[size_t(parcel)].bytes + row.size());
        body.insert(body.end(), row.begin(), row.end());
    }
    // This is the index of the last parcel, not the number of parcels: a picture that fits one
    // parcel stores 0.
    header.last_parcel = static_cast<uint8_t>(parcel);
    // The flag follows the palette argument whatever the caller's header held, so it agrees with
    // whether palette bytes follow the header.
    if (palette)
        header.flags |= flag_palette;
    else
        header.flags &= static_cast<uint8_t>(~flag_palette);
    auto head = store_header(header);
    out.bytes.assign(head.begin(), head.end());
    if (palette) out.bytes.insert(out.bytes.end(), palette->begin(), palette->end());
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
    return out;
}

// Why the picture cannot be encoded for its mode, or "" when it can.
std::string invalid_source(const PictureSource& source, const ModeEntry* m) {
    const Image& img = source.image;
    // The order of the tests matters: the mode must exist before its fields are read, and the
    // pixel count must match the size before the loop at the end reads each pixel.
    if (!m) return "mode " + std::to_string(source.mode) + " is not a mode of the picture library";
    if (m->display_class == DisplayClass::monochrome)
        return "pictures of mode 3 are never drawn; there is nothing to encode";
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height))
        return "the image is empty";
    if (source.x < 0 || source.y < 0 || source.x + img.width > m->width || source.y + img.height > m->height)
        return "a " + std::to_string(img.width) + "x" + std::to_string(img.height) + " picture at " +
               std::to_string(source.x) + "," + std::to_string(source.y) + " does not fit the " +
               std::to_string(m->width) + "x" + std::to_string(m->height) + " screen of mode " +
               std::to_string(m->number);
    if (source.layout == Layout::nibble && m->display_class != DisplayClass::planar)
        return "the nibble layout exists for the planar modes (7, 8, 9, 12) only";
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) >= m->colours)
                return "colour " + std::to_string(img.at(x, y)) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       " is beyond the " + std::to_string(m->colours) + " colours of mode " + std::to_string(m->number);
    return "";
}

// The header's place and layout fields; the parcels come with the rows.
PictureHeader picture_header(const PictureSource& source, const ModeEntry& m) {
    const Image& img = source.image;
    PictureHeader h;
    h.flags = source.layout == Layout::nibble ? flag_nibble : 0;
    h.info_byte = static_cast<uint8_t>(m.number);
    h.x1 = static_cast<int16_t>(source.x);
    h.y1 = static_cast<int16_t>(source.y);
    // The right and bottom edges are inclusive: x = 10 with a width of 5 ends at 14.
    h.x2 = static_cast<int16_t>(source.x + img.width - 1);
    h.y2 = static_cast<int16_t>(source.y + img.height - 1);
    int row = m.display_class == DisplayClass::interleaved ? source.y / 2 : source.y;
    h.start_offset = static_cast<uint16_t>(row * m.bytes_per_row + source.x / m.pixels_per_byte);
    return h;
}

// The nibble layout: two pixels a byte, a row record per picture row.
std::vector<std::vector<uint8_t>> nibble_rows(const Image& img, PictureHeader& h) {
    std::vector<std::vector<uint8_t>> rows;
    // Rounded up, so 5 pixels take 3 bytes. Even pixels go into the high nibble and odd ones into
    // the low.
    h.row_width = static_cast<uint16_t>((img.width + 1) / 2);
    for (int y = 0; y < img.height; ++y) {
        std::vector<uint8_t> packed(h.row_width, 0);
        for (int x = 0; x < img.width; ++x)
            packed[size_t(x / 2)] = static_cast<uint8_t>(packed[size_t(x / 2)] | (img.at(x, y) << ((x % 2) ? 0 : 4)));
        // The low nibble after an odd row's last pixel is never drawn: a
        // copy of the pattern before it lets a run go on through it.
        if (img.width % 2 && img.width > 1 && (packed.back() >> 4) == (packed[packed.size() - 2] >> 4))
            packed.back() = packed[packed.size() - 2];
        rows.push_back(row_record(packed, true, true));
    }
    return rows;
}

// The byte-row layout: the mode's own bytes, a row record per plane of
// each picture row (the highest plane first); `error` when it cannot hold
// the picture.
std::vector<std::vector<uint8_t>> byte_rows(const PictureSource& source, const ModeEntry& m, PictureHeader& h,
                                            std::string& error) {
    const Image& img = source.image;
    const int ppb = m.pixels_per_byte, bpp = m.bits_per_pixel;
    // Both are byte columns of the screen, so a picture that starts or ends inside a byte takes in
    // that whole byte. With 8 pixels a byte, x = 5 and a width of 6 touch bytes 0 and 1.
    const int first_byte = source.x / ppb, last_byte = (source.x + img.width - 1) / ppb;
    const int width = last_byte - first_byte + 1;
    const bool linear = m.display_class == DisplayClass::linear;
    // The reader merges the first and the last byte under the edge masks;
    // a row needs two bytes for a run and three for a literal.
    if (!linear && width < 2) {
        error =
            "the byte-row layout needs rows of at least 2 bytes; this picture lies in 1 byte "
            "of each row: use :nibble";
        return {};
    }
    h.row_width = static_cast<uint16_t>(width);
    // For x = 5 and a width of 6 at 8 one-bit pixels a byte, the left mask keeps pixels 5 to 7
    // (0x07) and the right mask pixels 0 to 2 (0xE0).
    h.left_mask = linear ? 0xFF : edge_mask(source.x % ppb, ppb, bpp, true);
    h.right_mask = linear ? 0xFF : edge_mask((source.x + img.width - 1) % ppb, ppb, bpp, false);
    const int planes = m.display_class == DisplayClass::planar ? 4 : 1;
    const int colour_mask = (1 << bpp) - 1;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> values(static_cast<size_t>(width));
    for (int y = 0; y < img.height; ++y) {
        for (int p = planes - 1; p >= 0; --p) {
            for (int b = 0; b < width; ++b) {
                uint8_t v = 0;
                for (int k = 0; k < ppb; ++k) {
                    // Screen position turned back into a picture column. It falls outside the
                    // picture in the partly covered edge bytes, where the bits stay 0 and the edge
                    // masks leave those pixels out.
                    int x = (first_byte + b) * ppb + k - source.x;
                    if (x < 0 || x >= img.width) continue;
                    int colour = img.at(x, y);
                    // A planar pass takes one bit of the colour: colour 10 gives 1, 0, 1, 0 for
                    // planes 3 down to 0. Other modes put the whole colour value into the byte.
                    int bits = planes == 4 ? (colour >> p) & 1 : colour & colour_mask;
                    v = static_cast<uint8_t>(v | (bits << ((ppb - 1 - k) * bpp)));
                }
                values[size_t(b)] = v;
            }
            // A masked row of exactly 2 bytes is stored as runs even though two different bytes
            // then take 4 bytes of pairs.
            rows.push_back(row_record(values, true, linear || width >= 3));
        }
    }
    return rows;
}

Encoded encode_picture(const PictureSource& source) {
    Encoded out;
    const ModeEntry* m = find_mode_entry(source.mode);
    // Must come before the header is built, because m may be null and is dereferenced there.
    out.error = invalid_source(source, m);
    if (!out.error.empty()) return out;
    PictureHeader h = picture_header(source, *m);
    if (source.layout == Layout::nibble) return assemble_record(h, nibble_rows(source.image, h), source.palette);
    // Row width and edge masks are written into h here, so the header is complete only after this
    // call.
    std::vector<std::vector<uint8_t>> rows = byte_rows(source, *m, h, out.error);
    if (!out.error.empty()) return out;
    return assemble_record(h, rows, source.palette);
}

// The directory has a fixed size and is written first, with unused entries left zero; the records
// follow in entry order. On the size error the bytes already hold part of a directory, so the
// error text decides.
Encoded build_library(std::span<const LibraryEntry> entries) {
    Encoded out;
    if (entries.size() > static_cast<size_t>(directory_entries)) {
        out.error = "a library holds at most 50 pictures";
        return out;
    }
    out.bytes.assign(directory_size, 0);
    out.bytes[0] = static_cast<uint8_t>(entries.size());
    // Counted in 64 bits so that the sum can pass the 32-bit limit and be noticed instead of
    // wrapping.
    uint64_t offset = directory_size;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = out.bytes.data() + directory_first_entry + entry_size * i;
        // Shorter names are padded with spaces and longer ones are cut to name_length.
        for (int c = 0; c < name_length; ++c)
            e[c] =
                c < static_cast<int>(entries[i].name.size()) ? static_cast<uint8_t>(entries[i].name[size_t(c)]) : ' ';
        if (offset > 0xFFFFFFFFu) {
            out.error = "the library would be larger than 4 GiB";
            return out;
        }
        // The record's start, counted from the beginning of the library, is split with the low
        // word first: 0x12345 is stored as 0x2345 and then 1.
        put_word(e + 8, static_cast<uint16_t>(offset));
        put_word(e + 10, static_cast<uint16_t>(offset >> 16));
        offset += entries[i].record.size();
    }
    // Has to keep the order of the loop above, since the stored offsets assume it.
    for (const auto& entry : entries) out.bytes.insert(out.bytes.end(), entry.record.begin(), entry.record.end());
    return out;
}

// Takes 1 to name_length ASCII letters and digits, whatever the locale. A space is refused, which
// keeps names distinct from the padding in the directory.
bool valid_picture_name(std::string_view name) {
    if (name.empty() || name.size() > static_cast<size_t>(name_length)) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    return whole_file::write(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error);
}

// Scales 6-bit colour levels to 8 bits. Multiplying before dividing keeps the precision: 63 gives
// 255 and 32 gives 129. Bits above the low six are dropped, so 64 counts as 0.
Rgb rgb_of_dac(int r6, int g6, int b6) {
    auto eight = [](int v) { return static_cast<uint8_t>((v & 63) * 255 / 63); };
    return {eight(r6), eight(g6), eight(b6)};
}

}  // namespace pictures
