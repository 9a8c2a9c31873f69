// The title page, the introductory notice and the page loop end to end,
// over a fixture catalogue whose records name their own numbers: which
// records stand on which rows, the prompts, paging with its refusals, the
// flushes of typed-ahead keys, and records shown byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/tests/support.h"

namespace {

using namespace catalogue_tests;

std::string record_name(int r) {
    char name[16];
    std::snprintf(name, sizeof name, "R%03d", r);
    return name;
}

// Rows first_row to first_row + 14 hold records first to first + 14 from
// column 6, each with its "#" in column 75; the rows around hold none.
void expect_block(const Result& run, const std::string& snap, int first, int first_row) {
    for (int i = 0; i < catalogue::shown_records; ++i) {
        EXPECT_EQ(cells(run, snap, first_row + i, 6, 9), record_name(first + i)) << snap << " row " << first_row + i;
        EXPECT_EQ(cells(run, snap, first_row + i, 75, 75), "#") << snap << " row " << first_row + i;
    }
    const std::string shown = run.text(snap).empty() ? "" : read_file(run.dir / (snap + ".txt"));
    EXPECT_EQ(count_of(shown, "#"), catalogue::shown_records) << snap;
    EXPECT_EQ(shown.find('~'), std::string::npos) << snap;  // the 71st character never shows
}

TEST(CataloguePages, EachItemShowsItsFifteenRecordsOnItsRows) {
    struct Case {
        std::string keys;  // from page 1
        int first_record;
        int first_row;
    };
    const std::vector<Case> cases = {
        {"1", 17, 15},
        {"2", 33, 15},
        {"3", 49, 15},
        {"4", 65, 15},
        {"5", 81, 2},
        {"6", 97, 2},
        {"{PgDn}1", 113, 15},
        {"{PgDn}2", 129, 15},
        {"{PgDn}3", 145, 15},
        {"{PgDn}4", 161, 15},
        {"{PgDn}5", 177, 2},
        {"{PgDn}6", 193, 2},
        {"{PgDn}{PgUp}1", 17, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Scratch dir("items");
        lay_out_numbered(dir);
        Result run = run_viewer(dir, to_page_1 + c.keys + "{snap item}x{snap cleared}{Esc}x");
        EXPECT_EQ(run.exit_code, 0);
        expect_block(run, "item", c.first_record, c.first_row);
        auto shown = pixels(run, "item");
        ASSERT_EQ(shown.width, 640);
        if (c.first_row == 15) {
            EXPECT_EQ(cells(run, "item", 2, 2, 25), " Press anykey to clear!");
            EXPECT_EQ(shown.at(140, 404), pixels(run, "cleared").at(140, 404));  // no white panel
        } else {
            EXPECT_EQ(cells(run, "item", 28, 30, 53), " Press anykey to clear!");
            // The white panel around the prompt, from (136, 400) to (496, 476).
            for (auto [x, y] : {std::pair{136, 400}, std::pair{496, 476}, std::pair{200, 420}, std::pair{450, 470}})
                EXPECT_EQ(shown.at(x, y), 15) << x << "," << y;
            EXPECT_NE(shown.at(135, 420), 15);
            EXPECT_NE(shown.at(497, 420), 15);
        }
        // Any key clears the text: the page is drawn again, the label is not.
        EXPECT_EQ(count_of(read_file(dir / "cleared.txt"), "R0"), 0);
        EXPECT_EQ(count_of(read_file(dir / "cleared.txt"), "R1"), 0);
    }
}

TEST(CataloguePages, TheNoticeIsBlockZeroUnderItsHeaderDrawnInTheTitleRamp) {
    Scratch dir("notice");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, "x{snap notice}x{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "notice", 4, 12, 67), "KORVAN EQUIPMENT: QUALITY INSTRUMENTS AT ECONOMIC PRICES");
    EXPECT_EQ(cells(run, "notice", 6, 10, 70), "(Please note prices and range are subject to change. Prices");
    EXPECT_EQ(cells(run, "notice", 7, 10, 70), "should be seen as a guide to relative costs. Please read the");
    EXPECT_EQ(cells(run, "notice", 8, 10, 70), "notice below then PRESS ANY KEY to view the catalogue...)");
    expect_block(run, "notice", 1, 15);
    // No clear prompt for the notice.
    EXPECT_EQ(row(run, "notice", 2).find("Press"), std::string::npos);
    EXPECT_EQ(row(run, "notice", 28).find("Press"), std::string::npos);
    auto shown = pixels(run, "notice");
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{50, 20}, std::pair{580, 140}})
        EXPECT_EQ(shown.at(x, y), 15) << x << "," << y;
    EXPECT_EQ(shown.at(51, 21), 0);
    for (auto [x, y] : {std::pair{300, 141}, std::pair{581, 80}, std::pair{300, 19}, std::pair{49, 80}})
        EXPECT_EQ(shown.at(x, y), 0) << x << "," << y;  // just outside the inner frame

    // Drawn while the title's ramp is in force; the pages' ramp comes in
    // before the key that leaves it.
    const std::string after_title = trace_from(run, "picture page0 32 16 shown");
    ASSERT_FALSE(after_title.empty());
    const size_t pages_ramp = after_title.find(" palette 0 4 4 4\n");
    ASSERT_NE(pages_ramp, std::string::npos);
    EXPECT_LT(pages_ramp, after_title.find(" snap notice\n"));
    EXPECT_EQ(after_title.substr(0, pages_ramp).find(" picture "), std::string::npos);
    EXPECT_NE(run.trace().find(" palette 0 13 7 20\n"), std::string::npos);  // the title's ramp
}

TEST(CataloguePages, TheTitlePageWaitsThreeSecondsUnlessAKeyComes) {
    Scratch dir("title");
    lay_out_numbered(dir);
    Result timed = run_viewer(dir, "{snap title}{wait 4}{snap notice}x{Esc}x");
    const std::string trace = timed.trace();
    EXPECT_NE(trace.find(" wait 3.000\n"), std::string::npos);
    const double shown = time_of(trace, "picture page0 32 16 shown");
    const double next = time_of(trace, "snap notice");
    EXPECT_GE(next - shown, 3.0);
    EXPECT_LT(next - shown, 4.5);
    EXPECT_EQ(cells(timed, "notice", 15, 6, 9), "R001");
}

TEST(CataloguePages, PagingPastEitherEndBeepsAndKeepsThePage) {
    struct Case {
        std::string keys;  // from page 1
        std::string refused;
        std::string label;
        std::string while_beeping;
    };
    for (const Case& c : {Case{"{PgUp}", "key {PgUp}", " Page:  1", " Page: FIRST!"},
                          Case{"{PgDn}{PgDn}", "key {PgDn}\n", " Page:  2", " Page:  LAST!"}}) {
        SCOPED_TRACE(c.keys);
        Scratch dir("paging");
        lay_out_numbered(dir);
        Result run = run_viewer(dir, to_page_1 + c.keys + "{snap after}{Esc}x", {{"QVL_SNAP_AT_BEEP", "bell"}});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(cells(run, "bell1", 1, 32, 44), c.while_beeping);
        EXPECT_FALSE(fs::exists(dir / "bell2.txt"));
        EXPECT_EQ(cells(run, "after", 1, 32, 44), c.label);
        // The refused key: a beep of 0.2 s, while " Page: FIRST!" or
        // " Page:  LAST!" stands, and no picture.
        std::string trace = run.trace();
        size_t refused = trace.rfind(c.refused);
        ASSERT_NE(refused, std::string::npos);
        std::string after = trace.substr(refused);
        EXPECT_EQ(after.substr(0, after.find(" snap after")).find(" picture "), std::string::npos);
        EXPECT_EQ(count_of(after, " beep\n"), 1);
        EXPECT_GE(time_of(after, "snap after") - time_of(after, " beep"), 0.2);
    }
}

TEST(CataloguePages, PagingDrawsThePageAndItsLabel) {
    Scratch dir("turning");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "{snap one}{PgDn}{snap two}{PgUp}{snap back}{Esc}x");
    EXPECT_EQ(cells(run, "one", 1, 32, 44), " Page:  1");
    EXPECT_EQ(cells(run, "two", 1, 32, 44), " Page:  2");
    EXPECT_EQ(cells(run, "back", 1, 32, 44), " Page:  1");
    EXPECT_EQ(colour_at(run, "two", 1, 40), 'f');
    const std::string trace = run.trace();
    EXPECT_LT(trace.find("picture page2 0 0 shown"), trace.find("snap two"));
    EXPECT_EQ(count_of(trace, "picture page1 0 0 shown"), 2);
    EXPECT_EQ(count_of(trace, " beep\n"), 0);
}

TEST(CataloguePages, OtherKeysChangeNothing) {
    Scratch dir("other-keys");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "{snap before}70aZ{Up}{Left}{Home}{F1}{Enter} {snap after}{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(dir / "before.txt"), read_file(dir / "after.txt"));
    EXPECT_EQ(read_file(dir / "before.png"), read_file(dir / "after.png"));
    EXPECT_EQ(count_of(run.trace(), " picture "), 2);  // the title and page 1
}

TEST(CataloguePages, EscOnAnItemTextOnlyClearsIt) {
    Scratch dir("esc-clears");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "1{Esc}{snap cleared}{Esc}{snap form}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(read_file(dir / "cleared.txt"), "R017"), 0);
    // The page is drawn again over the label, which is not printed again.
    EXPECT_EQ(cells(run, "cleared", 1, 32, 44).find("Page:"), std::string::npos);
    EXPECT_EQ(run.text("cleared").size(), 30u);
    EXPECT_EQ(run.text("form").size(), 25u);
}

TEST(CataloguePages, TheTitlePagesFlushTakesTenKeysTypedAhead) {
    // Ten keys typed on the title page go with its wait, and the notice
    // waits for a key of its own; an eleventh is left to end the notice.
    struct Case {
        std::string ahead;
        bool notice_waits;
    };
    for (const Case& c : {Case{"abcdefghij", true}, Case{"abcdefghijk", false}}) {
        SCOPED_TRACE(c.ahead);
        Scratch dir("flush-title");
        lay_out_numbered(dir);
        Result run = run_viewer(dir, "{ahead " + c.ahead + "}{snap next}x{Esc}x");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(cells(run, "next", 15, 6, 9) == "R001", c.notice_waits);
        EXPECT_EQ(cells(run, "next", 1, 32, 44) == " Page:  1", !c.notice_waits);
    }
}

TEST(CataloguePages, KeysTypedOnAnItemTextAfterTheFirstAreLost) {
    // The first key clears the text; the loop's flush of 20 takes all the
    // rest a full buffer holds: no other item, no other page.
    Scratch dir("flush-item");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "1{ahead x2{PgDn}3456{PgDn}12345{Esc}}{snap page}{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(read_file(dir / "page.txt"), "#"), 0);
    // Page 1 drawn once for the loop and once to clear the one item.
    EXPECT_EQ(count_of(run.trace(), "picture page1 0 0 shown"), 2);
    EXPECT_EQ(count_of(run.trace(), "picture page2"), 0);
    EXPECT_EQ(run.text("page").size(), 30u);  // still the pages: the typed Esc was lost too
}

TEST(CataloguePages, RecordsAreShownByteForByteAndBlanksCoverThePicture) {
    Scratch dir("bytes");
    std::string text = numbered_catalogue(catalogue::required_records);
    // Record 17 holds control bytes and a zero byte; record 18 is blank
    // after its name.
    const size_t first = 16 * catalogue::record_length;
    const std::string controls{'\0', '\a', '\r', '\n', '\x1b', '\b', '\t', '\x0c'};
    text.replace(first + 4, controls.size(), controls);
    const size_t second = 17 * catalogue::record_length;
    text.replace(second + 4, catalogue::shown_length - 4, std::string(catalogue::shown_length - 4, ' '));
    lay_out(dir, text);
    Result run = run_viewer(dir, to_page_1 + "1{snap item}x{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    // Each is the code page's glyph, in its own cell; the cursor never moves.
    EXPECT_EQ(cells(run, "item", 15, 6, 17), "R017 •♪◙←◘○♀");
    EXPECT_EQ(cells(run, "item", 15, 75, 75), "#");
    EXPECT_EQ(cells(run, "item", 16, 6, 80).substr(0, 4), "R018");
    EXPECT_EQ(cells(run, "item", 17, 6, 9), "R019");
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 0);
    // Record 18's blanks are whole cells of colour 0 over the picture.
    auto shown = pixels(run, "item");
    const int top = 15 * 16, left = 5 * 8 + 4 * 8, right = 5 * 8 + 70 * 8 - 1;
    int lit = 0;
    for (int y = top; y < top + 16; ++y)
        for (int x = left; x <= right; ++x) lit += shown.at(x, y) != 0;
    EXPECT_EQ(lit, 0);
}

// The texts of items 5 and 6 cover columns 6 to 75 of rows 2 to 16: the
// pages' own pictures keep columns 76 to 79 of those rows plain, so that no
// tail of their lettering (the page heading, an item's name) stands beside
// a text as if it belonged to it.
TEST(CataloguePages, BesideTheTextsOfItemsFiveAndSixThePicturesShowNoLettering) {
    Scratch dir("margin");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "5{snap page1}x{PgDn}6{snap page2}x{Esc}x");
    for (const char* snap : {"page1", "page2"}) {
        auto shown = pixels(run, snap);
        ASSERT_EQ(shown.width, 640) << snap;
        int marked = 0;
        for (int y = 16; y < 256; ++y)
            for (int x = 600; x < 640; ++x) marked += shown.at(x, y) != shown.at(600, y);
        EXPECT_EQ(marked, 0) << snap;
    }
}

TEST(CataloguePages, WithoutTheTextAnItemKeyShowsTheNoticeAndThenThePageItCameFrom) {
    Scratch dir("unavailable");
    fs::copy_file(built_library, dir / "KORVAN.QPL");
    Result run = run_viewer(dir, "xxx{PgDn}{ahead 3ab}{snap notice}x{snap back}{PgDn}{snap still}{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(rows(run, "notice"), (std::vector<std::string>{
                                       "The text file KORVAN.CAT is incomplete or missing - therefore no text is",
                                       "available! You should reload this file into the current directory from the",
                                       "distribution disc after you quit using the catalogue.",
                                       "",
                                       "You can still continue to view the pictures of Zivevazedas now.",
                                       "",
                                       "Press any key to return to page 1...",
                                   }));
    // The notice's flush took the keys typed after the item key, so the
    // notice waited for a key of its own; page 2 is drawn again without its
    // label, and stays the page.
    const std::string after = trace_from(run, "snap notice");
    EXPECT_LT(after.find("picture page2 0 0 shown"), after.find("snap back"));
    EXPECT_EQ(cells(run, "back", 1, 32, 44).find("Page:"), std::string::npos);
    EXPECT_EQ(cells(run, "still", 1, 32, 44), " Page:  2");
    EXPECT_EQ(count_of(after, " beep\n"), 1);  // PgDn on the last page
}

TEST(CataloguePages, APictureThatFailsPrintsItsTextAndTheLoopGoesOn) {
    // A library without page2: its text at row 1, column 6, then the label.
    Scratch dir("picture-fails");
    lay_out_numbered(dir);
    const std::string build = std::string(QVL_BIN_DIR) + "/qpltool extract " + (dir / "KORVAN.QPL").string() +
                              " page1 " + (dir / "page1.png").string() + " >/dev/null 2>&1 && " + QVL_BIN_DIR +
                              "/qpltool build " + (dir / "KORVAN.QPL").string() +
                              " page1=" + (dir / "page1.png").string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    Result run = run_viewer(dir, "{snap title}xx{PgDn}{snap two}{PgUp}{snap one}{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "title", 1, 6, 40), "PROBLEM  OPENING page...page0");
    EXPECT_EQ(cells(run, "two", 1, 6, 31), "PROBLEM  OPENING page...pa");
    EXPECT_EQ(cells(run, "two", 1, 32, 44), " Page:  2");
    EXPECT_EQ(cells(run, "one", 1, 32, 44), " Page:  1");
    EXPECT_NE(run.trace().find("picture page2 0 0 failed"), std::string::npos);
}

}  // namespace
