// The component's operations: states, name lookup, placement, decoding,
// registers, palette and blanking, pages, and records that break the rules.
#include "pictures/tests/picture_fixtures.h"

namespace fixtures {
namespace {

using Info = std::array<int16_t, 7>;

class Qpl : public PictureTest {};

// --- set-up operations -------------------------------------------------------

TEST_F(Qpl, ShowNeedsModeBufferAndLibrary) {
    // Takes away mode, buffer and library in turn. The screen is filled with 9 first, so that a
    // refused call which still drew something would show. The mode is set on the screen alone, not
    // through ready(), because the component must not know it yet.
    Image img = pattern(16, 4);
    write_bytes("PICS.QPL", library({{"A", record(img, 0, 0)}}));
    vga::set_mode(12);
    fill_screen(9);
    // No mode declared yet.
    ASSERT_EQ(qpl_alloc_buffer(0), -1);
    ASSERT_EQ(qpl_open("PICS.QPL\0"), -1);
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "A\0"), 0);
    // A mode outside the table leaves the library without one.
    EXPECT_EQ(qpl_set_mode(4), 0);
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "A\0"), 0);
    EXPECT_EQ(qpl_set_mode(12), -1);
    // No buffer after an owned one was given back.
    EXPECT_EQ(qpl_free_buffer(), -1);
    EXPECT_FALSE(library_state().buffer_present);
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "A\0"), 0);
    // An empty image has no inside, so this compares the whole screen with colour 9.
    EXPECT_EQ(screen_differs({}, 0, 0, 9), "");
    // No library open.
    ASSERT_EQ(qpl_alloc_buffer(0), -1);
    EXPECT_EQ(qpl_close(), -1);
    // Closing with nothing open also reports success.
    EXPECT_EQ(qpl_close(), -1);
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "A\0"), 0);
    EXPECT_EQ(screen_differs({}, 0, 0, 9), "");
    // Only the library has to be opened again: the mode and the buffer outlast qpl_close.
    ASSERT_EQ(qpl_open("PICS.QPL\0"), -1);
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "A\0"), -1);
    EXPECT_EQ(screen_differs(img, 0, 0, 9), "");
}

TEST_F(Qpl, CallersOwnBufferIsUsedAndNeverGivenBack) {
    Image img = pattern(24, 3);
    vga::set_mode(12);
    ASSERT_EQ(qpl_set_mode(12), -1);
    open_library({{"A", record(img, 8, 2)}});
    // A nonzero argument is the segment of a buffer the caller owns. The component allocates
    // nothing, and giving the buffer back succeeds without forgetting it, so the show below still
    // works.
    EXPECT_EQ(qpl_alloc_buffer(0x5000), -1);
    EXPECT_EQ(library_state().allocations, 0);
    EXPECT_EQ(qpl_free_buffer(), -1);
    EXPECT_TRUE(library_state().buffer_present);
    EXPECT_EQ(library_state().buffer_segment, 0x5000);
    // 800 lies beyond the last column and asks for the stored position, here 8,2.
    EXPECT_EQ(qpl_show(800, 0, 0, 0, "A\0"), -1);
    EXPECT_EQ(screen_differs(img, 8, 2, 0), "");
}

TEST_F(Qpl, AllocationTheSystemRefuses) {
    // This switch makes the refusal testable without using up memory.
    library_state().refuse_allocation = true;
    EXPECT_EQ(qpl_alloc_buffer(0), 0);
    EXPECT_FALSE(library_state().buffer_present);
}

TEST_F(Qpl, OpenChecksTheExtensionAndTheDirectory) {
    ready();
    Image one = pattern(16, 2), two = pattern(24, 2);
    write_bytes("FIRST.QPL", library({{"ONE", record(one, 0, 0)}}));
    write_bytes("SECOND.qpx", library({{"TWO", record(two, 0, 0)}}));
    write_bytes("NOTES.TXT", library({{"TWO", record(two, 0, 0)}}));
    // One byte less than the 606 of a directory.
    write_bytes("SHORT.QPL", std::vector<uint8_t>(605, 0));
    Info info{};
    // The order matters from here on: each step relies on the library the previous one left open
    // or closed.
    ASSERT_EQ(qpl_open("FIRST.QPL\0"), -1);
    // Refused names leave the open library open and usable.
    EXPECT_EQ(qpl_open("NOTES.TXT\0"), 0);
    EXPECT_EQ(qpl_info(info, "ONE\0"), -1);
    // Small letters in the extension are accepted.
    EXPECT_EQ(qpl_open("second.qpx\0"), -1);
    // ONE is gone because a successful open replaces the library that was open before.
    EXPECT_EQ(qpl_info(info, "ONE\0"), 0);
    EXPECT_EQ(qpl_info(info, "TWO\0"), -1);
    // A missing file is not created, and no library stays open.
    EXPECT_EQ(qpl_open("MISSING.QPL\0"), 0);
    EXPECT_FALSE(fs::exists("MISSING.QPL"));
    EXPECT_FALSE(library_state().library_open);
    // This file exists and has a good extension, so the failure comes after it was opened; the
    // file number must be free again afterwards.
    EXPECT_EQ(qpl_open("SHORT.QPL\0"), 0);
    EXPECT_FALSE(library_state().library_open);
    EXPECT_FALSE(files::is_open(library_file_number));
}

// --- name lookup ----------------------------------------------------------------

TEST_F(Qpl, NameLookup) {
    ready();
    // Each picture is told apart by its stored x.
    auto at = [](int x) { return record(pattern(16, 1), x, 0); };
    // QVLFRONT fills all 8 characters, so the request qvlfront0 is cut down to it. page2 is stored
    // in small letters while requests are raised to capitals, so no request for it matches. Of the
    // two TWIN entries the first wins, giving 32. PAGE finds nothing, because the padding blanks
    // take part in the comparison.
    open_library({{"QVLFRONT", at(8)}, {"PAGE1", at(16)}, {"page2", at(24)}, {"TWIN", at(32)}, {"TWIN", at(40)}});
    struct Case {
        // May contain zero bytes, hence the explicit lengths in the cases; text after the first
        // zero is ignored.
        std::string request;
        int x1;  // 0: not found
    } cases[] = {
        {std::string("qvlfront0\0", 10), 8},  {std::string("page1\0", 6), 16}, {"page1", 16},
        {std::string("PAGE1\0junk", 10), 16}, {std::string("page2\0", 6), 0},  {std::string("PAGE2\0", 6), 0},
        {std::string("twin\0", 5), 32},       {std::string("\0", 1), 0},       {std::string("PAGE\0", 5), 0},
    };
    for (const Case& c : cases) {
        Info info{};
        int16_t got = qpl_info(info, c.request);
        EXPECT_EQ(got, c.x1 ? -1 : 0) << c.request;
        if (c.x1) {
            // Word 2 of the result is the stored x1. No picture here is stored at 0, which leaves
            // 0 free to mean not found.
            EXPECT_EQ(info[2], c.x1) << c.request;
        }
    }
}

TEST_F(Qpl, EntryCountZeroAndAboveFifty) {
    ready();
    std::vector<LibraryEntry> entries;
    // Names run from P0 to P49, which fills the directory.
    for (int i = 0; i < 50; ++i) entries.push_back({"P" + std::to_string(i), record(pattern(16, 1), 0, 0)});
    auto bytes = library(entries);
    Info info{};
    // Byte 0 of the directory is the entry count. The fifty entries stay in place, so the count
    // alone hides them.
    bytes[0] = 0;
    write_bytes("ZERO.QPL", bytes);
    ASSERT_EQ(qpl_open("ZERO.QPL\0"), -1);
    EXPECT_EQ(qpl_info(info, "P0\0"), 0);
    // A count beyond the 50 entries reads the 50 that are there.
    bytes[0] = 255;
    write_bytes("MANY.QPL", bytes);
    ASSERT_EQ(qpl_open("MANY.QPL\0"), -1);
    EXPECT_EQ(qpl_info(info, "P49\0"), -1);
    EXPECT_EQ(qpl_info(info, "P50\0"), 0);
}

TEST_F(Qpl, InfoWordsAndFileInfo) {
    Image img = pattern(37, 9);
    // 37 by 9 pixels at 21,30 end at x 21 + 37 - 1 = 57 and y 30 + 9 - 1 = 38, the corner expected
    // below.
    auto rec = record(img, 21, 30, Layout::nibble);
    write_bytes("PIC.QPX", rec);
    write_bytes("PICS.QPL", library({{"N", rec}}));
    Info from_file{}, from_library{};
    // The file is found although its name on disk is in capitals. Its file number is released
    // before the call returns.
    ASSERT_EQ(qpl_file_info(from_file, "pic.qpx\0"), -1);
    EXPECT_FALSE(files::is_open(picture_file_number));
    ASSERT_EQ(qpl_open("PICS.QPL\0"), -1);
    ASSERT_EQ(qpl_info(from_library, "n\0"), -1);
    // The parcel length depends on how well the rows packed, so it is read from the record instead
    // of being written here as a number.
    PictureHeader h = parse_header(std::span<const uint8_t, header_size>(rec.data(), header_size));
    Info want{12, 1, 21, 30, 57, 38, static_cast<int16_t>(h.parcels[0].bytes)};
    EXPECT_EQ(from_file, want);
    EXPECT_EQ(from_library, want);
    EXPECT_EQ(qpl_file_info(from_file, "PIC.TXT\0"), 0);
    EXPECT_EQ(qpl_file_info(from_file, "NONE.QPX\0"), 0);
    EXPECT_FALSE(fs::exists("NONE.QPX"));
}

// --- placement ------------------------------------------------------------------

struct Placement {
    const char* what;
    Layout layout;
    int x1, y1, width, height;  // stored
    int x, y;                   // requested
    int want_x1, want_y1;       // where the picture lands
    // Byte offset of the top left corner in mode 12: y * 80 + x / 8.
    int want_offset;
};

class Placing : public PictureTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(Placing, PutsThePictureWhereItBelongs) {
    const Placement& c = GetParam();
    // Runs in mode 12, which the offsets and the limits of 640 and 480 in the cases assume.
    ready();
    Image img = pattern(c.width, c.height);
    fill_screen(6);
    open_library({{"PIC", record(img, c.x1, c.y1, c.layout)}});
    ASSERT_EQ(qpl_show(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), 0, 0, "PIC\0"), -1);
    // The header the component worked with, after placement, as opposed to the one stored in the
    // file.
    EXPECT_EQ(placed_header().x1, c.want_x1);
    EXPECT_EQ(placed_header().y1, c.want_y1);
    EXPECT_EQ(placed_header().start_offset, c.want_offset);
    // Byte-row pictures keep their offset within the byte.
    int left = c.layout == Layout::byte_row ? c.want_x1 / 8 * 8 + c.x1 % 8 : c.want_x1;
    // With 5 stored and 203 requested, left is 200 + 5 = 205, although the placed header says 203.
    EXPECT_EQ(screen_differs(img, left, c.want_y1, 6), "");
}

// An x of -1, or of 640 and more, selects the stored position and the requested y is ignored too:
// 800,300 gives 100,50. A picture that would pass the right or bottom edge is moved back: 104
// pixels at 639 land at 640 - 104 = 536, and 100 rows at 400 land at 480 - 100 = 380.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placing,
    ::testing::Values(Placement{"stored", Layout::byte_row, 100, 50, 60, 20, 800, 300, 100, 50, 50 * 80 + 12},
                      Placement{"minus one is stored", Layout::byte_row, 100, 50, 60, 20, -1, 0, 100, 50, 50 * 80 + 12},
                      Placement{"640 is stored", Layout::nibble, 3, 7, 10, 10, 640, 0, 3, 7, 7 * 80},
                      Placement{"13 bytes at 639", Layout::byte_row, 0, 0, 104, 5, 639, 0, 536, 0, 67},
                      Placement{"byte row keeps offset in byte", Layout::byte_row, 5, 0, 40, 3, 203, 10, 203, 10, 825},
                      Placement{"nibble at 600", Layout::nibble, 10, 0, 100, 4, 600, 0, 540, 0, 67},
                      Placement{"nibble any column", Layout::nibble, 0, 0, 33, 2, 203, 9, 203, 9, 9 * 80 + 25},
                      Placement{"100 rows at 400", Layout::byte_row, 0, 0, 32, 100, 0, 400, 0, 380, 380 * 80},
                      Placement{"full screen", Layout::byte_row, 0, 0, 640, 480, 0, 0, 0, 0, 0},
                      Placement{"row 100", Layout::byte_row, 16, 20, 32, 4, 0, 100, 0, 100, 8000},
                      Placement{"nibble at 3", Layout::nibble, 0, 0, 9, 2, 3, 0, 3, 0, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "nibble at 3"
        // becomes nibble_at_3. Names must still differ after the replacement.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// --- decoding by hand-made records ------------------------------------------------

TEST_F(Qpl, LiteralFirstByteUnderLeftMaskChangesOnlyItsPixels) {
    ready();
    fill_screen(0);
    PictureHeader h = header_at(4, 0, 23, 0);  // 3 bytes, pixels 4..23
    // Clears the four high bits, which are pixels 0 to 3 of the first byte.
    h.left_mask = 0x0F;
    h.right_mask = 0xFF;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> ones{0xFF, 0x00, 0x00}, none{0x00, 0x00, 0x00};
    // Planes come in the order 3, 2, 1, 0, so this record sets colour bit 8.
    rows.push_back(literal_row(ones));  // plane 3
    for (int p = 0; p < 3; ++p) rows.push_back(literal_row(none));
    // Colour 5 has bits in planes 2 and 0, so the all-zero records of those planes would also show
    // if they ignored the mask.
    for (int x = 0; x < 4; ++x) vga::put_pixel(x, 0, 5);
    open_library({{"L", hand_record(h, rows)}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "L\0"), -1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(vga::pixel(x, 0), 5) << x;
    for (int x = 4; x < 8; ++x) EXPECT_EQ(vga::pixel(x, 0), 8) << x;
    for (int x = 8; x < 24; ++x) EXPECT_EQ(vga::pixel(x, 0), 0) << x;
}

TEST_F(Qpl, RunPairsCoverTheRowAndTheNextRecordFollowsTheCutPair) {
    ready();
    PictureHeader h = header_at(0, 0, 639, 1);
    std::vector<std::vector<uint8_t>> rows;
    // A count of 0 stands for 256. The row needs only 80 bytes, so the other 176 are dropped and
    // not carried into the next record.
    std::vector<std::pair<uint8_t, uint8_t>> all{{80, 0xFF}}, big{{0, 0xFF}}, zero{{0, 0x00}};
    // Scan line 0: plane 3 by (80, FFh); plane 2 by a 256-byte pair cut at
    // 80; planes 1 and 0 clear. Scan line 1: plane 0 only.
    rows.push_back(run_row(all));
    rows.push_back(run_row(big));
    rows.push_back(run_row(zero));
    rows.push_back(run_row(zero));
    rows.push_back(run_row(zero));
    rows.push_back(run_row(zero));
    rows.push_back(run_row(zero));
    rows.push_back(run_row(all));
    open_library({{"R", hand_record(h, rows)}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "R\0"), -1);
    for (int x = 0; x < 640; ++x) {
        // Planes 3 and 2 are set: 8 + 4 = 12.
        ASSERT_EQ(vga::pixel(x, 0), 12) << x;
        ASSERT_EQ(vga::pixel(x, 1), 1) << x;
    }
    // Nothing may spill into the line below the picture.
    EXPECT_EQ(vga::pixel(0, 2), 0);
}

TEST_F(Qpl, NibbleRowsEndAtTheirWidth) {
    ready();
    fill_screen(15);
    // Nibble rows take their width from x1 and x2: 6 - 2 + 1 = 5 pixels. There is one record per
    // scan line, not one per plane.
    PictureHeader h = header_at(2, 0, 6, 1);  // 5 pixels wide
    h.flags = flag_nibble;
    // Six nibbles for five pixels, high nibble first: the final 6 is dropped, yet the next record
    // starts after the whole third byte.
    std::vector<uint8_t> literal{0x12, 0x34, 0x56};
    std::vector<std::pair<uint8_t, uint8_t>> run{{0, 0x9A}};  // 512 pixels, cut at 5
    open_library({{"N", hand_record(h, {literal_row(literal), run_row(run)})}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "N\0"), -1);
    std::vector<int> row0, row1;
    for (int x = 0; x < 9; ++x) {
        row0.push_back(vga::pixel(x, 0));
        row1.push_back(vga::pixel(x, 1));
    }
    EXPECT_EQ(row0, (std::vector<int>{15, 15, 1, 2, 3, 4, 5, 15, 15}));
    EXPECT_EQ(row1, (std::vector<int>{15, 15, 9, 10, 9, 10, 9, 15, 15}));
}

TEST_F(Qpl, ScanLineSplitBetweenParcelsAndPaletteBlockSkipped) {
    ready();
    // 48 pixels from x 16 make rows of 6 bytes; two scan lines of four planes give the eight
    // records.
    Image img = pattern(48, 2);
    PictureSource source{img, 16, 5, Layout::byte_row, 12, PaletteBlock{}};
    source.palette->fill(0x3F);
    Encoded e = encode_picture(source);
    ASSERT_TRUE(e.ok());
    // Re-split the eight row records as 3 + 5 across two parcels.
    PictureHeader h = parse_header(std::span<const uint8_t, header_size>(e.bytes.data(), header_size));
    ASSERT_EQ(h.last_parcel, 0);
    ASSERT_TRUE(h.has_palette());
    // The row records start after the header and the palette block, at 80 + 785 = 865.
    const uint8_t* body = e.bytes.data() + header_size + palette_block_size;
    size_t first = 0;
    const uint8_t* p = body;
    for (int r = 0; r < 3; ++r) {
        uint16_t word = get_word(p);
        size_t n = 2;
        // With the high bit set, the low 15 bits give the number of bytes that follow.
        if (word & row_literal) {
            n += word & 0x7FFF;
        } else {
            // A run record carries no length here: its pairs are counted until they cover the row,
            // with 0 counting as 256.
            for (int covered = 0; covered < h.row_width; n += 2) covered += p[n] ? p[n] : 256;
        }
        p += n;
        first += n;
    }
    // Only the header changes, the body stays where it is: byte 5 is the last parcel's index, and
    // the words at 6 to 12 are rows and bytes of parcels 0 and 1. The two byte counts must add up
    // to the old one.
    e.bytes[5] = 1;
    put_word(e.bytes.data() + 6, 3);
    put_word(e.bytes.data() + 8, static_cast<uint16_t>(first));
    put_word(e.bytes.data() + 10, 5);
    put_word(e.bytes.data() + 12, static_cast<uint16_t>(h.parcels[0].bytes - first));
    open_library({{"S", e.bytes}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "S\0"), -1);
    EXPECT_EQ(screen_differs(img, 16, 5, 0), "");
    // The palette flag was 0: the colours stayed.
    EXPECT_EQ(vga::attribute(6), 20);
}

TEST_F(Qpl, PaletteBlockAppliedOnlyWhenAskedAndPresent) {
    ready();
    PaletteBlock block{};
    // Registers are reversed, so register 1 holds 14 and can be told from its usual 1. Byte 16,
    // the border, stays 0.
    for (int i = 0; i < 16; ++i) block[size_t(i)] = static_cast<uint8_t>(15 - i);
    for (int i = 0; i < 256; ++i) {
        // Colours follow the 17 register bytes, three bytes each: colour 200 starts at 17 + 600 =
        // 617.
        block[size_t(17 + 3 * i)] = static_cast<uint8_t>(i & 63);
        block[size_t(18 + 3 * i)] = 1;
        block[size_t(19 + 3 * i)] = 2;
    }
    Image img = pattern(16, 2);
    Encoded with = encode_picture({img, 0, 0, Layout::byte_row, 12, block});
    open_library({{"WITH", with.bytes}, {"WITHOUT", record(img, 0, 0)}});
    // Asking for a palette the record does not have is no error; the picture is drawn and the
    // colours stay.
    ASSERT_EQ(qpl_show(800, 0, -1, 0, "WITHOUT\0"), -1);
    EXPECT_EQ(vga::attribute(1), 1);
    ASSERT_EQ(qpl_show(800, 0, 0x100, 0, "WITH\0"), -1);  // only the low byte counts
    EXPECT_EQ(vga::attribute(1), 1);
    ASSERT_EQ(qpl_show(800, 0, 1, 0, "WITH\0"), -1);
    EXPECT_EQ(vga::attribute(1), 14);
    EXPECT_EQ(vga::dac(200), (std::array<uint8_t, 3>{200 & 63, 1, 2}));
    EXPECT_EQ(screen_differs(img, 0, 0, 0), "");
}

// --- registers, blanking, failures ----------------------------------------------

TEST_F(Qpl, RegistersAfterEveryPlanarPicture) {
    for (Layout layout : {Layout::byte_row, Layout::nibble}) {
        ready();
        Image img = pattern(640, 200);
        auto rec = record(img, 0, 3, layout);
        // Byte 5 is the index of the last parcel. With a single parcel, the cut below could not
        // leave an earlier one already drawn.
        ASSERT_GT(rec[5], 0) << "needs more than one parcel";
        // Takes 30 bytes off the last parcel. CUT must be the last library entry, or the read
        // would be filled up from the record after it.
        std::vector<uint8_t> cut(rec.begin(), rec.end() - 30);
        open_library({{"WHOLE", rec}, {"CUT", cut}});
        ASSERT_EQ(qpl_show(800, 0, 0, 0, "WHOLE\0"), -1);
        EXPECT_EQ(sequencer(2), 0x0F);
        EXPECT_EQ(graphics(5), 0x00);
        EXPECT_EQ(graphics(8), 0xFF);
        // A parcel shorter than its count: the top stays, the rest is untouched.
        fill_screen(0);
        // Leaves the map mask at 3, so that the 0Fh found below must come from the failing call
        // and not from the successful one before it.
        vga::out_port(0x3C4, 2);
        vga::out_port(0x3C5, 0x03);
        EXPECT_EQ(qpl_show(800, 0, 0, 0, "CUT\0"), 0);
        EXPECT_EQ(sequencer(2), 0x0F);
        EXPECT_EQ(graphics(5), 0x00);
        EXPECT_EQ(graphics(8), 0xFF);
        for (int x = 0; x < 640; ++x) ASSERT_EQ(vga::pixel(x, 3), img.at(x, 0)) << x;
        for (int x = 0; x < 640; ++x) ASSERT_EQ(vga::pixel(x, 202), 0) << x;
        for (int x = 0; x < 640; ++x) ASSERT_EQ(vga::pixel(x, 250), 0) << x;
        // The library was closed by the failure; it opens again.
        EXPECT_FALSE(library_state().library_open);
        EXPECT_FALSE(files::is_open(library_file_number));
        EXPECT_EQ(qpl_show(800, 0, 0, 0, "WHOLE\0"), 0);
        ASSERT_EQ(qpl_open("PICS.QPL\0"), -1);
        EXPECT_EQ(qpl_show(800, 0, 0, 0, "WHOLE\0"), -1);
        // The second layout starts again from an undeclared state.
        reset_library();
    }
}

TEST_F(Qpl, BlankingFlag) {
    // A low byte of 0 or FFh leaves the display on, so 1FFh acts like -1. Other values leave it
    // off in modes 12, 13 and 3, while in modes 1 and 2 it stays on.
    struct Case {
        int mode;
        int16_t flag;
        bool on_after;
    } cases[] = {{12, 0, true},  {12, 1, false}, {12, -1, true},  {12, 0x1FF, true},
                 {13, 2, false}, {1, 1, true},   {2, 0x7F, true}, {3, 1, false}};
    for (const Case& c : cases) {
        ready(c.mode);
        // Modes 2 and 3 have two colour numbers; the pattern must not exceed what the mode can
        // hold.
        int colours = c.mode == 2 || c.mode == 3 ? 2 : 4;
        // Mode 3 draws no picture, so a record made for mode 12 serves there.
        open_library({{"P", record(pattern(32, 2, colours), 0, 0, Layout::byte_row, c.mode == 3 ? 12 : c.mode)}});
        ASSERT_EQ(qpl_show(800, 0, 0, c.flag, "P\0"), -1) << c.mode << " " << c.flag;
        EXPECT_EQ(vga::refresh_on(), c.on_after) << c.mode << " " << c.flag;
        reset_library();
    }
}

TEST_F(Qpl, MonochromeModeDrawsNothingAndSucceeds) {
    ready(3);
    // One lit pixel makes the memory differ from a cleared one, so that clearing the screen would
    // be noticed as well.
    vga::put_pixel(1, 1, 1);
    std::vector<uint8_t> before(vga::memory(0xB0000), vga::memory(0xB0000) + 0x8000);
    open_library({{"P", record(pattern(64, 8), 0, 0)}});
    EXPECT_EQ(qpl_show(0, 0, 0, 0, "P\0"), -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), vga::memory(0xB0000)));
}

TEST_F(Qpl, AdapterAndPages) {
    EXPECT_EQ(qpl_detect_adapter(), 5);
    EXPECT_EQ(qpl_select_page(0), 0);  // no mode declared
    // The segment is the mode's first one plus page * page size: page 2 of mode 8 gives A000h + 2
    // * 400h = A800h. Only the low byte of the page counts, so 103h is page 3.
    struct Case {
        int mode;
        int16_t page;
        bool accepted;
        uint16_t segment;
    } cases[] = {{12, 0, true, 0xA000},   {12, 2, false, 0xA000},  {8, 2, true, 0xA800}, {8, 4, false, 0xA000},
                 {7, 7, true, 0xAE00},    {9, 1, true, 0xA800},    {1, 1, true, 0xBC00}, {3, 1, false, 0xB000},
                 {13, -1, false, 0xA000}, {8, 0x103, true, 0xAC00}};
    for (const Case& c : cases) {
        // Declaring the mode also returns to page 0. That is why the refused page 4 of mode 8
        // expects A000h although the case before it had selected A800h.
        ASSERT_EQ(qpl_set_mode(static_cast<int16_t>(c.mode)), -1);
        EXPECT_EQ(qpl_select_page(c.page), c.accepted ? -1 : 0) << c.mode << " " << c.page;
        EXPECT_EQ(library_state().page_segment, c.segment) << c.mode << " " << c.page;
    }
}

TEST_F(Qpl, DrawingOnAnotherPage) {
    ready(9);
    Image img = pattern(32, 3);
    open_library({{"P", record(img, 8, 1, Layout::byte_row, 9)}});
    ASSERT_EQ(qpl_select_page(1), -1);
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "P\0"), -1);
    EXPECT_EQ(screen_differs({}, 0, 0, 0), "");  // page 0 is what is shown
    // Page 1 begins 2048 paragraphs on: 8000h into each plane.
    const uint32_t at = 0x8000 + 1 * 80 + 1;
    uint8_t want = 0;
    // Collects bit 3 of the first eight pixels, the leftmost in bit 7, as plane 3 holds them.
    for (int k = 0; k < 8; ++k) want = static_cast<uint8_t>(want | (((img.at(k, 0) >> 3) & 1) << (7 - k)));
    EXPECT_EQ(vga::plane(3)[at], want);
}

TEST_F(Qpl, InterleavedOddRowStartsInTheOddBank) {
    ready(2);
    // Alternating 0 and 1 packs to 01010101, which is 55h.
    Image img = make_image(16, 1, [](int x, int) { return x % 2; });
    open_library({{"P", record(img, 8, 7, Layout::byte_row, 2)}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "P\0"), -1);
    EXPECT_EQ(vga::memory(0xB8000 + 0x2000 + 3 * 80 + 1)[0], 0x55);
    EXPECT_EQ(vga::memory(0xB8000 + 3 * 80 + 1)[0], 0x00);
}

TEST_F(Qpl, ShowFileLeavesTheLibraryAlone) {
    ready();
    Image a = pattern(24, 2), b = pattern(40, 3, 7);
    open_library({{"A", record(a, 0, 0)}});
    write_bytes("B.QPX", record(b, 100, 100, Layout::nibble));
    // x of -1 selects the stored 100,100. The picture file has a file number of its own, apart
    // from the library's.
    EXPECT_EQ(qpl_show_file(-1, 0, 0, 0, "b.qpx\0"), -1);
    EXPECT_EQ(screen_differs(b, 100, 100, 0), "");
    EXPECT_FALSE(files::is_open(picture_file_number));
    EXPECT_EQ(qpl_show_file(0, 0, 0, 0, "B.QPL\0"), 0);  // no such file
    EXPECT_EQ(qpl_show_file(0, 0, 0, 0, "B.BMP\0"), 0);  // not a picture file name
    // Unlike a library record that ends too early, a failing picture file does not close the
    // library.
    EXPECT_TRUE(library_state().library_open);
    EXPECT_EQ(qpl_show(800, 0, 0, 0, "A\0"), -1);
}

// --- records past the limits --------------------------------------------------------

struct Broken {
    const char* what;
    // Changes bytes of a sound record before it goes into the library.
    std::function<void(std::vector<uint8_t>&)> spoil;  // the record, after an 80-byte header
    int16_t result;                                    // 1: either result, as long as nothing breaks
    bool library_stays_open;
};

class BrokenRecords : public PictureTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenRecords, NeverLeaveTheirBuffers) {
    const Broken& c = GetParam();
    ready();
    fill_screen(0);
    // The sound record: 6 bytes per row, x from 8 to 55, and one parcel, whose rows and bytes are
    // the words at 6 and 8.
    auto rec = record(pattern(48, 6), 8, 4);
    c.spoil(rec);
    // GOOD comes second, to prove that the library is still usable after the failure.
    open_library({{"BAD", rec}, {"GOOD", record(pattern(16, 1), 0, 0)}});
    // The flag -1 has the display on at the end of a successful call; the check below demands the
    // same when the call fails.
    int16_t got = qpl_show(800, 0, 0, -1, "BAD\0");
    // With 1, success and refusal are both accepted, but the state checks that follow still apply.
    if (c.result != 1) {
        EXPECT_EQ(got, c.result);
    }
    EXPECT_EQ(library_state().library_open, c.library_stays_open);
    EXPECT_TRUE(vga::refresh_on());
    EXPECT_EQ(sequencer(2), 0x0F);
    EXPECT_EQ(graphics(8), 0xFF);
    if (c.library_stays_open) {
        EXPECT_EQ(qpl_show(800, 0, 0, 0, "GOOD\0"), -1);
    }
}

// The positions used below: 46 start offset, 54 x2, 60 row width, 80 the first row record's
// leading word.
void set_word(std::vector<uint8_t>& r, size_t at, uint16_t v) { put_word(r.data() + at, v); }

// Valid parcel indexes end at 9 and the buffer at 32768 bytes, so 10 and 40000 are refused. No
// rows at all is a success that draws nothing. A start offset of FFF0h leaves 16 bytes below 64
// KB, so the second row, 80 bytes on, passes that limit, and the call must still succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRecords,
    ::testing::Values(Broken{"last_parcel_10", [](auto& r) { r[5] = 10; }, 0, true},
                      Broken{"last_parcel_255", [](auto& r) { r[5] = 255; }, 0, true},
                      Broken{"bytes_above_buffer", [](auto& r) { set_word(r, 8, 40000); }, 0, true},
                      Broken{"rows_0", [](auto& r) { set_word(r, 6, 0); }, -1, true},
                      Broken{"rows_beyond_bytes", [](auto& r) { set_word(r, 6, 65535); }, 0, true},
                      Broken{"bytes_0_rows_1", [](auto& r) { set_word(r, 8, 0); }, 0, true},
                      Broken{"row_width_0", [](auto& r) { set_word(r, 60, 0); }, 1, true},
                      Broken{"row_width_65535", [](auto& r) { set_word(r, 60, 65535); }, 1, true},
                      Broken{"start_offset_at_the_top", [](auto& r) { set_word(r, 46, 0xFFF0); }, -1, true},
                      Broken{"nibble_x2_below_x1",
                             [](auto& r) {
                                 r[3] |= flag_nibble;
                                 // x2 of 2 lies left of x1, which is 8, so the row width comes out
                                 // negative.
                                 set_word(r, 54, 2);
                             },
                             0, true},
                      Broken{"nibble_full_width_row_words",
                             [](auto& r) {
                                 r[3] |= flag_nibble;
                                 // From 8 to 32000 makes 31993 pixels, far more than the record
                                 // holds.
                                 set_word(r, 54, 32000);
                             },
                             0, true},
                      Broken{"literal_length_1", [](auto& r) { set_word(r, 80, 0x8001); }, 1, true},
                      Broken{"palette_flag_past_the_end", [](auto& r) { r[3] |= flag_palette; }, 0, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Qpl, NarrowRowsBelowTheMinimum) {
    ready();
    fill_screen(0);
    // Row width 1: the byte lies under both masks. Row width 2 literal: the
    // first byte under the left, the second under the right mask.
    PictureHeader one = header_at(2, 0, 5, 0);
    // Both masks apply to the single byte: 3Fh and FCh leave 3Ch, pixels 2 to 5.
    one.left_mask = 0x3F;
    one.right_mask = 0xFC;
    PictureHeader two = header_at(6, 1, 9, 1);
    // 03h keeps pixels 6 and 7 of the first byte, C0h pixels 8 and 9 of the second.
    two.left_mask = 0x03;
    two.right_mask = 0xC0;
    // A literal record of length 0 covers no bytes, so its plane keeps the background.
    std::vector<uint8_t> ff{0xFF}, ffff{0xFF, 0xFF}, none{};
    std::vector<std::pair<uint8_t, uint8_t>> run{{1, 0xFF}};
    open_library(
        {{"ONE", hand_record(one, {run_row(run), literal_row(ff), literal_row(none), literal_row(none)})},
         {"TWO", hand_record(two, {literal_row(ffff), literal_row(none), literal_row(none), literal_row(none)})}});
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "ONE\0"), -1);
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "TWO\0"), -1);
    std::string row0, row1;
    for (int x = 0; x < 16; ++x) {
        // Scales the expected colours to one digit: 12, from planes 3 and 2, gives 3 in row 0, and
        // 8, from plane 3 alone, gives 1 in row 1.
        row0 += static_cast<char>('0' + vga::pixel(x, 0) / 4);
        row1 += static_cast<char>('0' + vga::pixel(x, 1) / 8);
    }
    EXPECT_EQ(row0, "0033330000000000");
    EXPECT_EQ(row1, "0000001111000000");
}

TEST_F(Qpl, PlacementAboveTheTopDrawsTheVisibleRows) {
    ready();
    Image img = pattern(64, 20);
    open_library({{"P", record(img, 0, 0)}});
    // A negative y is a real position, unlike an x of -1. The picture is not pushed down to fit,
    // as it would be pushed up at the bottom edge.
    ASSERT_EQ(qpl_show(16, -5, 0, 0, "P\0"), -1);
    Image visible = img;
    visible.pixels.erase(visible.pixels.begin(), visible.pixels.begin() + 5 * 64);
    visible.height = 15;
    EXPECT_EQ(screen_differs(visible, 16, 0, 0), "");
}

}  // namespace
}  // namespace fixtures
