// The order form and the way out end to end: the form's lines and prompt,
// PrtSc on it, the flush before its key, and the hand-off to the menu or
// the end to the command prompt.
#include <gtest/gtest.h>

#include "catalogue/tests/support.h"

namespace {

using namespace catalogue_tests;

// Rows 2 to 24, without the blanks at their ends.
const std::vector<std::string> form_rows{
    "  To Order a full printed catalogue of Korvan Zivevazedas & Equipment:-",
    "  " + std::string(69, '='),
    "      Write to: Korvan Zivevazedas Equipment Ltd,",
    "                Unit 9, Lensgrinders' Yard, Slidebury, Fictionshire FX9 9ZZ",
    "        OR Tel: 01632 960 471 for more details.",
    "",
    "  Alternatively: Use your PrtSc (Print Screen) control key now to print",
    "  this page. Fill in the details on the copy from your printer, pop it",
    "  in an envelope & send to the address above.",
    "  " + std::string(69, '-'),
    "  TO: KORVAN ZIVEVAZEDAS EQUIPMENT LTD",
    "",
    "  I have seen your electronic catalogue, can you please send your printed",
    "  catalogue. I have enclosed a first-class stamp to cover the postage. I",
    "  am interested in using a zivevazeda for " + std::string(31, '.'),
    "  (or) general use, and welcome any suggestions/recommendations on which",
    "  zivevazeda from your range would be best suited for this.",
    "  MY NAME & ADDRESS:-",
    "",
    "",
    "",
    "",
    "  " + std::string(70, '='),
};

// After the title and the notice, Esc opens the form; the snap is taken while it waits, and the
// last x clears it so that the run can end.
TEST(CatalogueOrderForm, FillsRowsTwoToTwentyFourWithItsPromptOnRow25InColour3) {
    Scratch dir("form");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "{Esc}{snap form}x");
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = run.text("form");
    // 25 rows mean the text mode; the pages' graphics screen has 30.
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(row(run, "form", 1), "");  // the first line did not fit at column 10
    for (size_t i = 0; i < form_rows.size(); ++i) EXPECT_EQ(row(run, "form", int(i) + 2), form_rows[i]) << i + 2;
    EXPECT_EQ(row(run, "form", 25), "  {Press any other key to clear}");
    EXPECT_EQ(colour_at(run, "form", 2, 3), 'f');
    EXPECT_EQ(colour_at(run, "form", 25, 3), '3');
    // Leaving gives back the parcel buffer's room first.
    const std::string trace = run.trace();
    // An entry missing from the trace is found at npos, so a take-back that never happened fails
    // here too.
    EXPECT_LT(trace.find("memory-take-back 40000"), trace.find("snap form"));
}

// Equal snaps on either side of PrtSc, still of 25 rows, show that it neither cleared the form nor
// ended its wait; the x does that.
TEST(CatalogueOrderForm, PrintScreenSavesTheFormAndIsNoKey) {
    Scratch dir("prtsc");
    lay_out_numbered(dir);
    Result run = run_viewer(dir, to_page_1 + "{Esc}{snap before}{PrtSc}{snap after}x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::exists(dir / "QVLSCR00.PNG"));
    EXPECT_NE(run.trace().find("screenshot QVLSCR00.PNG"), std::string::npos);
    EXPECT_EQ(read_file(dir / "before.txt"), read_file(dir / "after.txt"));
    EXPECT_EQ(run.text("after").size(), 25u);
}

TEST(CatalogueOrderForm, TenKeysTypedBeforeItDoNotClearIt) {
    // The eleventh does: the viewer ends without waiting again.
    struct Case {
        std::string ahead;
        bool form_stays;
    };
    // The page loop takes the Esc. The form's flush of ten then removes a to j, so its wait finds
    // no key in the first case and k in the second.
    for (const Case& c : {Case{"{Esc}abcdefghij", true}, Case{"{Esc}abcdefghijk", false}}) {
        SCOPED_TRACE(c.ahead);
        Scratch dir("form-flush");
        lay_out_numbered(dir);
        Result run = run_viewer(dir, to_page_1 + "{ahead " + c.ahead + "}{snap next}x");
        EXPECT_EQ(run.exit_code, 0);
        // Once k has cleared the form, the viewer ends before the script reaches the snap, so
        // next.txt is missing.
        EXPECT_EQ(fs::exists(dir / "next.txt"), c.form_stays);
        if (c.form_stays) {
            EXPECT_EQ(row(run, "next", 25), "  {Press any other key to clear}");
        }
    }
}

TEST(CatalogueLeaving, ByHandEndsToAClearedTextScreen) {
    for (std::string caller : {"CALLEDFROM=SELF", "CALLEDFROM=QVLMEN"}) {
        SCOPED_TRACE(caller);
        Scratch dir("by-hand");
        lay_out_numbered(dir);
        write_setup(dir, caller);
        add_menu_stand_in(dir);
        Result run = run_viewer(dir, to_page_1 + "{Esc}x", {{"QVL_SNAP_AT_EXIT", "end"}});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(fs::exists(dir / "MENU.RAN"));
        EXPECT_EQ(run.text("end").size(), 25u);
        EXPECT_TRUE(rows(run, "end").empty());
        const std::string after = trace_from(run, "snap end");
        EXPECT_NE(after.find(" exit 0\n"), std::string::npos);
        EXPECT_EQ(run.trace().find("start-in-place"), std::string::npos);
    }
}

// The second caller has another key and two letters after the name, and still counts as the menu.
TEST(CatalogueLeaving, CalledFromTheMenuStartsItInItsPlace) {
    for (std::string caller : {"CALLEDFROM=QVLMENU", "XX=QVLMENUYY"}) {
        SCOPED_TRACE(caller);
        Scratch dir("to-menu");
        lay_out_numbered(dir);
        write_setup(dir, caller);
        add_menu_stand_in(dir);
        Result run = run_viewer(dir, to_page_1 + "{Esc}x");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(read_file(dir / "MENU.RAN"), "tail=[]\r\n");  // started with no arguments
        const std::string trace = run.trace();
        // The hand-off's entry does not contain the text "start QVLMENU.EXE", so the two searches
        // find separate entries, the hand-off first.
        EXPECT_LT(trace.find("start-in-place QVLMENU.EXE"), trace.find("start QVLMENU.EXE"));
    }
}

TEST(CatalogueLeaving, AMenuThatCannotBeStartedEndsWithThePlatformsReport) {
    Scratch dir("no-menu");
    lay_out_numbered(dir);
    write_setup(dir, "CALLEDFROM=QVLMENU");
    Result run = run_viewer(dir, to_page_1 + "{Esc}x");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.trace().find("start-failed QVLMENU.EXE: file not found"), std::string::npos) << run.trace();
}

// The text file itself is complete; the fault makes its opening fail, which sets text_status to
// check_failed. The first x answers the files notice and the second clears the form. The title and
// the introductory notice need no keys, as start_up leaves before either is shown.
TEST(CatalogueLeaving, AFailedCheckGoesFromItsNoticeStraightToTheFormAndTheMenu) {
    Scratch dir("failed-check");
    lay_out_numbered(dir);
    write_setup(dir, "CALLEDFROM=QVLMENU");
    add_menu_stand_in(dir);
    Result run = run_viewer(dir, "x{snap form}x", {{"QVL_FAULTS", "open:KORVAN.CAT"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "form", 2), form_rows[0]);
    EXPECT_TRUE(fs::exists(dir / "MENU.RAN"));
    EXPECT_EQ(run.trace().find(" picture "), std::string::npos);
}

}  // namespace
