// QVLman.EXE: the guide's lines as the screen shows them, paging and its
// ends, the missing guide, and the hand-back.
#include <gtest/gtest.h>

#include "companions/guide_viewer_internal.h"
#include "companions/tests/support.h"

namespace {

using namespace companion_tests;

const fs::path program = fs::path(QVL_BIN_DIR) / "QVLman.EXE";

TEST(GuideLines, LongLinesWrapTabsExpandAndHeadingsAreFound) {
    struct Case {
        std::string label, text;
        std::vector<std::string> lines;
    };
    // Up to the end of "tail" this is 5 + 70 + 5 = 80 characters, exactly one row, so only "end"
    // may move down.
    const std::string words = "word " + std::string(70, 'a') + " tail end";  // 84 characters
    // The stalling case has 4 blanks and 100 letters. Breaking at the last blank would break
    // inside the indent and give the same line again for ever, so the word is cut: 4 + 76 fill a
    // row and 4 + 24 remain. In the tab case a stands in column 0, b in column 8 and c, two tabs
    // on, in column 24. The last case shows that blanks at a line's end are dropped.
    const Case cases[] = {
        {"line ends of DOS and Unix, end-of-file mark", "one\r\ntwo\nthree\x1A", {"one", "two", "three"}},
        {"empty lines kept", "a\n\nb\n", {"a", "", "b"}},
        {"wrapped at the last blank that fits", words, {"word " + std::string(70, 'a') + " tail", "end"}},
        {"no blank: cut at 80", std::string(85, 'x'), {std::string(80, 'x'), std::string(5, 'x')}},
        {"the continuation keeps the indent",
         "   " + std::string(70, 'b') + " cccccccccc dd",
         {"   " + std::string(70, 'b'), "   cccccccccc dd"}},
        {"an indent of one long word cannot stall",
         "    " + std::string(100, 'y'),
         {"    " + std::string(76, 'y'), "    " + std::string(24, 'y')}},
        {"tabs to the next multiple of 8", "a\tb\t\tc", {"a       b               c"}},
        {"a line of exactly 80 stays whole", std::string(80, 'z'), {std::string(80, 'z')}},
        {"a carriage return alone ends a line", "a\rb\r\n\x1A", {"a", "b"}},
        {"a last line without a line end", "a\n  ", {"a", ""}},
    };
    for (const Case& c : cases) {
        std::vector<guide_viewer::Line> lines = guide_viewer::screen_lines(c.text);
        std::vector<std::string> texts;
        for (const auto& line : lines) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines) << c.label;
    }

    auto headings = [](const std::string& text) {
        std::vector<bool> out;
        for (const auto& line : guide_viewer::screen_lines(text)) out.push_back(line.heading);
        return out;
    };
    // Both the title and the rule under it are flagged, so a heading takes two rows.
    EXPECT_EQ(headings("TITLE\n=====\ntext\n"), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(headings("Part\n----\n"), (std::vector<bool>{true, true}));
    // Byte CD is the double horizontal line of code page 437, which counts as a rule just as = and
    // - do.
    EXPECT_EQ(headings("Box\n\xCD\xCD\xCD\n"), (std::vector<bool>{true, true}));
    EXPECT_EQ(headings("\n====\ntext\n"), (std::vector<bool>{false, false, false}));  // no line above it
    // A dash within text is no rule, and a single line has nothing above it to head.
    EXPECT_EQ(headings("a - b\n"), (std::vector<bool>{false}));
}

// A line of a whole guide's length is broken row by row as a short one is,
// and a limit stops the breaking once it is passed.
TEST(GuideLines, AHugeLineBreaksIntoRowsThatMakeItUp) {
    std::string text;
    // Words are w and one to three digits, so a row can be checked for being full without knowing
    // where it breaks.
    for (int n = 0; text.size() < 3'000'000; ++n) text += "w" + std::to_string(n % 1000) + " ";
    // The blank after the last word goes, because joining the rows with single blanks below could
    // not bring it back.
    text.pop_back();
    std::vector<guide_viewer::Line> lines = guide_viewer::screen_lines(text);
    std::string joined;
    for (const auto& line : lines) {
        ASSERT_LE(line.text.size(), 80u);
        // The address tells the last row from the others, which works because line is a reference
        // into lines. Only the last row may be short: elsewhere a word of 4 and its blank would
        // still have fitted after 75 characters.
        if (&line != &lines.back()) {
            ASSERT_GE(line.text.size(), 75u);  // words are 5 at most
        }
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, text);
    // One row more than the limit comes back, which tells a text that was too long from one that
    // just fits.
    EXPECT_EQ(guide_viewer::screen_lines(text, 1000).size(), 1001u);
    // Empty lines count towards the limit too, not only rows made by wrapping.
    EXPECT_EQ(guide_viewer::screen_lines(std::string(5000, '\n'), 10).size(), 11u);
}

// A guide of `count` lines "LINE 1", "LINE 2", ...
std::string numbered_guide(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "LINE " + std::to_string(n) + "\r\n";
    return text;
}

TEST(GuideViewer, PagesThroughTheGuideAndStopsAtItsEnds) {
    Scratch scratch("guide-pages");
    write_file(scratch.dir / "manual.asc", numbered_guide(60));
    // 23 text rows: row 2 holds the top line, row 24 the 23rd below it.
    Result run = testing_support::run_program(
        program, scratch.dir,
        "{snap start}{Up}{snap up-at-start}{PgUp}{Down}{snap down}{PgDn}{snap page2}{PgDn}{snap page3}"
        "{PgDn}{snap past-end}{Down}{Home}{snap home}{End}{snap end}{Up}{snap up}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    struct Expect {
        std::string snap;
        int top;
    };
    // The last top line is 60 - 23 + 1 = 38. PgDn moves a full 23 lines, from 2 to 25, and the
    // next one would reach 48 but is held at 38. Home and End go straight to 1 and 38.
    const Expect expected[] = {{"start", 1},     {"up-at-start", 1}, {"down", 2}, {"page2", 25}, {"page3", 38},
                               {"past-end", 38}, {"home", 1},        {"end", 38}, {"up", 37}};
    for (const Expect& e : expected) {
        EXPECT_EQ(row(run, e.snap, 2), "LINE " + std::to_string(e.top)) << e.snap;
        // 22 lines follow the top one: top 1 ends at 23, top 38 at 60.
        int bottom = std::min(60, e.top + 22);
        EXPECT_EQ(row(run, e.snap, 24), "LINE " + std::to_string(bottom)) << e.snap;
        EXPECT_NE(row(run, e.snap, 1).find("Lines " + std::to_string(e.top) + "-" + std::to_string(bottom) + " of 60"),
                  std::string::npos)
            << e.snap;
    }
    EXPECT_NE(row(run, "start", 25).find("Esc leaves the guide"), std::string::npos);
    // Up and PgUp on the first page, PgDn and Down on the last: four beeps.
    EXPECT_EQ(count_of(run.trace(), " beep"), 4);
}

TEST(GuideViewer, AShortGuideFitsOnOnePageAndShowsCodePage437) {
    Scratch scratch("guide-short");
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the 5 would become part of it.
    write_file(scratch.dir / "manual.asc",
               "\xC9\xCD\xBB Guide\r\nPrice \x9C"
               "5\r\n" +
                   std::string(90, 'w') + "\r\n");
    // The four rows fit on one page, so End and PgDn have nowhere to go and the snap shows the
    // guide from its top.
    Result run = testing_support::run_program(program, scratch.dir, "{End}{PgDn}{snap page}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "page", 2), "╔═╗ Guide");
    EXPECT_EQ(row(run, "page", 3), "Price £5");
    EXPECT_EQ(row(run, "page", 4), std::string(80, 'w'));
    EXPECT_EQ(row(run, "page", 5), std::string(10, 'w'));
    EXPECT_EQ(row(run, "page", 6), "");
    EXPECT_EQ(count_of(run.trace(), " beep"), 1);  // End stays silent, PgDn beeps
}

TEST(GuideViewer, MissingOrEmptyGuideIsAClearNotice) {
    for (bool empty : {false, true}) {
        Scratch scratch("guide-missing");
        if (empty) write_file(scratch.dir / "manual.asc", "");
        Result run = testing_support::run_program(program, scratch.dir, "{snap notice}x");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(row(run, "notice", 1), "The user guide, manual.asc, is missing from this directory or empty.");
        EXPECT_EQ(row(run, "notice", 4), "Press any key to leave");
        // The snap and the trace are left out by files_in, so the set shows that the program did
        // not make a manual.asc of its own.
        EXPECT_EQ(files_in(scratch.dir), empty ? std::set<std::string>{"manual.asc"} : std::set<std::string>{});
    }
}

TEST(GuideViewer, HandsBackToTheMenuWhenTheMenuStartedIt) {
    struct Case {
        std::string label, caller;
        bool setup_file, back_to_menu;
    };
    // The second case holds QVLMENU in the middle of another record, so finding the name anywhere
    // in the caller's text is enough.
    const Case cases[] = {
        {"started by the menu", "CALLEDFROM=QVLMENU", true, true},
        {"menu text inside the record", "XX=QVLMENUYY", true, true},
        {"started at the prompt", "CALLEDFROM=SELF", true, false},
        {"no setup file", "", false, false},
    };
    for (const Case& c : cases) {
        Scratch scratch("guide-back");
        write_file(scratch.dir / "manual.asc", numbered_guide(3));
        write_menu_stand_in(scratch.dir);
        if (c.setup_file) write_setup(scratch.dir, c.caller);
        // Taken before the run, to be compared with the file afterwards.
        const std::string setup_before = read_file(scratch.dir / "QVLSETUP.INI");
        Result run = testing_support::run_program(program, scratch.dir, "{PgDn}{Esc}");
        EXPECT_EQ(run.exit_code, 0) << c.label;
        EXPECT_EQ(fs::exists(scratch.dir / "menu-mark"), c.back_to_menu) << c.label;
        if (!c.back_to_menu) {
            EXPECT_NE(run.trace().find("exit 0"), std::string::npos) << c.label;
        }
        // Nothing written: the setup file as it was, a missing one still missing.
        EXPECT_EQ(fs::exists(scratch.dir / "QVLSETUP.INI"), c.setup_file) << c.label;
        EXPECT_EQ(read_file(scratch.dir / "QVLSETUP.INI"), setup_before) << c.label;
    }
}

}  // namespace
