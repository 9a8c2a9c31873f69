// QVLVIEW.EXE: the installed slideset's pictures one at a time, the status
// row, no slideset, a missing or damaged library, and the hand-back.
#include <gtest/gtest.h>

#include <functional>

#include "companions/slide_viewer_internal.h"
#include "companions/tests/slide_fixture.h"
#include "companions/tests/support.h"
#include "testing/snap_pixels.h"

namespace {

using namespace companion_tests;

// A caption's place in the list comes from the number in its record, not from the order in the
// file, so the index is always the slide's number minus 1.
TEST(SlideCaptions, ComeFromCaptionRecordsOfTheSettingsFile) {
    auto records = [](std::vector<std::string> lines) {
        std::string bytes;
        for (auto& line : lines) {
            // Each record is padded to 47 characters, and CR LF brings it to 49 bytes. The loop
            // takes the lines by reference because the padding changes them in place.
            line.resize(47, ' ');
            bytes += line + "\r\n";
        }
        return bytes;
    };
    // CAPTION2 stands before CAPTION1 but still lands second. SPEED adds nothing, and the blanks
    // that pad a caption are cut from its end.
    EXPECT_EQ(slide_viewer::captions(records({"SPEED=1", "CAPTION2=Two", "CAPTION1=One  "})),
              (std::vector<std::string>{"One", "Two"}));
    // The missing captions 1 and 2 become empty strings, otherwise "Three" would slide down to the
    // first slide.
    EXPECT_EQ(slide_viewer::captions(records({"CAPTION3=Three"})), (std::vector<std::string>{"", "", "Three"}));
    // Number 0, no number at all and a number as far off as 99 are passed over. CAPTION99 in
    // particular must not stretch the list to 99 entries.
    EXPECT_TRUE(slide_viewer::captions(records({"CAPTION0=None", "CAPTIONX", "CAPTION99=Far"})).empty());
    EXPECT_TRUE(slide_viewer::captions("").empty());
    // Records without line ends, as other tools write them.
    std::string plain = "CAPTION1=Plain";
    // 49 is the 47 characters and the two bytes of CR LF from above, so the records keep their
    // length when blanks stand where the line end was.
    plain.resize(49, ' ');
    EXPECT_EQ(slide_viewer::captions(plain), (std::vector<std::string>{"Plain"}));
}

TEST(SlideViewer, PagesThroughTheSlidesWithTheStatusRow) {
    Scratch scratch("view-pages");
    write_slideset(scratch.dir);
    write_setup(scratch.dir, "CALLEDFROM=SELF");
    const std::set<std::string> before = files_in(scratch.dir);
    // The keys run 1, refused, 2, 3, refused, 1, 3. Each snap stands before the next key, so it
    // holds the slide just reached.
    Result run = run_viewer(scratch.dir,
                            "{snap first}{PgUp}{PgDn}{snap second}{PgDn}{snap third}{PgDn}{Home}{snap home}{End}{Esc}");
    EXPECT_EQ(run.exit_code, 0);

    const std::string trace = run.trace();
    // S1 is drawn at the start and on Home, S3 on the third PgDn and on End. A refused PgUp or
    // PgDn draws no picture again, or these counts would be higher.
    EXPECT_EQ(count_of(trace, "picture S1 0 0 shown"), 2);
    EXPECT_EQ(count_of(trace, "picture S2 0 0 shown"), 1);
    EXPECT_EQ(count_of(trace, "picture S3 0 0 shown"), 2);
    EXPECT_EQ(count_of(trace, " beep"), 2);  // PgUp on the first slide, PgDn on the last

    // Caption and status share the row below the slide.
    EXPECT_EQ(row(run, "first", slide_viewer::status_row),
              " The first slide                                  TESTSET  Slide 1 of 3  NORMAL");
    // The 18 characters take in the blank before and the blank after the caption, so a longer
    // caption with the same beginning would not pass.
    EXPECT_EQ(row(run, "second", slide_viewer::status_row).substr(0, 18), " The second slide ");
    EXPECT_EQ(row(run, "third", slide_viewer::status_row),
              "                                                  TESTSET  Slide 3 of 3  NORMAL");
    EXPECT_NE(row(run, "home", slide_viewer::status_row).find("Slide 1 of 3"), std::string::npos);

    // Each slide is drawn in its own colours: the band of slide 2 is colour
    // 3, which its palette makes red 48.
    testing_support::SnapPixels pixels = testing_support::read_snap((scratch.dir / "second.png").string());
    // An assertion, not an expectation: with a picture of another size the pixel reads below would
    // mean nothing, so the test stops here.
    ASSERT_EQ(pixels.width, 640);
    EXPECT_EQ(pixels.at(100, 10), 3);
    EXPECT_EQ(pixels.at(100, 100), 0);
    // 48 loses its two low bits and becomes 12. Scaled back to 8 bits, 12 * 255 / 63 is 48 in
    // whole numbers.
    EXPECT_EQ(pixels.palette[3], (std::array<uint8_t, 3>{12 * 255 / 63, 0, 0}));  // 48 kept to 6 bits

    EXPECT_EQ(files_in(scratch.dir), before);  // it writes nothing
}

// Every case starts a new viewer in a new directory, so no typed number or current slide carries
// over from the case before.
TEST(SlideViewer, PresenterKeys) {
    const struct {
        const char* keys;
        int slide;  // shown at the end, from 1
        // Counts refused keys over the whole run, the closing Esc included. A typed number is
        // judged at Enter, not while it grows: 4 and Enter beeps on three slides, while 12 cut
        // back to 1 is taken quietly. A 0 with nothing before it is refused.
        int beeps;
    } cases[] = {
        {"{Right}", 2, 0},         {" ", 2, 0},           {"{Enter}", 2, 0},  {"{PgDn}{PgDn}{PgDn}", 3, 1},
        {"{End}{Left}", 2, 0},     {"{End}{Bksp}", 2, 0}, {"{Left}", 1, 1},   {"{End}{Home}", 1, 0},
        {"3{Enter}", 3, 0},        {"2{Enter}", 2, 0},    {"4{Enter}", 1, 1}, {"0", 1, 1},
        {"12{Bksp}{Enter}", 1, 0},  // 1, the digit taken back
        {"3{Esc}{Right}", 2, 0},    // Esc takes the number back and stays
        {"3{Right}", 2, 0},         // another key forgets the number and acts
        {"{Up}{Down}x", 1, 0},      // keys with nothing to do
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Scratch scratch("view-keys");
        write_slideset(scratch.dir);
        // The snap comes before Esc, which leaves the viewer. The keys are made a std::string
        // first because two character arrays cannot be joined with +.
        Result run = run_viewer(scratch.dir, std::string(c.keys) + "{snap end}{Esc}");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(row(run, "end", slide_viewer::status_row).find("Slide " + std::to_string(c.slide) + " of 3"),
                  std::string::npos)
            << row(run, "end", slide_viewer::status_row);
        EXPECT_EQ(count_of(run.trace(), " beep"), c.beeps);
    }
    // F1 lists the keys over the slide until a key, which does nothing else.
    {
        Scratch scratch("view-help");
        write_slideset(scratch.dir);
        // PgDn is the key that closes the list. Had it also acted, the last snap would show slide
        // 2 and the comparison with the first would fail, status row and all.
        Result run = run_viewer(scratch.dir, "{snap slide}{F1}{snap keys}{PgDn}{snap after}{Esc}");
        EXPECT_EQ(row(run, "keys", 1), " The keys of the slide viewer");
        EXPECT_EQ(row(run, "keys", 3), " PgDn, Right, Space, Enter   the next slide");
        EXPECT_EQ(testing_support::read_snap((scratch.dir / "after.png").string()).indices,
                  testing_support::read_snap((scratch.dir / "slide.png").string()).indices);
    }
    // The number typed shows on the status row.
    Scratch scratch("view-number");
    write_slideset(scratch.dir);
    // The first Esc takes the number back, and only the second leaves the viewer.
    Result run = run_viewer(scratch.dir, "2{snap typing}{Esc}{Esc}");
    EXPECT_EQ(row(run, "typing", slide_viewer::status_row).substr(0, 16), " Go to slide 2_ ");
}

// The mode comes from MENUMODE and the slideset's name from what follows the colon of the command
// line. When either is unusable the viewer still shows the slides, in NORMAL, with the reason in
// brackets.
TEST(SlideViewer, TutorialModeOnTheStatusRow) {
    struct Case {
        std::string mode, command_line, shown;
    };
    // Case matters for the mode but not for the name: TEACH:testset is accepted, MENUMODE=teach is
    // not. Eight zero bytes after the colon count as no name. They are joined as a std::string
    // because a plain literal would end at the first zero.
    const Case cases[] = {
        {"MENUMODE=NORMAL", "COMMANDLINE=NONE", "Slide 1 of 3  NORMAL"},
        {"MENUMODE=CREATE", "CREATE:TESTSET", "Slide 1 of 3  CREATE"},
        {"MENUMODE=TEACH", "TEACH:testset", "Slide 1 of 3  TEACH"},  // a name as typed by hand
        {"MENUMODE=TEACH", std::string("TEACH:") + std::string(8, '\0'), "NORMAL (TEACH names no slideset)"},
        {"MENUMODE=CREATE", "COMMANDLINE=NONE", "NORMAL (CREATE names no slideset)"},
        {"MENUMODE=teach", "TEACH:TESTSET", "NORMAL (no mode teach)"},
        {"MENUMODE=CREATE", "CREATE:../TESTSET", "NORMAL (CREATE name unusable)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.command_line);
        Scratch scratch("view-mode");
        write_slideset(scratch.dir);
        // The teacher's file is there in every case, so a fall back to NORMAL comes from the setup
        // values and not from a missing text.
        write_file(scratch.dir / "TESTSET.TCH", tutorial_file({"SLIDE 1", "Mine"}));
        write_setup(scratch.dir, "CALLEDFROM=SELF", c.mode, c.command_line);
        Result run = run_viewer(scratch.dir, "{snap slide}{Esc}");
        EXPECT_NE(row(run, "slide", slide_viewer::status_row).find(c.shown), std::string::npos)
            << row(run, "slide", slide_viewer::status_row);
    }
    // Without a setup file: the default mode, and no setup file made.
    Scratch scratch("view-no-setup");
    write_slideset(scratch.dir);
    Result run = run_viewer(scratch.dir, "{snap slide}{Esc}");
    EXPECT_NE(row(run, "slide", slide_viewer::status_row).find("NORMAL"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch.dir / "QVLSETUP.INI"));
}

TEST(SlideViewer, NoSlidesetOrNoUsableLibraryIsAClearNotice) {
    struct Case {
        std::string label;
        // Fills the directory for one case, mostly by writing the whole slideset and then spoiling
        // one file, so that nothing else can be the cause of the notice.
        std::function<void(const fs::path&)> prepare;
        // An empty second_line means the row is not checked, not that it must be blank.
        std::string first_line, second_line;
    };
    const Case cases[] = {
        {"no control database", [](const fs::path& d) { write_slideset(d, {.install = false}); },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.",
         "Install one with Slide Management on the menu (SLIDEINS.EXE)."},
        {"empty control database",
         [](const fs::path& d) {
             write_slideset(d, {.install = false});
             write_file(d / "QVL_CTRL.DTA", "");
         },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.", ""},
        {"short control database",
         [](const fs::path& d) {
             write_slideset(d);
             // A record takes 136 bytes. One byte less counts as no slideset, the same as an empty
             // file. The old contents are read before write_file starts, so reading and writing
             // one path in one statement works.
             write_file(d / "QVL_CTRL.DTA", read_file(d / "QVL_CTRL.DTA").substr(0, 135));
         },
         "No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.", ""},
        {"record without a name",
         [](const fs::path& d) {
             write_slideset(d);
             // A record of full length is accepted as present, so its empty name gives the damage
             // notice instead of the one for no slideset.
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
             // 606 zero bytes can be read as a library but list no pictures, which gets its own
             // notice, apart from a file that cannot be read.
             write_file(d / "TESTSET.QPL", std::string(606, '\0'));
         },
         "The slides of TESTSET.SET cannot be shown:", "its picture library TESTSET.QPL holds no pictures."},
        {"settings name without .SET: the library is QPL",
         [](const fs::path& d) {
             write_slideset(d);
             // TESTSET.QPL is still in the directory here. The notice about QPL shows that the
             // library's name is not made by swapping just any ending of the settings name.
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
        // Names and control database are recorded after the case is prepared and before the run,
        // so a difference afterwards can only come from the viewer.
        const std::set<std::string> before = files_in(scratch.dir);
        const std::string control = read_file(scratch.dir / "QVL_CTRL.DTA");
        // A single ordinary key must end the program. If the notice needed more, the run would not
        // finish with these keys.
        Result run = run_viewer(scratch.dir, "{snap notice}x");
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
    // The end of the file belongs to the last picture, so losing 100 bytes spoils S3 alone and the
    // library can still be opened.
    write_file(scratch.dir / "TESTSET.QPL", library.substr(0, library.size() - 100));
    // PgUp from the damaged slide reaches S2: a slide that cannot be drawn keeps its number and
    // its place in the paging.
    Result run = run_viewer(scratch.dir, "{End}{snap damaged}{PgUp}{snap before}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.trace().find("picture S3 0 0 failed"), std::string::npos);
    EXPECT_NE(run.trace().find("picture S2 0 0 shown"), std::string::npos);
    EXPECT_EQ(row(run, "damaged", 1), "     This slide cannot be shown: S3");
    EXPECT_NE(row(run, "damaged", slide_viewer::status_row).find("Slide 3 of 3"), std::string::npos);
}

// The caller named in the setup file decides about the return to the menu, whether slides were
// shown or only the notice.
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
        write_slideset(scratch.dir, {.install = c.installed});
        write_menu_stand_in(scratch.dir);
        write_setup(scratch.dir, c.caller);
        // The same keys serve both situations: Esc leaves the slides, and it is also the one key
        // the notice waits for.
        Result run = run_viewer(scratch.dir, "{snap screen}{Esc}");
        EXPECT_EQ(run.exit_code, 0);
        // The menu program written above leaves the file menu-mark when it is started, which is
        // how the hand-back is seen from outside.
        EXPECT_EQ(fs::exists(scratch.dir / "menu-mark"), c.back_to_menu) << c.caller << c.installed;
        if (!c.installed) {
            EXPECT_EQ(row(run, "screen", 4),
                      c.back_to_menu ? "Press any key to return to the menu" : "Press any key to leave");
        }
        // This entry depends on the slideset alone: it is in the trace when slides were shown and
        // absent after the notice, whoever the caller was.
        EXPECT_EQ(run.trace().find("memory-take-back") != std::string::npos, c.installed);
    }
}

TEST(SlideViewer, BlankKeysBlackTheScreenUntilAKeyThatDoesNothingElse) {
    for (const std::string blank : {".", "b", "B"}) {
        SCOPED_TRACE(blank);
        Scratch scratch("view-blank");
        write_slideset(scratch.dir);
        // Starting from slide 2 leaves PgDn somewhere to go. On the last slide a key that wrongly
        // acted would change nothing and go unnoticed.
        Result run = run_viewer(scratch.dir, "{Right}{snap slide}" + blank + "{snap blank}{PgDn}{snap back}{Esc}");
        EXPECT_EQ(run.exit_code, 0);
        const auto shown = testing_support::read_snap((scratch.dir / "slide.png").string());
        const auto blanked = testing_support::read_snap((scratch.dir / "blank.png").string());
        const auto back = testing_support::read_snap((scratch.dir / "back.png").string());
        // The blank screen is judged by its palette: with every colour black it does not matter
        // which colour a pixel has.
        for (const auto& colour : blanked.palette) EXPECT_EQ(colour, (std::array<uint8_t, 3>{0, 0, 0}));
        EXPECT_EQ(back.indices, shown.indices);  // PgDn brought slide 2 back, not slide 3
        EXPECT_EQ(back.palette, shown.palette);
        EXPECT_EQ(count_of(run.trace(), "picture S3"), 0);
    }
}

TEST(SlideViewer, StatusRowStandsInTheSlidesDarkestAndLightestColours) {
    // Colour 0 white, colour 9 black, colour 4 the lightest but white.
    std::array<pictures::Rgb, 16> colours{};
    // The other colours lie close together, with blue from 60 to 75, so none of them rivals the
    // extremes set below.
    for (int c = 0; c < 16; ++c) colours[size_t(c)] = {120, 120, uint8_t(60 + c)};
    // Colour 0 is nearly white, so a status row that took 0 for its dark ground would fail. Cut to
    // 6 bits, 250 gives 62 and 255 gives 63, so colour 4 remains the lightest.
    colours[0] = {250, 250, 250};
    colours[4] = {255, 255, 255};
    colours[9] = {0, 0, 0};
    Scratch scratch("view-colours");
    write_slideset(scratch.dir, {.colours = colours});
    Result run = run_viewer(scratch.dir, "{snap slide}{Esc}");
    // The blanks there are cells of the ground's colour.
    std::string status = row(run, "slide", slide_viewer::status_row);
    // The full block takes three bytes in UTF-8, hence the 3. Each pass removes one block, so the
    // loop ends when none is left.
    for (size_t at; (at = status.find("\u2588")) != std::string::npos;) status.replace(at, 3, " ");
    EXPECT_EQ(status.substr(0, 16), " The first slide");
    // The blank after NORMAL shows that the ground reaches past the end of the text.
    EXPECT_EQ(status.substr(status.size() - 15), "1 of 3  NORMAL ");
    // Rows are numbered from 1 but indexed from 0. Column index 1 is the T of the caption, since
    // index 0 is the blank before it.
    EXPECT_EQ(run.colours("slide")[slide_viewer::status_row - 1][1], '4');
    const auto pixels = testing_support::read_snap((scratch.dir / "slide.png").string());
    EXPECT_EQ(pixels.at(0, 470), 9);    // the row's ground
    EXPECT_EQ(pixels.at(300, 470), 9);  // between the caption and the status
    // The slide above it is left as it is.
    EXPECT_EQ(pixels.at(5, 5), 2);
}

}  // namespace

namespace {

using namespace companion_tests;

// The slide area of a magnified snap against the whole slide's: each pixel
// is the slide's pixel under it, `zoom` by `zoom`, from (left, top).
void expect_magnified(const testing_support::SnapPixels& whole, const testing_support::SnapPixels& shown, int zoom,
                      int left, int top) {
    // Wrong pixels are counted and reported once, as one expectation per pixel could fail 296,960
    // times.
    int wrong = 0;
    // The 464 rows leave out the status row, which is not enlarged. Whole-number division repeats
    // the pixels: at x2, columns 0 and 1 both show the pixel at left, and column 639 shows left +
    // 319.
    for (int y = 0; y < 464; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown.at(x, y) != whole.at(left + x / zoom, top + y / zoom)) ++wrong;
    EXPECT_EQ(wrong, 0) << "x" << zoom << " from " << left << "," << top;
}

std::string repeated(const std::string& keys, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}

TEST(SlideViewer, TheMagnifierEnlargesWholePixelsAroundACentreTheArrowsMove) {
    Scratch scratch("view-magnifier");
    // On an evenly coloured slide a view from the wrong place could still match, so this test asks
    // for the patterned one.
    write_slideset(scratch.dir, {.pattern = true});
    // The 15 Ups start from top 188 and move 14 rows each. Thirteen bring it to 6, the fourteenth
    // stops at 0, and the fifteenth is refused with a beep.
    Result run = run_viewer(scratch.dir,
                            "{snap whole}+{snap x2}{Right}{snap x2-right}+{snap x4}{Down}{Left}{Left}{snap x4-moved}"
                            "+" +
                                repeated("{Up}", 15) +
                                "{snap x4-top}-{snap back-x2}-{snap back-x1}-"
                                "++{PgDn}{snap next}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    auto snap = [&](const std::string& name) {
        return testing_support::read_snap((scratch.dir / (name + ".png")).string());
    };
    const auto whole = snap("whole");
    expect_magnified(whole, snap("x2"), 2, 160, 116);        // around the middle
    expect_magnified(whole, snap("x2-right"), 2, 200, 116);  // an eighth of the view to the right
    // The x2 view is 320 by 232, so its centre is (200 + 160, 116 + 116), or (360, 232). The x4
    // view is 160 by 116, and half of that taken off gives (280, 174).
    expect_magnified(whole, snap("x4"), 4, 280, 174);        // the same centre, closer
    // A step is an eighth of the view in whole pixels: 116 / 8 gives 14 down, and two steps of 160
    // / 8 give 40 to the left.
    expect_magnified(whole, snap("x4-moved"), 4, 240, 188);
    expect_magnified(whole, snap("x4-top"), 4, 240, 0);   // up to the slide's edge, no further
    // The centre row is 58 here, which would put the top of a view 232 rows high at -58, so it is
    // held at 0.
    expect_magnified(whole, snap("back-x2"), 2, 160, 0);  // the centre kept inside the slide
    EXPECT_EQ(snap("back-x1").indices, whole.indices);
    EXPECT_NE(row(run, "x2", slide_viewer::status_row).find("Slide 1 of 3  NORMAL  x2"), std::string::npos);
    EXPECT_NE(row(run, "x4", slide_viewer::status_row).find("NORMAL  x4"), std::string::npos);
    EXPECT_EQ(row(run, "back-x1", slide_viewer::status_row).find("x2"), std::string::npos);
    // Left and Right moved the centre, not the slide; PgDn still changes
    // slides, and the next one comes whole.
    EXPECT_EQ(count_of(run.trace(), "picture S1 0 0 shown"), 1);
    EXPECT_NE(row(run, "next", slide_viewer::status_row).find("Slide 2 of 3  NORMAL"), std::string::npos);
    EXPECT_EQ(row(run, "next", slide_viewer::status_row).find("x2"), std::string::npos);
    // + at x4, Up at the top edge, - at x1.
    EXPECT_EQ(count_of(run.trace(), " beep"), 3);
}

// A huge control database, settings file, tutorial or teacher's file (sparse,
// made by truncate) costs no more than a small one: only the records used
// are read.
TEST(SlideViewer, HugeFilesAreReadOnlyAsFarAsTheirRecordsAreUsed) {
    // The cast comes before the shift because 100 << 30 does not fit in a 32-bit int.
    const std::uintmax_t huge = std::uintmax_t(100) << 30;  // 100 GiB
    for (const std::string name : {"QVL_CTRL.DTA", "TESTSET.SET", "TESTSET.TUT", "TESTSET.TCH"}) {
        SCOPED_TRACE(name);
        Scratch scratch("view-huge");
        write_slideset(scratch.dir);
        write_file(scratch.dir / "TESTSET.TCH", tutorial_file({"SLIDE 1", "  Mine."}));
        // The teacher's text is read in TEACH, so that mode is set only when TESTSET.TCH is the
        // huge file. The other three cases show the tutorial's own text.
        write_mode(scratch.dir, name == "TESTSET.TCH" ? "TEACH" : "NORMAL", "TESTSET");
        std::error_code error;
        // The file grows behind its real contents, and the added part reads as zeros. With the
        // error argument a refusal does not throw, and the skip below then ends the whole test,
        // not just this round of the loop.
        fs::resize_file(scratch.dir / name, huge, error);
        if (error) GTEST_SKIP() << "no sparse file of 100 GiB here: " << error.message();
        // One Esc closes the text and the other leaves the viewer.
        Result run = run_viewer(scratch.dir, "t{snap text}{Esc}{Esc}");
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        // The teacher's file has no introduction, so its text opens with the SLIDE line, while the
        // tutorial opens with its introduction.
        EXPECT_EQ(row(run, "text", 1), name == "TESTSET.TCH" ? " SLIDE 1" : " TESTSET - THE INTRODUCTION");
        EXPECT_NE(row(run, "text", slide_viewer::status_row).find("The first slide"), std::string::npos);
    }
}

}  // namespace
