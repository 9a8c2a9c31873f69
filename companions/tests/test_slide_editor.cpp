// QVLVIEW.EXE in CREATE mode: the teacher's editor, its keys and limits,
// NAME.TCH saved whole and read back in TEACH, and a save that fails.
#include <gtest/gtest.h>

#include <functional>

#include "companions/slide_viewer_internal.h"
#include "companions/tests/slide_fixture.h"

namespace {

using namespace companion_tests;
using Rows = std::vector<std::string>;
using tutorial::Lines;

tutorial::Text saved_text(const fs::path& dir) {
    return tutorial::text_of(tutorial::lines_of(read_file(dir / "TESTSET.TCH")));
}

TEST(SlideEditor, TheTeachersTextIsSavedAndTaughtSlideBySlide) {
    Scratch scratch("editor-save");
    write_slideset(scratch.dir);
    write_mode(scratch.dir, "CREATE", "TESTSET");
    // Slide 1 starts from the slideset's own text, introduction first; the
    // cursor is on the slide's first line of its own.
    Result run = run_viewer(scratch.dir,
                            "e{snap editor}{End} More.{snap typed}{Esc}{snap after}{Right}e{End}{Enter}  Look closely."
                            "{Esc}{F2}{snap saved}t{snap text}{Esc}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "editor", 1), "Slide 1: your text for TESTSET.TCH            line 4, column 1   390 lines left");
    EXPECT_EQ(row(run, "editor", 3), "TESTSET - THE INTRODUCTION");
    EXPECT_EQ(row(run, "editor", 5), "SLIDE 1  The first slide");
    EXPECT_EQ(row(run, "editor", 6), "\u2588 One.");  // the cursor, on the line's first blank
    EXPECT_EQ(row(run, "typed", 6), "  One. More.\u2588");
    EXPECT_NE(row(run, "after", slide_viewer::status_row).find("CREATE  not saved"), std::string::npos);
    EXPECT_EQ(row(run, "saved", slide_viewer::status_row).substr(0, 20), " Saved in TESTSET.TC");
    EXPECT_EQ(row(run, "saved", slide_viewer::status_row).find("not saved"), std::string::npos);
    EXPECT_EQ(text_rows(run, "text"), (Rows{" SLIDE 2  The second slide", "   Two.", "   Look closely."}));

    // The file: 400 records of 86 bytes, every slide under its SLIDE line.
    const std::string bytes = read_file(scratch.dir / "TESTSET.TCH");
    ASSERT_EQ(bytes.size(), 34400u);
    EXPECT_EQ(bytes.substr(0, 86), std::string("TESTSET - THE INTRODUCTION") + std::string(58, ' ') + "\r\n");
    EXPECT_EQ(tutorial::lines_of(bytes),
              (Lines{"TESTSET - THE INTRODUCTION", "", "SLIDE 1  The first slide", "  One. More.", "",
                     "SLIDE 2  The second slide", "  Two.", "  Look closely.", "", "SLIDE 3", "  Three."}));
    EXPECT_EQ(count_of(run.trace(), "write TESTSET.TCH"), 1);

    // TEACH shows it with those slides.
    write_mode(scratch.dir, "TEACH", "TESTSET");
    fs::remove(scratch.dir / "trace.log");  // a trace goes on from run to run
    Result teach = run_viewer(scratch.dir, "t{snap one}{Right}{snap two}{Esc}{Esc}");
    EXPECT_EQ(text_rows(teach, "one"),
              (Rows{" TESTSET - THE INTRODUCTION", "", " SLIDE 1  The first slide", "   One. More."}));
    EXPECT_EQ(text_rows(teach, "two"), text_rows(run, "text"));
    EXPECT_EQ(count_of(teach.trace(), "write "), 0);  // TEACH writes nothing
}

TEST(SlideEditor, LeavingTheViewerSavesAndTheNextEditStartsFromTheFile) {
    Scratch scratch("editor-leave");
    write_slideset(scratch.dir, {.tutorial_flag = 0});  // no tutorial of its own: captions head the slides
    write_mode(scratch.dir, "CREATE", "TESTSET");
    Result run = run_viewer(scratch.dir, "{End}e{snap empty}Third.{Esc}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "empty", 3), "SLIDE 3");
    EXPECT_EQ(row(run, "empty", 4), "\u2588");  // the cursor on a line of its own
    EXPECT_EQ(tutorial::lines_of(read_file(scratch.dir / "TESTSET.TCH")),
              (Lines{"SLIDE 1  The first slide", "SLIDE 2  The second slide", "SLIDE 3", "Third."}));
    // Nothing edited: nothing written on leaving.
    fs::remove(scratch.dir / "trace.log");
    Result again = run_viewer(scratch.dir, "{End}e{snap own}{Esc}{Esc}");
    EXPECT_EQ(row(again, "own", 4), "Third.");
    EXPECT_EQ(count_of(again.trace(), "write "), 0);
}

TEST(SlideEditor, KeysAndLimits) {
    struct Case {
        std::string keys;  // in the editor of slide 2: "SLIDE 2  Two", "abc", "def", cursor on the a
        Lines slide;       // slide 2's text saved
        int beeps;
    };
    const std::string long_run(81, 'x');
    const Case cases[] = {
        {"x", {"SLIDE 2  Two", "xabc", "def"}, 0},
        {"{End}x", {"SLIDE 2  Two", "abcx", "def"}, 0},
        {"{Right}{Bksp}", {"SLIDE 2  Two", "bc", "def"}, 0},
        {"{Del}", {"SLIDE 2  Two", "bc", "def"}, 0},
        {"{End}{Del}", {"SLIDE 2  Two", "abcdef"}, 0},
        {"{Right}{Enter}", {"SLIDE 2  Two", "a", "bc", "def"}, 0},
        {"{Bksp}", {"SLIDE 2  Twoabc", "def"}, 0},  // onto the SLIDE line's end
        {"{Left}!", {"SLIDE 2  Two!", "abc", "def"}, 0},
        {"{Down}{Down}{Down}{Home}-", {"SLIDE 2  Two", "abc", "-def"}, 0},
        {"{End}" + long_run + "y", {"SLIDE 2  Two", "abc" + long_run, "def"}, 1},  // 84 characters at most
        // The SLIDE line stays a SLIDE 2 line, and no other line becomes one.
        {"{Up}{Home}x", {"SLIDE 2  Two", "abc", "def"}, 1},
        {"{Up}{Home}{Del}", {"SLIDE 2  Two", "abc", "def"}, 1},
        {"{Up}{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}", {"SLIDE 2", "abc", "def"}, 1},
        {"{Up}{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Right}5", {"SLIDE 2  Two", "abc", "def"}, 1},
        {"{Up}{Home}{Enter}", {"SLIDE 2  Two", "abc", "def"}, 1},
        {"{End}{Enter}SLIDE 3", {"SLIDE 2  Two", "abc", "SLIDE", "def"}, 1},
        {"{Up}{End}{Del}", {"SLIDE 2  Twoabc", "def"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Scratch scratch("editor-keys");
        write_slideset(scratch.dir);
        write_mode(scratch.dir, "CREATE", "TESTSET");
        write_file(scratch.dir / "TESTSET.TCH", tutorial_file({"SLIDE 1", "SLIDE 2  Two", "abc", "def"}));
        Result run = run_viewer(scratch.dir, "{Right}e" + c.keys + "{F2}{Esc}{Esc}");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(saved_text(scratch.dir).slides[2], c.slide);
        EXPECT_EQ(count_of(run.trace(), " beep"), c.beeps);
    }
}

TEST(SlideEditor, TheWholeFileHolds400Lines) {
    Lines full{"SLIDE 1"};
    for (int i = 0; i < 397; ++i) full.push_back("x");
    full.insert(full.end(), {"SLIDE 2", "y"});
    ASSERT_EQ(full.size(), 400u);
    Scratch scratch("editor-full");
    write_slideset(scratch.dir, {.tutorial_flag = 0});
    write_mode(scratch.dir, "CREATE", "TESTSET");
    write_file(scratch.dir / "TESTSET.TCH", tutorial_file(full));
    // Slide 3 had no text: its SLIDE line is the 401st, so the file cannot
    // be saved until a line goes.
    Result run = run_viewer(scratch.dir, "{Right}e{snap full}{End}{Enter}z{Esc}{F2}{snap too-long}x{Esc}x{snap ask}y");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(row(run, "full", 1).find("-1 lines left"), std::string::npos) << row(run, "full", 1);
    EXPECT_EQ(row(run, "too-long", 1), " Your text cannot be saved in TESTSET.TCH: 401 lines, 1 more than the 400 a");
    EXPECT_EQ(count_of(run.trace(), " beep"), 1);                                 // Enter refused; z went onto the line
    EXPECT_EQ(tutorial::lines_of(read_file(scratch.dir / "TESTSET.TCH")), full);  // as it was
}

TEST(SlideEditor, ASaveThatFailsKeepsTheTextAndAsksBeforeLeaving) {
    struct Case {
        std::string label;
        std::function<void(const fs::path&)> prepare;
        std::map<std::string, std::string> env;
        std::string reason;
    };
    const Case cases[] = {
        {"write-protected directory",
         [](const fs::path& d) { testing_support::make_read_only(d); },
         {},
         "Permission denied"},
        {"a directory of that name",
         [](const fs::path& d) { fs::create_directory(d / "TESTSET.TCH"); },
         {},
         "it cannot be read, so it is kept as it is"},
        {"read-only file",
         [](const fs::path& d) {
             write_file(d / "TESTSET.TCH", tutorial_file({"SLIDE 1", "  One."}));
             testing_support::make_read_only(d / "TESTSET.TCH");
         },
         {},
         "Permission denied"},
        {"the disc fails", [](const fs::path&) {}, {{"QVL_FAULTS", "write:TESTSET.TCH"}}, "Device I/O error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The package in a directory of its own, the snaps beside it.
        Scratch scratch("editor-fails");
        const fs::path package = scratch.dir / "package";
        fs::create_directory(package);
        write_slideset(package);
        write_mode(package, "CREATE", "TESTSET");
        c.prepare(package);
        const fs::path own = package / "TESTSET.TCH";
        const std::string before = fs::is_regular_file(own) ? read_file(own) : "";
        std::map<std::string, std::string> env = c.env;
        env["QVL_SNAP_DIR"] = scratch.dir.string();
        env["QVL_TRACE"] = (scratch.dir / "trace.log").string();
        Result run = run_viewer(package,
                                "e{End} Kept.{F2}{snap failed}x{Esc}t{snap kept}t{Esc}x{snap ask}n{snap stayed}"
                                "{Esc}x{snap ask-again}y",
                                env);
        run.dir = scratch.dir;
        testing_support::make_writable(package);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(row(run, "failed", 1), " TESTSET.TCH cannot be written: " + c.reason + ".");
        EXPECT_EQ(row(run, "failed", 3), " Your text is kept while the viewer runs. Make the file or its directory");
        EXPECT_EQ(text_rows(run, "kept").back(), "   One. Kept.");
        EXPECT_EQ(row(run, "ask", 3), " Leave without saving? (Y/N)");
        EXPECT_NE(row(run, "stayed", slide_viewer::status_row).find("CREATE  not saved"), std::string::npos);
        EXPECT_EQ(row(run, "ask-again", 3), " Leave without saving? (Y/N)");
        // Nothing half-written, nothing left beside it.
        if (fs::is_regular_file(own)) {
            EXPECT_EQ(read_file(own), before);
        }
        for (const auto& entry : fs::directory_iterator(package))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

}  // namespace
