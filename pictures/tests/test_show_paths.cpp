// Every show lands exactly where the adapter's accesses one by one put it:
// random pictures in every mode and layout, at random places and pages,
// whole and cut short, drawn through the component with the adapter's fast
// paths, with them off, and by a plain decoder that writes every byte and
// pixel on its own, leave the same memory, registers and latches.
#include <random>

#include "pictures/tests/picture_fixtures.h"
#include "testing/adapter_state.h"

namespace fixtures {
namespace {

class ShowPaths : public PictureTest {};

// One show to compare. An empty record means that no picture could be encoded, and the test passes
// over it.
struct Case {
    int mode;
    std::vector<uint8_t> record;  // as a .QPX file, perhaps cut short
    int16_t x, y;
    int page;
};

// Runs of colours with noise between them: both kinds of row record.
Image random_image(std::mt19937& rng, int max_width, int max_height, int colours) {
    int w = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_width));
    int h = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_height));
    int run = 0, colour = 0;
    return make_image(w, h, [&](int, int) {
        // The pixel that draws a new run counts as well: a run of 5 gives six pixels of one
        // colour, and a run of 0 a single pixel of noise.
        if (run-- <= 0) {
            run = (rng() % 3 == 0) ? 0 : static_cast<int>(rng() % 40);
            colour = static_cast<int>(rng() % static_cast<unsigned>(colours));
        }
        return colour;
    });
}

// A record made by hand: rows of any width, even wider than the screen,
// literal and run rows at random.
std::vector<uint8_t> random_hand_record(std::mt19937& rng, bool nibble) {
    int x1 = static_cast<int>(rng() % 640), y1 = static_cast<int>(rng() % 480);
    int x2 = x1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 1200 : 100));
    int y2 = y1 + static_cast<int>(rng() % 20);
    PictureHeader h = header_at(x1, y1, x2, y2);
    if (nibble) h.flags |= flag_nibble;
    // In the byte layout a line takes four records, one for each plane; in the nibble layout one
    // record holds the whole line. Three lines make 12 records or 3.
    const int rows = (y2 - y1 + 1) * (nibble ? 1 : 4);
    std::vector<std::vector<uint8_t>> records;
    for (int r = 0; r < rows; ++r) {
        if (rng() % 2) {
            // Two pixels share a byte in the nibble layout, rounded up: x1 = 10 and x2 = 14 are
            // five pixels, and (4 + 2) / 2 gives 3 bytes.
            std::vector<uint8_t> data(nibble ? static_cast<size_t>(x2 - x1 + 2) / 2 : h.row_width);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            records.push_back(literal_row(data));
        } else {
            std::vector<std::pair<uint8_t, uint8_t>> pairs;
            int need = nibble ? (x2 - x1 + 2) / 2 : h.row_width;
            for (int covered = 0; covered < need;) {
                // Short runs mostly; long ones (stored in wide steps) and
                // runs of 256 (count 0), reaching past the row, now and then.
                const unsigned kind = rng() % 8;
                uint8_t count = static_cast<uint8_t>(kind < 2 ? 0 : kind < 4 ? 1 + rng() % 120 : 1 + rng() % 12);
                pairs.emplace_back(count, static_cast<uint8_t>(rng()));
                covered += count ? count : 256;
            }
            records.push_back(run_row(pairs));
        }
    }
    Encoded e = assemble_record(h, records);
    // A record that cannot be assembled comes back empty, which the caller takes as no case.
    return e.ok() ? e.bytes : std::vector<uint8_t>{};
}

// The seed alone decides the case, so the seed printed by a failed assertion is enough to build it
// again.
Case random_case(uint32_t seed) {
    std::mt19937 rng(seed);
    // Mode 12 is listed three times so that it is drawn in about a third of the cases.
    constexpr int modes[] = {12, 12, 12, 7, 8, 9, 13, 1, 2};
    Case c;
    c.mode = modes[rng() % std::size(modes)];
    const vga::ModeInfo& m = *vga::find_mode(c.mode);
    const bool planar = m.layout == vga::Layout::planar;
    const bool nibble = planar && rng() % 2;
    if (planar && rng() % 3 == 0) {
        c.record = random_hand_record(rng, nibble);
    } else {
        const int colours = 1 << m.bits_per_pixel;
        // The picture is never larger than the mode's screen, so the two remainders below are
        // taken by at least 1.
        Image img = random_image(rng, std::min(m.width, 240), std::min(m.height, 50), std::min(colours, 256));
        int x = static_cast<int>(rng() % static_cast<unsigned>(m.width - img.width + 1));
        int y = static_cast<int>(rng() % static_cast<unsigned>(m.height - img.height + 1));
        Encoded e = encode_picture({img, x, y, nibble ? Layout::nibble : Layout::byte_row, c.mode, std::nullopt});
        if (e.ok()) c.record = e.bytes;
    }
    if (!c.record.empty() && rng() % 4 == 0) {
        // A parcel that holds fewer bytes than its rows need: the row it
        // breaks off in is drawn as far as it came.
        PictureHeader h = parse_header(std::span<const uint8_t, header_size>(c.record.data(), header_size));
        auto& parcel = h.parcels[rng() % static_cast<unsigned>(h.last_parcel + 1)];
        // Takes off between 1 byte and half of them: 100 becomes 50 to 99. Only the count in the
        // header changes; the row data stays in the file.
        if (parcel.bytes > 2) parcel.bytes = static_cast<uint16_t>(parcel.bytes - 1 - rng() % (parcel.bytes / 2));
        auto head = store_header(h);
        std::copy(head.begin(), head.end(), c.record.begin());
    }
    // Cuts the file itself, leaving at least about half: 1000 bytes become 500 to 999. A small
    // record can lose part of its head this way.
    if (!c.record.empty() && rng() % 5 == 0) c.record.resize(c.record.size() - 1 - rng() % (c.record.size() / 2));
    // Apart from 800, x runs from -30 to 669 and y from -20 to 499, so pictures also hang over the
    // edges of the screen.
    c.x = rng() % 3 == 0 ? 800 : static_cast<int16_t>(static_cast<int>(rng() % 700) - 30);
    c.y = static_cast<int16_t>(static_cast<int>(rng() % 520) - 20);
    c.page = rng() % 3 == 0 ? static_cast<int>(rng() % 8) : 0;
    return c;
}

// The plain decoder: the placed picture's rows byte by byte (pixel by pixel
// in the nibble layout) through the adapter's ports and memory, one parcel
// after another until one is not whole in the file.
class PlainDecoder {
  public:
    // Keeps references to the file and the mode entry, so both must outlive the decoder; the
    // placed header is copied.
    PlainDecoder(const std::vector<uint8_t>& file, const PictureHeader& placed, const ModeEntry& m, uint16_t page)
        : file_(file), h_(placed), m_(m) {
        // A real-mode segment counts in units of 16 bytes: segment 0xA000 is address 0xA0000.
        base_ = uint32_t{page} * 16;
        begin_ = uint32_t{m.segment} * 16;
        // The window is 32K in the interleaved modes and 64K in the others; accesses outside it
        // are left out.
        end_ = begin_ + (m.display_class == DisplayClass::interleaved ? 0x8000u : 0x10000u);
    }

    void draw() {
        if (m_.display_class == DisplayClass::monochrome) return;
        const bool planar = m_.display_class == DisplayClass::planar;
        if (planar && h_.nibble()) {
            set(0x3CE, 5, 0x02);
            set(0x3C4, 2, 0x0F);
            // Leaves the bit mask register selected, so nibble_row can set a mask with a single
            // write to 3CFh.
            vga::out_port(0x3CE, 8);
        } else if (planar) {
            set(0x3CE, 5, 0x00);
            set(0x3CE, 8, 0xFF);
        }
        size_t at = header_size + (h_.has_palette() ? palette_block_size : 0);
        // Both counters live outside the parcel loop, because a parcel may end between two planes
        // of the same line. The planes are stored from 3 down to 0.
        int j = 0, plane = 3;
        for (int k = 0; k <= h_.last_parcel; ++k) {
            const size_t size = h_.parcels[k].bytes;
            if (at + size > file_.size()) break;
            p_ = file_.data() + at;
            end_of_parcel_ = p_ + size;
            at += size;
            bool whole = true;
            for (int r = 0; r < h_.parcels[k].rows && whole; ++r) {
                const int line = h_.y1 + j;
                if (planar && h_.nibble()) {
                    // The first pixel's bit comes from the low three bits of x1: 10 gives 0x80 >>
                    // 2 = 0x20. The cast makes it work left of the screen too: -3 gives 5, so
                    // 0x04.
                    whole = nibble_row(uint16_t(h_.start_offset + j * m_.bytes_per_row),
                                       uint8_t(0x80 >> (uint16_t(h_.x1) & 7)), int16_t(h_.x2 - h_.x1) + 1);
                    ++j;
                } else if (planar) {
                    set(0x3CE, 4, uint8_t(plane));
                    set(0x3C4, 2, uint8_t(1 << plane));
                    // The same plane is selected for reading and for writing just before, as the
                    // edge bytes are read back and merged.
                    whole = byte_row(uint16_t(h_.start_offset + j * m_.bytes_per_row), true);
                    if (--plane < 0) {
                        plane = 3;
                        ++j;
                    }
                } else if (m_.display_class == DisplayClass::interleaved) {
                    whole = byte_row(uint16_t(h_.start_offset + ((line & 1) ? 0x2000 : 0) +
                                              (int16_t(line) / 2 - h_.y1 / 2) * m_.bytes_per_row),
                                     true);
                    ++j;
                } else {
                    whole = byte_row(uint16_t(h_.start_offset + j * m_.bytes_per_row), false);
                    ++j;
                }
            }
            // After a row that broke off, the later parcels are not drawn either.
            if (!whole) break;
        }
        if (planar && h_.nibble()) {
            set(0x3CE, 5, 0x00);
            set(0x3CE, 8, 0xFF);
        }
        // All planes are enabled again at the end; the registers are part of what the test
        // compares.
        if (planar) set(0x3C4, 2, 0x0F);
    }

  private:
    static void set(uint16_t port, uint8_t index, uint8_t value) {
        vga::out_port(port, index);
        vga::out_port(uint16_t(port + 1), value);
    }
    // Measured to the end of the parcel, not of the file, so a row cannot read on into the next
    // parcel.
    bool has(size_t n) const { return size_t(end_of_parcel_ - p_) >= n; }
    bool inside(uint32_t a) const { return a >= begin_ && a < end_; }

    // Draws one row record and moves p_ past it; false when the parcel ends first. A literal row
    // carries its own width in the low 15 bits of its word, which then replaces the header's and
    // moves the right edge with it.
    bool byte_row(uint16_t first, bool masked) {
        if (!has(2)) return false;
        const uint16_t word = get_word(p_);
        p_ += 2;
        int width = h_.row_width, k = 0;
        auto put = [&](uint8_t value) {
            const uint32_t a = base_ + uint16_t(first + k);
            uint8_t mask = 0xFF;
            // A row one byte wide gets both masks: 0x3F and 0xF0 leave 0x30.
            if (masked && k == 0) mask &= h_.left_mask;
            if (masked && k == width - 1) mask &= h_.right_mask;
            const bool edge = masked && (k == 0 || k == width - 1);
            // Counted before the window check, so a byte outside the window still takes its place
            // in the row.
            ++k;
            if (!inside(a)) return;
            // Edge bytes keep the neighbouring pixels: over 0xAA with mask 0x3F, a value of 0xFF
            // gives 0xBF. Only these bytes are read first, which also decides what the latches
            // hold afterwards.
            vga::write(a, edge ? uint8_t((vga::read(a) & ~mask) | (value & mask)) : value);
        };
        if (word & row_literal) {
            width = word & 0x7FFF;
            // A literal row that is cut short draws nothing, while a run row keeps the runs drawn
            // before the break.
            if (!has(size_t(width))) return false;
            for (int i = 0; i < width; ++i) put(p_[i]);
            p_ += width;
            return true;
        }
        for (int covered = 0; covered < width;) {
            if (!has(2)) return false;
            // A count of 0 means 256, and the last run is cut at the row's end: with 8 of 10 bytes
            // covered, a run of 5 draws 2.
            const int take = std::min(p_[0] ? p_[0] : 256, width - covered);
            for (int i = 0; i < take; ++i) put(p_[1]);
            covered += take;
            p_ += 2;
        }
        return true;
    }

    bool nibble_row(uint16_t offset, uint8_t mask, int left) {
        if (!has(2)) return false;
        const uint16_t word = get_word(p_);
        p_ += 2;
        auto put = [&](uint8_t colour) {
            const uint32_t a = base_ + offset;
            if (inside(a)) {
                vga::out_port(0x3CF, mask);
                (void)vga::read(a);
                vga::write(a, colour);
            }
            // The position moves on even when the pixel lay outside the window, so the rest of the
            // row stays in place.
            --left;
            mask = uint8_t(mask >> 1);
            if (mask == 0) {
                mask = 0x80;
                ++offset;
            }
        };
        if (word & row_literal) {
            const size_t n = size_t(left + 1) / 2;
            if (!has(n)) return false;
            for (size_t i = 0; i < n; ++i) {
                put(p_[i] >> 4);
                // With an odd number of pixels the low half of the last byte is not drawn.
                if (left > 0) put(p_[i] & 15);
            }
            p_ += n;
            return true;
        }
        while (left > 0) {
            if (!has(2)) return false;
            // The count is in bytes, so a run of 3 covers six pixels.
            const int count = p_[0] ? p_[0] : 256;
            for (int i = 0; i < count && left > 0; ++i) {
                put(p_[1] >> 4);
                if (left > 0) put(p_[1] & 15);
            }
            p_ += 2;
        }
        return true;
    }

    const std::vector<uint8_t>& file_;
    PictureHeader h_;
    const ModeEntry& m_;
    uint32_t base_ = 0, begin_ = 0, end_ = 0;
    const uint8_t* p_ = nullptr;
    const uint8_t* end_of_parcel_ = nullptr;
};

struct Outcome {
    // Stays 0 for the plain decoder, which returns nothing to compare.
    int16_t result;
    testing_support::AdapterState adapter;
};

enum class Path { fast, one_by_one, plain_decoder };

// Every path starts from the same mode and the same noise, since the generator is seeded anew from
// the case's seed. The noise shows up any pixel wrongly kept or overwritten.
Outcome show(const Case& c, uint32_t seed, Path path) {
    vga::set_mode(c.mode);
    std::mt19937 rng(seed ^ 0x5bd1e995u);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 0x10000; i += 4) vga::plane(p)[i] = static_cast<uint8_t>(rng());
    for (int i = 0; i < 0x20000; i += 4) vga::memory(0xA0000)[i] = static_cast<uint8_t>(rng());
    EXPECT_EQ(qpl_set_mode(static_cast<int16_t>(c.mode)), -1);
    qpl_select_page(static_cast<int16_t>(c.page));
    Outcome o{0, {}};
    if (path == Path::plain_decoder) {
        // Placed as the component placed it in the run before.
        PlainDecoder(c.record, placed_header(), *library_state().mode, library_state().page_segment).draw();
    } else {
        vga::set_fast_paths(path == Path::fast);
        o.result = qpl_show_file(c.x, c.y, 0, 0, "P.QPX\0");
        // The switch outlasts this call, so it is turned back on for the next one.
        vga::set_fast_paths(true);
    }
    o.adapter = testing_support::capture_adapter();
    return o;
}

TEST_F(ShowPaths, EveryShowLandsAsTheAccessesOneByOnePutIt) {
    ASSERT_EQ(qpl_alloc_buffer(0), -1);
    int shown = 0;
    for (uint32_t seed = 1; seed <= 160; ++seed) {
        Case c = random_case(seed);
        if (c.record.empty()) continue;
        write_bytes("P.QPX", c.record);
        Outcome fast = show(c, seed, Path::fast);
        Outcome one_by_one = show(c, seed, Path::one_by_one);
        shown += fast.result == -1;
        ASSERT_EQ(fast.result, one_by_one.result) << "seed " << seed;
        // Memory is compared before the whole state, so a failure in the last check points to
        // registers or latches.
        ASSERT_EQ(fast.adapter.planes, one_by_one.adapter.planes) << "seed " << seed << " mode " << c.mode;
        ASSERT_EQ(fast.adapter.bytes, one_by_one.adapter.bytes) << "seed " << seed << " mode " << c.mode;
        ASSERT_TRUE(fast.adapter == one_by_one.adapter) << "seed " << seed << ": registers or latches";
        // Compared with the plain decoder where the component got as far as
        // drawing: the whole record head was there.
        if (c.record.size() < header_size + palette_block_size) continue;
        // Must come after the runs through the component, whose placed header, mode and page it
        // draws with.
        Outcome plain = show(c, seed, Path::plain_decoder);
        ASSERT_EQ(fast.adapter.planes, plain.adapter.planes) << "seed " << seed << " mode " << c.mode << " (plain)";
        ASSERT_EQ(fast.adapter.bytes, plain.adapter.bytes) << "seed " << seed << " mode " << c.mode << " (plain)";
        ASSERT_TRUE(fast.adapter == plain.adapter) << "seed " << seed << ": registers or latches (plain)";
    }
    // Guards against a run in which the paths agree only because the shows fail alike.
    EXPECT_GT(shown, 80);  // most cases are whole pictures that show
}

}  // namespace
}  // namespace fixtures
