// QVLVIEW.EXE and the tutorial texts: the text key in the three modes, the
// notices of CREATE and TEACH, the teacher's editor, saving NAME.TCH and a
// save that fails.
#include <gtest/gtest.h>

#include <functional>

#include "companions/slide_viewer_internal.h"
#include "companions/tests/slide_fixture.h"
#include "testing/snap_pixels.h"

namespace {

using namespace companion_tests;
using Rows = std::vector<std::string>;

// Drives the slide viewer through its tutorial texts: showing and scrolling them, the slideset's
// own text against the teacher's, and the notices when a text or slideset is not there. A test
// writes the TESTSET fixture first, then changes what it needs, such as the mode in QVLSETUP.INI,
// a TESTSET.TCH or a removed file, and only then runs the keys. Snaps are compared as text rows,
// or as pixels where the slide itself must come back, and the trace counts pictures and beeps.
TEST(SlideTexts, TheTextKeyShowsTheSlidesTextAndTheSlideComesBack) {
    Scratch scratch("texts-key");
    write_slideset(scratch.dir);
    Result run = run_viewer(scratch.dir,
                            "{Right}{snap slide2}{Left}t{snap text1}{Right}{snap text2}{Right}{snap text3}{Left}"
                            "T{snap back2}t{Esc}{snap closed}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    // On the first slide the introduction comes before the slide's text.
    EXPECT_EQ(text_rows(run, "text1"),
              (Rows{" TESTSET - THE INTRODUCTION", "", " SLIDE 1  The first slide", "   One."}));
    // The hint and status rows lie below the 27 rows that text_rows reads, so they are checked by
    // themselves.
    EXPECT_EQ(row(run, "text1", slide_viewer::hint_row), " T: back to the slide");
    EXPECT_NE(row(run, "text1", slide_viewer::status_row).find("Slide 1 of 3"), std::string::npos);
    // The text follows the slide.
    EXPECT_EQ(text_rows(run, "text2"), (Rows{" SLIDE 2  The second slide", "   Two."}));
    EXPECT_EQ(text_rows(run, "text3"), (Rows{" SLIDE 3", "   Three."}));
    // Taken away, the slide is back exactly as it was.
    const auto before = testing_support::read_snap((scratch.dir / "slide2.png").string());
    // Pixels hold colour numbers, so the palette is compared as well: the same numbers under other
    // colours would look different.
    const auto after = testing_support::read_snap((scratch.dir / "back2.png").string());
    EXPECT_EQ(after.indices, before.indices);
    EXPECT_EQ(after.palette, before.palette);
    // Esc takes the text away, and only a second Esc leaves.
    EXPECT_EQ(testing_support::read_snap((scratch.dir / "closed.png").string()).indices, before.indices);
    // S2 is drawn on the first Right, when T takes the text away, and when Esc does. Passing slide
    // 2 while the text is up draws no picture.
    EXPECT_EQ(count_of(run.trace(), "picture S2 0 0 shown"), 3);
}

TEST(SlideTexts, TutorialsWithAndWithoutSlideLines) {
    // 2 + 60 + 1 + 10 + 1 + 8 = 82 characters, so the last word does not fit in 80 columns.
    const std::string long_line = "  " + std::string(60, 'a') + " " + std::string(10, 'b') + " " + std::string(8, 'c');
    struct Case {
        std::string label;
        std::vector<std::string> tutorial;
        int16_t flag;
        std::string keys;  // to the slide, then the text key
        Rows shown;
    };
    // Expected rows have one blank more at the left than the tutorial's lines, the margin of the
    // text screen; a wrapped row keeps its line's indent as well, 1 + 2 blanks. A tutorial without
    // any SLIDE line belongs to all slides, hence the same rows on the first and the last. A blank
    // line between the SLIDE line and its text stays.
    const Case cases[] = {
        {"one text for every slide, first",
         {"For all slides.", "", "  Indented."},
         1,
         "t",
         {" For all slides.", "", "   Indented."}},
        {"one text for every slide, last",
         {"For all slides.", "", "  Indented."},
         1,
         "{End}t",
         {" For all slides.", "", "   Indented."}},
        {"no tutorial", fixture_tutorial, 0, "t", {" This slideset has no tutorial text."}},
        {"a slide without its text",
         {"SLIDE 1", "One."},
         1,
         "{End}t",
         {" SLIDE 3", "", " There is no text for this slide."}},
        {"a line wider than the screen",
         {"SLIDE 1", long_line},
         1,
         "t",
         {" SLIDE 1", "   " + std::string(60, 'a') + " " + std::string(10, 'b'), "   " + std::string(8, 'c')}},
        {"blank lines at the end count for nothing",
         {"SLIDE 1", "One.", "", "", "SLIDE 2", "", "Two.", "", ""},
         1,
         "{Right}t",
         {" SLIDE 2", "", " Two."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch("texts-layout");
        // Options not named keep their defaults, so the slideset is installed in each case.
        write_slideset(scratch.dir, {.tutorial = c.tutorial, .tutorial_flag = c.flag});
        // The first Esc closes the text, the second leaves the viewer.
        Result run = run_viewer(scratch.dir, c.keys + "{snap text}{Esc}{Esc}");
        EXPECT_EQ(text_rows(run, "text"), c.shown);
    }
    // A tutorial file that is missing although the record says there is one.
    Scratch scratch("texts-missing");
    write_slideset(scratch.dir);
    // Removed after write_slideset, so that the installed record still has its tutorial flag set
    // and the viewer expects the file.
    fs::remove(scratch.dir / "TESTSET.TUT");
    Result run = run_viewer(scratch.dir, "t{snap text}{Esc}{Esc}");
    EXPECT_EQ(text_rows(run, "text"), Rows{" The tutorial file TESTSET.TUT is missing or cannot be read."});
}

TEST(SlideTexts, ALongTextScrolls) {
    std::vector<std::string> tutorial{"SLIDE 1"};
    // With the SLIDE line there are 61 lines, and "line i" is the text's line i + 1.
    for (int i = 1; i <= 60; ++i) tutorial.push_back("  line " + std::to_string(i));
    Scratch scratch("texts-scroll");
    write_slideset(scratch.dir, {.tutorial = tutorial});
    Result run = run_viewer(scratch.dir,
                            "t{snap top}{Up}{Down}{snap down}{PgDn}{snap page}{PgDn}{snap end}{PgDn}{Down}{PgUp}"
                            "{snap back}{Right}{snap next}{Esc}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "top", 1), " SLIDE 1");
    EXPECT_EQ(row(run, "top", 27), "   line 26");
    // Row 28 stays blank although more text follows, because the text area ends at row 27.
    EXPECT_EQ(row(run, "top", 28), "");
    EXPECT_NE(row(run, "top", slide_viewer::hint_row).find("lines 1-27 of 61"), std::string::npos);
    EXPECT_EQ(row(run, "down", 1), "   line 1");
    EXPECT_EQ(row(run, "page", 1), "   line 27");  // a page on, keeping one line
    EXPECT_EQ(row(run, "end", 1), "   line 34");
    EXPECT_EQ(row(run, "end", 27), "   line 60");
    EXPECT_NE(row(run, "end", slide_viewer::hint_row).find("lines 35-61 of 61"), std::string::npos);
    EXPECT_EQ(row(run, "back", 1), "   line 8");
    EXPECT_EQ(count_of(run.trace(), " beep"), 3);  // Up at the top; PgDn and Down at the end
    // The next slide's text starts at its top.
    EXPECT_EQ(text_rows(run, "next"), (Rows{" SLIDE 2", "", " There is no text for this slide."}));
}

TEST(SlideTexts, CreateAndTeachAreForTheNamedSlidesetOnly) {
    for (const std::string mode : {"CREATE", "TEACH"}) {
        SCOPED_TRACE(mode);
        Scratch scratch("texts-named");
        write_slideset(scratch.dir);
        // The setup file names OTHERSET while the installed record is TESTSET's, so the two
        // disagree in both modes.
        write_mode(scratch.dir, mode, "OTHERSET");
        Result run = run_viewer(scratch.dir, "{snap notice}x");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(row(run, "notice", 1),
                  mode + " mode names the slideset OTHERSET, but TESTSET is the slideset installed.");
        EXPECT_EQ(row(run, "notice", 2), "Only the named slideset can be used. Install OTHERSET with Slide Management");
        EXPECT_EQ(row(run, "notice", 3), "on the menu, or choose another mode with Tutorial Modes.");
        EXPECT_EQ(row(run, "notice", 5), "Press any key to leave");
        // The refusal comes before any slide is drawn, and the one key that answers the notice
        // ends the run.
        EXPECT_EQ(count_of(run.trace(), "picture "), 0);
        EXPECT_FALSE(fs::exists(scratch.dir / "OTHERSET.TCH"));
    }
}

TEST(SlideTexts, TeachShowsTheTeachersOwnText) {
    Scratch scratch("texts-teach");
    write_slideset(scratch.dir);
    write_mode(scratch.dir, "TEACH", "TESTSET");
    write_file(scratch.dir / "TESTSET.TCH",
               tutorial_file({"My lesson.", "SLIDE 1  Look", "  Mine.", "SLIDE 3", "  Last."}));
    Result run = run_viewer(scratch.dir, "t{snap one}{Right}{snap two}{Right}{snap three}{Esc}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    // The blank row after "My lesson." is not in the file: the viewer sets the introduction apart
    // from the slide's text itself.
    EXPECT_EQ(text_rows(run, "one"), (Rows{" My lesson.", "", " SLIDE 1  Look", "   Mine."}));
    // TESTSET.TUT does have a text for slide 2, but TEACH does not fall back on it; the message
    // names the teacher's file instead.
    EXPECT_EQ(text_rows(run, "two"), (Rows{" SLIDE 2", "", " There is no text for this slide in TESTSET.TCH."}));
    EXPECT_EQ(text_rows(run, "three"), (Rows{" SLIDE 3", "   Last."}));
}

TEST(SlideTexts, TeachWithoutTheTeachersFileSaysToWriteItFirst) {
    Scratch scratch("texts-no-own");
    write_slideset(scratch.dir);
    write_mode(scratch.dir, "TEACH", "TESTSET");
    // Here x only dismisses the notice and the slides follow, unlike the notice for a wrong
    // slideset, which ends the program.
    Result run = run_viewer(scratch.dir, "{snap notice}x{snap slide}t{snap text}{Esc}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "notice", 1), "TEACH mode shows your own text for TESTSET, kept in TESTSET.TCH,");
    EXPECT_EQ(row(run, "notice", 2), "but there is no TESTSET.TCH in this directory yet.");
    EXPECT_EQ(row(run, "notice", 3), "Write it in CREATE mode first: choose CREATE for TESTSET in Tutorial Modes");
    EXPECT_EQ(row(run, "notice", 6), "Press any key to see the slides without a text");
    EXPECT_NE(row(run, "slide", slide_viewer::status_row).find("Slide 1 of 3  TEACH"), std::string::npos);
    // The text key still answers, with the reason in place of a text, although the fixture's own
    // tutorial is there.
    EXPECT_EQ(text_rows(run, "text"), Rows{" There is no TESTSET.TCH yet: write it in CREATE mode first."});
    EXPECT_FALSE(fs::exists(scratch.dir / "TESTSET.TCH"));  // nothing made by looking for it
}

}  // namespace
