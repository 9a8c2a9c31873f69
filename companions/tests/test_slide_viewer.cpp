// QVLVIEW.EXE: the installed slideset's pictures one at a time, the status
// row, no slideset, a missing or damaged library, and the hand-back.
#include <gtest/gtest.h>

#include "companions/slide_viewer_internal.h"
#include "companions/tests/support.h"
#include "testing/snap_pixels.h"
#include "tools/slideset_writer.h"

namespace {

using namespace companion_tests;

const fs::path program = fs::path(QVL_BIN_DIR) / "QVLVIEW.EXE";

// Slide n (from 1) of the fixture: a band of colour n + 1 across the top,
// 64 pixels high, and colour 0 below.
pictures::Image slide_image(int n) {
    pictures::Image image;
    image.width = 640;
    image.height = 64;
    image.pixels.assign(static_cast<size_t>(image.width * image.height), static_cast<uint8_t>(n + 1));
    return image;
}

// The slideset TESTSET with three slides, captions for the first two, its
// own palette in which colour c is red 4c, and its record installed.
void write_slideset(const fs::path& dir, bool install = true) {
    slideset_writer::Slideset s;
    s.name = "TESTSET";
    s.record = slideset::make_record("TESTSET.SET", "TESTSET.TUT", 1);
    s.settings = {"SLIDESET=TESTSET", "CAPTION1=The first slide", "CAPTION2=The second slide"};
    std::array<pictures::Rgb, 16> colours{};
    for (int c = 0; c < 16; ++c) colours[static_cast<size_t>(c)] = {static_cast<uint8_t>(16 * c), 0, 0};
    colours[15] = {255, 255, 255};
    for (int n = 1; n <= 3; ++n) {
        slideset_writer::Slide slide;
        slide.name = "S" + std::to_string(n);
        slide.picture.image = slide_image(n);
        slide.picture.palette = slideset_writer::palette_block(colours);
        s.slides.push_back(slide);
    }
    std::string error;
    ASSERT_TRUE(slideset_writer::write(dir, s, error)) << error;
    if (install) write_file(dir / "QVL_CTRL.DTA", std::string(s.record.begin(), s.record.end()));
}

TEST(SlideCaptions, ComeFromCaptionRecordsOfTheSettingsFile) {
    auto records = [](std::vector<std::string> lines) {
        std::string bytes;
        for (auto& line : lines) {
            line.resize(47, ' ');
            bytes += line + "\r\n";
        }
        return bytes;
    };
    EXPECT_EQ(slide_viewer::captions(records({"SPEED=1", "CAPTION2=Two", "CAPTION1=One  "})),
              (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(slide_viewer::captions(records({"CAPTION3=Three"})), (std::vector<std::string>{"", "", "Three"}));
    EXPECT_TRUE(slide_viewer::captions(records({"CAPTION0=None", "CAPTIONX", "CAPTION99=Far"})).empty());
    EXPECT_TRUE(slide_viewer::captions("").empty());
    // Records without line ends, as other tools write them.
    std::string plain = "CAPTION1=Plain";
    plain.resize(49, ' ');
    EXPECT_EQ(slide_viewer::captions(plain), (std::vector<std::string>{"Plain"}));
}

TEST(SlideViewer, PagesThroughTheSlidesWithTheStatusRow) {
    Scratch scratch("view-pages");
    write_slideset(scratch.dir);
    write_setup(scratch.dir, "CALLEDFROM=SELF", "MENUMODE=TEACH", "TEACH:ZIVANAT");
    const std::set<std::string> before = files_in(scratch.dir);
    Result run = testing_support::run_program(
        program, scratch.dir,
        "{snap first}{PgUp}{PgDn}{snap second}{PgDn}{snap third}{PgDn}{Home}{snap home}{End}{Esc}");
    EXPECT_EQ(run.exit_code, 0);

    const std::string trace = run.trace();
    EXPECT_EQ(count_of(trace, "picture S1 0 0 shown"), 2);
    EXPECT_EQ(count_of(trace, "picture S2 0 0 shown"), 1);
    EXPECT_EQ(count_of(trace, "picture S3 0 0 shown"), 2);
    EXPECT_EQ(count_of(trace, " beep"), 2);  // PgUp on the first slide, PgDn on the last

    EXPECT_EQ(row(run, "first", slide_viewer::status_row),
              " TESTSET.SET  Slide 1 of 3  Mode: TEACH ZIVANAT                  PgUp PgDn  Esc");
    EXPECT_EQ(row(run, "first", slide_viewer::caption_row), " The first slide");
    EXPECT_EQ(row(run, "second", slide_viewer::caption_row), " The second slide");
    EXPECT_EQ(row(run, "third", slide_viewer::caption_row), "");
    EXPECT_NE(row(run, "third", slide_viewer::status_row).find("Slide 3 of 3"), std::string::npos);
    EXPECT_NE(row(run, "home", slide_viewer::status_row).find("Slide 1 of 3"), std::string::npos);

    // Each slide is drawn in its own colours: the band of slide 2 is colour
    // 3, which its palette makes red 48.
    testing_support::SnapPixels pixels = testing_support::read_snap((scratch.dir / "second.png").string());
    ASSERT_EQ(pixels.width, 640);
    EXPECT_EQ(pixels.indices[10 * 640 + 100], 3);
    EXPECT_EQ(pixels.indices[100 * 640 + 100], 0);
    EXPECT_EQ(pixels.palette[3], (std::array<uint8_t, 3>{12 * 255 / 63, 0, 0}));  // 48 kept to 6 bits

    EXPECT_EQ(files_in(scratch.dir), before);  // it writes nothing
}

TEST(SlideViewer, TutorialModeOnTheStatusRow) {
    struct Case {
        std::string mode, command_line, shown;
    };
    const Case cases[] = {
        {"MENUMODE=NORMAL", "COMMANDLINE=NONE", "Mode: NORMAL "},
        {"MENUMODE=CREATE", "CREATE:ABC", "Mode: CREATE ABC "},
        {"MENUMODE=TEACH", std::string("TEACH:") + std::string(8, '\0'), "Mode: TEACH (no slideset named)"},
    };
    for (const Case& c : cases) {
        Scratch scratch("view-mode");
        write_slideset(scratch.dir);
        write_setup(scratch.dir, "CALLEDFROM=SELF", c.mode, c.command_line);
        Result run = testing_support::run_program(program, scratch.dir, "{snap slide}{Esc}");
        EXPECT_NE(row(run, "slide", slide_viewer::status_row).find(c.shown), std::string::npos)
            << row(run, "slide", slide_viewer::status_row);
    }
    // Without a setup file: the default mode, and no setup file made.
    Scratch scratch("view-no-setup");
    write_slideset(scratch.dir);
    Result run = testing_support::run_program(program, scratch.dir, "{snap slide}{Esc}");
    EXPECT_NE(row(run, "slide", slide_viewer::status_row).find("Mode: NORMAL"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch.dir / "QVLSETUP.INI"));
}

TEST(SlideViewer, NoSlidesetOrNoUsableLibraryIsAClearNotice) {
    struct Case {
        std::string label;
        std::function<void(const fs::path&)> prepare;
        std::string first_line, second_line;
    };
    const Case cases[] = {
        {"no control database", [](const fs::path& d) { write_slideset(d, false); },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.",
         "Install one with Slide Management on the menu (SLIDEINS.EXE)."},
        {"empty control database",
         [](const fs::path& d) {
             write_slideset(d, false);
             write_file(d / "QVL_CTRL.DTA", "");
         },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.", ""},
        {"short control database",
         [](const fs::path& d) {
             write_slideset(d);
             write_file(d / "QVL_CTRL.DTA", read_file(d / "QVL_CTRL.DTA").substr(0, 135));
         },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.", ""},
        {"record without a name",
         [](const fs::path& d) {
             write_slideset(d);
             write_file(d / "QVL_CTRL.DTA", std::string(136, '\0'));
         },
         "The control database QVL_CTRL.DTA is damaged: its slideset has no name.", ""},
        {"missing library",
         [](const fs::path& d) {
             write_slideset(d);
             fs::remove(d / "TESTSET.QPL");
         },
         "The slides of TESTSET.SET cannot be shown:",
         "its picture library TESTSET.QPL is missing from this directory."},
        {"library that is no library",
         [](const fs::path& d) {
             write_slideset(d);
             write_file(d / "TESTSET.QPL", "not a picture library");
         },
         "The slides of TESTSET.SET cannot be shown:",
         "its picture library TESTSET.QPL cannot be read as a picture library."},
        {"library without pictures",
         [](const fs::path& d) {
             write_slideset(d);
             write_file(d / "TESTSET.QPL", std::string(606, '\0'));
         },
         "The slides of TESTSET.SET cannot be shown:", "its picture library TESTSET.QPL holds no pictures."},
        {"settings name without .SET: the library is QPL",
         [](const fs::path& d) {
             write_slideset(d);
             slideset::Record r = slideset::make_record("TESTSET.CFG", "", 0);
             write_file(d / "QVL_CTRL.DTA", std::string(r.begin(), r.end()));
         },
         "The slides of TESTSET.CFG cannot be shown:", "its picture library QPL is missing from this directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch("view-refused");
        c.prepare(scratch.dir);
        write_setup(scratch.dir, "CALLEDFROM=SELF");
        const std::set<std::string> before = files_in(scratch.dir);
        const std::string control = read_file(scratch.dir / "QVL_CTRL.DTA");
        Result run = testing_support::run_program(program, scratch.dir, "{snap notice}x");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(row(run, "notice", 1), c.first_line);
        if (!c.second_line.empty()) {
            EXPECT_EQ(row(run, "notice", 2), c.second_line);
        }
        EXPECT_EQ(row(run, "notice", 4), "Press any key to leave");
        EXPECT_NE(run.trace().find("beep"), std::string::npos);
        EXPECT_EQ(files_in(scratch.dir), before);  // no empty file left behind
        EXPECT_EQ(read_file(scratch.dir / "QVL_CTRL.DTA"), control);
    }
}

TEST(SlideViewer, ADamagedSlideIsSaidOnItsScreenAndTheOthersStillShow) {
    Scratch scratch("view-damaged");
    write_slideset(scratch.dir);
    // Cut the library inside the last picture.
    std::string library = read_file(scratch.dir / "TESTSET.QPL");
    write_file(scratch.dir / "TESTSET.QPL", library.substr(0, library.size() - 100));
    Result run = testing_support::run_program(program, scratch.dir, "{End}{snap damaged}{PgUp}{snap before}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.trace().find("picture S3 0 0 failed"), std::string::npos);
    EXPECT_NE(run.trace().find("picture S2 0 0 shown"), std::string::npos);
    EXPECT_EQ(row(run, "damaged", 1), "     This slide cannot be shown: S3");
    EXPECT_NE(row(run, "damaged", slide_viewer::status_row).find("Slide 3 of 3"), std::string::npos);
}

TEST(SlideViewer, HandsBackToTheMenuWhenTheMenuStartedIt) {
    struct Case {
        std::string caller;
        bool installed, back_to_menu;
    };
    const Case cases[] = {
        {"CALLEDFROM=QVLMENU", true, true},
        {"CALLEDFROM=QVLMENU", false, true},  // after the no-slideset notice too
        {"CALLEDFROM=SELF", true, false},
        {"CALLEDFROM=SELF", false, false},
    };
    for (const Case& c : cases) {
        Scratch scratch("view-back");
        write_slideset(scratch.dir, c.installed);
        write_menu_stand_in(scratch.dir);
        write_setup(scratch.dir, c.caller);
        Result run = testing_support::run_program(program, scratch.dir, "{snap screen}{Esc}");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(fs::exists(scratch.dir / "menu-mark"), c.back_to_menu) << c.caller << c.installed;
        if (!c.installed) {
            EXPECT_EQ(row(run, "screen", 4),
                      c.back_to_menu ? "Press any key to return to the menu" : "Press any key to leave");
        }
        EXPECT_EQ(run.trace().find("memory-take-back") != std::string::npos, c.installed);
    }
}

}  // namespace
