// The programs' picture routines: opening the library with its fallback and
// notices, showing a picture and its failure texts, the colour ramps.
#include "pictures/picture_routines.h"
#include "pictures/tests/picture_fixtures.h"
#include "platform/snap.h"
#include "platform/trace.h"

namespace fixtures {
namespace {

// The text rows of the screen (without the colour grid), trailing blanks cut.
std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    std::istringstream in(snap::screen_text());
    // Reading stops at the line "--", where the colour grid begins; a text without that line would
    // be read to its end.
    for (std::string line; std::getline(in, line) && line != "--";) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Blank rows stay in the list as empty strings, so rows[n] is screen row n + 1.
        rows.push_back(line);
    }
    return rows;
}

class Routines : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        screen::reset();
        screen::select_graphics_mode();
        qpl_set_mode(12);
        // Opened last, so the log begins after the reset and the mode changes above.
        trace::open((dir_ / "trace.log").c_str());
    }
    void TearDown() override {
        trace::open(nullptr);
        // The program in use is shared state that the tests switch, so it is put back before the
        // next test.
        use_program(menu_pictures);
        PictureTest::TearDown();
    }
    // Closes the trace before reading the file. Later steps would no longer be logged, so a test
    // calls this after everything it wants to find in the log.
    std::string trace_text() {
        trace::open(nullptr);
        return testing_support::read_file(dir_ / "trace.log");
    }
};

// The numbers go where the cursor stood: at row 5, column 10 a blank and then the 8, which makes
// ten blanks in rows[4]. The text goes to the top row wherever the cursor was, and the cursor ends
// at the start of row 2.
TEST_F(Routines, MenuFailureShowsTheNumbersThenTheText) {
    use_program(menu_pictures);
    write_bytes("QVLMENU.QPL", library({{"THERE", record(pattern(16, 2), 0, 0)}}));
    open_picture_library("qvlmenu.qpl");
    screen::set_cursor(5, 10);
    // The length 7 keeps the zero byte inside the string; built from the literal alone, the string
    // would end before it. The message must show the name without it.
    show_picture(std::string("nosuch\0", 7), 8, 10, 0, 0);
    auto rows = screen_rows();
    EXPECT_EQ(rows[0], "     PROBLEM FINDING OPENING SCREEN...nosuch");
    EXPECT_EQ(rows[4], "          8  10  0  0");
    EXPECT_EQ(screen::cursor_row(), 2);
    EXPECT_EQ(screen::cursor_column(), 1);
}

// The cursor is set as in the menu's test, so the empty rows[4] proves that this program prints no
// numbers there.
TEST_F(Routines, CatalogueFailureShowsOnlyTheText) {
    use_program(catalogue_pictures);
    write_bytes("KORVAN.QPL", library({{"PAGE1", record(pattern(16, 2), 0, 0)}}));
    open_picture_library("korvan.qpl");
    screen::set_cursor(5, 10);
    show_picture(std::string("page7\0", 6), 0, 0, 0, 0);
    auto rows = screen_rows();
    EXPECT_EQ(rows[0], "     PROBLEM  OPENING page...page7");
    EXPECT_EQ(rows[4], "");
}

TEST_F(Routines, SuccessDrawsAndPutsTheCursorAtColumnSix) {
    use_program(catalogue_pictures);
    Image img = pattern(64, 16);
    // The record is stored with 0, 100 but shown at 32, 16, and the screen is compared at 32, 16:
    // the place passed to the show must win.
    write_bytes("KORVAN.QPL", library({{"PAGE1", record(img, 0, 100)}}));
    open_picture_library(std::string("korvan.qpl\0", 11));
    show_picture(std::string("page1\0", 6), 32, 16, 0, 0);
    EXPECT_EQ(screen_differs(img, 32, 16, 0), "");
    EXPECT_EQ(screen::cursor_row(), 1);
    EXPECT_EQ(screen::cursor_column(), 6);
    // This release comes with opening a library, not with the show: the fallback test below counts
    // it without showing a picture.
    EXPECT_NE(trace_text().find("memory-release 33000"), std::string::npos);
}

TEST_F(Routines, EveryShowIsTracedWithTheNameAndPlaceAsPassed) {
    write_bytes("QVLMENU.QPL", library({{"THERE", record(pattern(16, 2), 0, 0)}}));
    open_picture_library("qvlmenu.qpl");
    // Ten characters with a zero byte after the fifth: the trace must hold "there" and nothing of
    // "junk".
    show_picture(std::string("there\0junk", 10), -1, 300, 0, 0);
    // A failed show is traced too, and -32768, the lowest 16-bit value, must come through with its
    // sign.
    show_picture(std::string("gone\0", 5), 7, -32768, 0, 0);
    const std::string log = trace_text();
    EXPECT_NE(log.find(" picture there -1 300 shown\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" picture gone 7 -32768 failed\n"), std::string::npos) << log;
}

TEST_F(Routines, LibraryFallbackAndNotices) {
    struct Case {
        const char* what;
        const ProgramPictures* program;
        std::string name;
        const char* present;  // the file in the directory, or nullptr
        bool opened;
        std::vector<std::string> rows;  // first three rows shown
    } cases[] = {
        {"menu own name missing", &menu_pictures, "qvlmenu.qpl", nullptr, false, {"", "", ""}},
        {"menu other name falls back", &menu_pictures, "other.qpl", "QVLMENU.QPL", true, {"", "", ""}},
        {"menu own name not retried", &menu_pictures, "qvlmenu.txt", "QVLMENU.QPL", false, {"", "", ""}},
        {"catalogue retries its own", &catalogue_pictures, "korvan.txt", "KORVAN.QPL", true, {"", "", ""}},
        {"catalogue both missing",
         &catalogue_pictures,
         "korvan.qpl",
         nullptr,
         false,
         {"The Korvan pictures file : KORVAN.QPL is missing from directory!", "                       or",
          "An error has prevented the picture library from opening!"}},
        {"catalogue other name",
         &catalogue_pictures,
         "pages.qpl",
         "KORVAN.QPL",
         false,
         {"The Korvan pictures file : KORVAN.QPL is missing from directory!", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_library();
        files::reset();
        // The trace log is spared because it stays open through all the cases and is counted after
        // the loop.
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename() != "trace.log") fs::remove(entry.path());
        screen::clear();
        use_program(*c.program);
        if (c.present) write_bytes(c.present, library({{"P", record(pattern(16, 1), 0, 0)}}));
        double before = timer::now();
        open_picture_library(c.name);
        EXPECT_EQ(library_state().library_open, c.opened);
        auto rows = screen_rows();
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), c.rows);
        // A case expects a notice exactly when its first row holds text.
        bool notice = !c.rows[0].empty();
        // The notice waits 2 seconds; drawing it costs a little on top.
        double waited = timer::now() - before;
        // One comparison serves both kinds of case: a wait from 2.0 up to 2.5 seconds must be
        // there exactly when a notice is expected.
        EXPECT_EQ(waited >= 2.0 && waited < 2.5, notice) << waited;
        // A failed opening must not leave a newly made library file behind.
        EXPECT_FALSE(fs::exists(dir_ / "QVLMENU.QPL") && !c.present);
        EXPECT_FALSE(fs::exists(dir_ / "KORVAN.QPL") && !c.present);
    }
    std::string trace = trace_text();
    // Two libraries opened, two releases; the notices beeped twice.
    size_t releases = 0, beeps = 0;
    // Stepping one past each hit lets the next search find the following one instead of the same
    // one again.
    for (size_t at = 0; (at = trace.find("memory-release 33000", at)) != std::string::npos; ++at) ++releases;
    for (size_t at = 0; (at = trace.find(" beep", at)) != std::string::npos; ++at) ++beeps;
    EXPECT_EQ(releases, 2u);
    EXPECT_EQ(beeps, 2u);
}

// The key is posted before the opening, so the wait of 2 seconds must end at once. The key is used
// up by it and does not reach the program's next read, and the notice is still drawn in full.
TEST_F(Routines, KeyEndsTheNoticeWaitAndIsDiscarded) {
    use_program(catalogue_pictures);
    keyboard::post_key("x");
    double before = timer::now();
    open_picture_library("korvan.qpl");
    EXPECT_LT(timer::now() - before, 1.0);
    EXPECT_EQ(keyboard::keys_waiting(), 0);
    EXPECT_EQ(screen_rows()[2], "An error has prevented the picture library from opening!");
}

// After n shows there have been n allocations and n - 1 releases, because the buffer of the last
// show is still held.
TEST_F(Routines, EveryShowTakesANewBufferAndGivesTheOldBack) {
    write_bytes("QVLMENU.QPL", library({{"P", record(pattern(16, 1), 0, 0)}}));
    open_picture_library("qvlmenu.qpl");
    for (int i = 0; i < 20; ++i) show_picture(std::string("P\0", 2), 800, 0, 0, 0);
    EXPECT_EQ(library_state().allocations, 20);
    EXPECT_EQ(library_state().releases, 19);
    EXPECT_TRUE(library_state().buffer_owned);
}

TEST_F(Routines, BufferThatCannotBeAllocatedEndsTheProgram) {
    // The death test runs these steps in a child process, so the refused allocation does not carry
    // over into later tests.
    EXPECT_EXIT(
        {
            library_state().refuse_allocation = true;
            show_picture(std::string("P\0", 2), 0, 0, 0, 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each entry adds 4 to the one before and stops at 63, the highest value of a 6-bit DAC colour.
// Menu selector 0 starts at 16, 8, 6, so entry 12 is 64, 56, 54 before the limit and 63, 56, 54
// after it. Menu selector 1 has its own entry 0, outside the grey steps.
TEST_F(Routines, RampsLoadTheSixteenEntries) {
    struct Case {
        const ProgramPictures* program;
        int16_t selector;
        std::vector<std::pair<int, std::array<int, 3>>> entries;
    } cases[] = {
        {&menu_pictures,
         0,
         {{0, {16, 8, 6}}, {1, {20, 12, 10}}, {12, {63, 56, 54}}, {14, {63, 63, 62}}, {15, {63, 63, 63}}}},
        {&menu_pictures, 1, {{0, {0, 0, 24}}, {1, {4, 4, 4}}, {2, {8, 8, 8}}, {15, {60, 60, 60}}}},
        {&menu_pictures, 2, {{0, {16, 8, 6}}, {15, {63, 63, 63}}}},
        {&catalogue_pictures, 0, {{0, {13, 7, 20}}, {11, {57, 51, 63}}, {13, {63, 59, 63}}, {15, {63, 63, 63}}}},
        {&catalogue_pictures, 1, {{0, {4, 4, 4}}, {1, {8, 8, 8}}, {14, {60, 60, 60}}, {15, {63, 63, 63}}}},
    };
    for (const Case& c : cases) {
        use_program(*c.program);
        ramp_palette(c.selector);
        // The ramp itself stops at 63 too (the tools map pictures to it),
        // not only what the palette setter lets through.
        const Ramp ramp = ramp_colours(*c.program, c.selector);
        for (const auto& [entry, want] : c.entries) {
            // Goes through the attribute register to the DAC register it points to, so the check
            // does not assume that colour n sits in DAC register n.
            auto dac = vga::dac(vga::attribute(entry));
            const char* name = c.program == &menu_pictures ? "menu" : "catalogue";
            EXPECT_EQ((std::array<int, 3>{dac[0], dac[1], dac[2]}), want)
                << name << " selector " << c.selector << " entry " << entry;
            EXPECT_EQ(ramp[size_t(entry)], want) << name << " selector " << c.selector << " entry " << entry;
        }
    }
}

}  // namespace
}  // namespace fixtures
