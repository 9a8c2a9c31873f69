// Encoding then showing gives the image back pixel for pixel, in every
// display class and both planar layouts, at stored and requested positions.
#include "pictures/tests/picture_fixtures.h"

namespace fixtures {
namespace {

// One case of the round trip. An `at_x` of 800 lies beyond the last column of every mode used
// here, so those cases expect the stored position whatever `at_y` says.
struct Trip {
    // Also the name of the generated test, so it must be unique and made of letters, digits and
    // underscores only.
    const char* what;
    int mode;
    Layout layout;
    int width, height, x, y;  // the image and its stored position
    int16_t at_x, at_y;       // requested; at_x above the last column keeps it
    int want_x, want_y;       // where its top left pixel lands
};

class RoundTrip : public PictureTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(RoundTrip, GivesTheImageBack) {
    const Trip& c = GetParam();
    ready(c.mode);
    const ModeEntry& m = *find_mode_entry(c.mode);
    Image img = pattern(c.width, c.height, m.colours);
    // The highest colour and not 0, so that image pixels of colour 0 that were never drawn show up
    // as differences.
    int background = m.colours - 1;
    fill_screen(background);
    open_library({{"PIC", record(img, c.x, c.y, c.layout, c.mode)}});
    // A show that succeeds returns -1. On any other result the test stops here, before it compares
    // a screen that was not drawn.
    ASSERT_EQ(qpl_show(c.at_x, c.at_y, 0, 0, "PIC\0"), -1);
    EXPECT_EQ(screen_differs(img, c.want_x, c.want_y, background), "");
    // And the same through a picture file.
    fill_screen(background);
    // The same record that went into the library is a complete picture file by itself. The refill
    // above wipes the first drawing, so this second show cannot pass on it.
    write_bytes("PIC.QPX", record(img, c.x, c.y, c.layout, c.mode));
    ASSERT_EQ(qpl_show_file(c.at_x, c.at_y, 0, 0, "PIC.QPX\0"), -1);
    EXPECT_EQ(screen_differs(img, c.want_x, c.want_y, background), "");
}

// Byte rows keep the stored place within a byte. At 8 pixels a byte, 13 is 8 + 5, so 300 moves to
// 37 * 8 + 5 = 301; at 4 pixels a byte in mode 1, 6 is 4 + 2, so 41 moves to 10 * 4 + 2 = 42.
// Nibbles land exactly, as at 301. Requests that would overrun the screen are pulled back: in mode
// 8, 603,190 becomes 640 - 50 = 590 and 200 - 30 = 170.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(Trip{"planar_bytes_stored", 12, Layout::byte_row, 77, 23, 13, 41, 800, 0, 13, 41},
                      Trip{"planar_bytes_at", 12, Layout::byte_row, 77, 23, 13, 41, 300, 200, 301, 200},
                      Trip{"planar_bytes_full_screen", 12, Layout::byte_row, 640, 480, 0, 0, 0, 0, 0, 0},
                      Trip{"planar_bytes_two_bytes", 12, Layout::byte_row, 9, 5, 7, 3, 800, 0, 7, 3},
                      Trip{"planar_nibble_stored", 12, Layout::nibble, 77, 23, 13, 41, 800, 0, 13, 41},
                      Trip{"planar_nibble_at", 12, Layout::nibble, 77, 23, 13, 41, 301, 457, 301, 457},
                      Trip{"planar_nibble_one_pixel", 12, Layout::nibble, 1, 1, 639, 479, 800, 0, 639, 479},
                      Trip{"planar_nibble_full_screen", 12, Layout::nibble, 640, 480, 0, 0, 0, 0, 0, 0},
                      Trip{"mode7_bytes", 7, Layout::byte_row, 50, 30, 5, 5, 100, 100, 101, 100},
                      Trip{"mode8_nibble", 8, Layout::nibble, 50, 30, 5, 5, 603, 190, 590, 170},
                      Trip{"mode9_bytes", 9, Layout::byte_row, 200, 100, 3, 3, 800, 0, 3, 3},
                      Trip{"mode1_even", 1, Layout::byte_row, 33, 17, 6, 10, 800, 0, 6, 10},
                      Trip{"mode1_odd_at", 1, Layout::byte_row, 33, 17, 6, 10, 41, 51, 42, 51},
                      Trip{"mode2_odd", 2, Layout::byte_row, 70, 9, 3, 7, 800, 0, 3, 7},
                      Trip{"mode13_stored", 13, Layout::byte_row, 31, 11, 289, 189, 800, 0, 289, 189},
                      Trip{"mode13_at", 13, Layout::byte_row, 31, 11, 0, 0, 300, 195, 289, 189}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PictureTest, LargePictureSpreadsOverParcelsOfOneReadEach) {
    ready();
    Image img = pattern(640, 480);
    auto rec = record(img, 0, 0, Layout::nibble);
    PictureHeader h = parse_header(std::span<const uint8_t, header_size>(rec.data(), header_size));
    // The field is the index of the last parcel, so 4 means at least five parcels, and the loop
    // below has to include it.
    ASSERT_GE(h.last_parcel, 4);
    long rows = 0;
    for (int k = 0; k <= h.last_parcel; ++k) {
        EXPECT_LE(h.parcels[size_t(k)].bytes, parcel_buffer_size);
        rows += h.parcels[size_t(k)].rows;
    }
    // The parcels together must cover each row once: a lost or repeated row would change the sum.
    EXPECT_EQ(rows, 480);
    open_library({{"BIG", rec}});
    // Taken after the library is opened, so that only the cost of the show is measured.
    double before = timer::now();
    ASSERT_EQ(qpl_show(800, 0, 0, 0, "BIG\0"), -1);
    // The drawing cost is charged for the bytes of the parcels.
    EXPECT_NEAR(timer::now() - before, double(rec.size() - header_size) * timer::seconds_per_byte, 1e-9);
    EXPECT_EQ(screen_differs(img, 0, 0, 0), "");
}

TEST(Encoder, RefusesWhatTheReaderCannotDraw) {
    struct Case {
        const char* what;
        // The first picture would end at column 635 + 10 - 1 = 644, past 639. The second covers
        // columns 1 to 3, all within one byte.
        PictureSource source;
        const char* error_part;
    } cases[] = {
        {"off screen", {pattern(10, 10), 635, 0, Layout::byte_row, 12, std::nullopt}, "does not fit"},
        {"one byte", {pattern(3, 10), 1, 0, Layout::byte_row, 12, std::nullopt}, "use :nibble"},
        {"colour", {pattern(10, 10, 16), 0, 0, Layout::byte_row, 1, std::nullopt}, "beyond the 4 colours"},
        {"nibble elsewhere", {pattern(10, 10, 2), 0, 0, Layout::nibble, 2, std::nullopt}, "planar"},
        {"mode 3", {pattern(10, 10, 2), 0, 0, Layout::byte_row, 3, std::nullopt}, "never drawn"},
        {"mode 4", {pattern(10, 10, 2), 0, 0, Layout::byte_row, 4, std::nullopt}, "not a mode"},
    };
    for (const Case& c : cases) {
        // A refusal is reported in the result's `error` text, which each case searches for its own
        // reason.
        Encoded e = encode_picture(c.source);
        EXPECT_NE(e.error.find(c.error_part), std::string::npos) << c.what << ": " << e.error;
    }
    std::vector<LibraryEntry> many(51, {"X", {}});
    EXPECT_FALSE(build_library(many).ok());
}

TEST(Encoder, ChoosesRunRowsWhereTheyAreShorter) {
    // The colour changes at 320 = 40 * 8, on a byte edge, and 3 and 12 have opposite bits in all
    // four planes. Each plane row is therefore 40 equal bytes followed by 40 of the other value,
    // which is two runs: 2 + 2 * 2 = 6 bytes instead of more than 80 written out.
    Image flat = make_image(640, 1, [](int x, int) { return x < 320 ? 3 : 12; });
    auto bytes = record(flat, 0, 0);
    // Four run rows: a row word and at most two pairs each.
    EXPECT_LE(bytes.size(), static_cast<size_t>(header_size + 4 * (2 + 2 * 2)));
    // The row word comes straight after the header, and a clear `row_literal` bit marks a run row.
    // Only the first of the four rows is looked at; the size limit above covers the rest.
    EXPECT_EQ(get_word(bytes.data() + header_size) & row_literal, 0);
}

}  // namespace
}  // namespace fixtures
