// Start-up end to end: the check of KORVAN.CAT and korvan.qpl with every
// outcome of text_status, its notices and what it leaves in the directory;
// the setup file, read and never written.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/tests/support.h"

namespace {

using namespace catalogue_tests;

// The screens a run can pass, each told apart by what it shows.
enum class Screen { length_notice, files_notice_extra, files_notice, library_notice, title, notice, page, form };

// The beep test compares the screen at the bell with these rows alone, so they are kept apart from
// the lines that follow them.
const std::vector<std::string> files_notice_head{
    "A FILE IS MISSING FROM THE CURRENT DIRECTORY OR HAS BEEN CORRUPTED:-",
    "",
    "PLEASE COPY THE 2 FILES:   KORVAN.QPL & KORVAN.CAT",
    "FROM THE DISTRIBUTION DISC INTO THE CURRENT DIRECTORY -",
};
// In the cases below these lines stand in the notice when the run goes on to the title and page 1.
// When the run goes straight to the order form the notice leaves them out.
const std::vector<std::string> files_notice_extra{
    "You will not be able to see written details of the catalogue until",
    "this is done. You can continue for now but you can only see pictures",
    "of Korvan Zivevazedas & Equipment.",
};

// Builds the finished notice, prompt included: 4 + 3 + 2 = 9 rows with the extra lines, 4 + 2 = 6
// without. The whole vector is compared, so a row too many fails as surely as a missing one.
std::vector<std::string> files_notice(bool extra) {
    std::vector<std::string> lines = files_notice_head;
    if (extra) lines.insert(lines.end(), files_notice_extra.begin(), files_notice_extra.end());
    lines.push_back("");
    lines.push_back("Press any key...");
    return lines;
}

// Checks one snapshot against the marks of the screen expected there. The assertions name the
// label and the snapshot through the trace, as many cases share these lines. An ASSERT in here
// leaves only this helper, and the calling test goes on to its next check.
void expect_screen(const Result& run, const std::string& snap, Screen screen, const std::string& label) {
    SCOPED_TRACE(label + ", snap " + snap);
    switch (screen) {
        case Screen::length_notice:
            EXPECT_EQ(rows(run, snap), (std::vector<std::string>{"KORVAN.CAT has incorrect number of lines...",
                                                                 "Only pictures can be displayed !"}));
            // Colours are compared as one character, here 'c', the light red the start-up notices
            // use. The normal text of a run without a notice is 'f'.
            EXPECT_EQ(colour_at(run, snap, 1, 1), 'c');
            break;
        case Screen::files_notice_extra:
        case Screen::files_notice:
            EXPECT_EQ(rows(run, snap), files_notice(screen == Screen::files_notice_extra));
            EXPECT_EQ(colour_at(run, snap, 1, 1), 'c');
            break;
        case Screen::library_notice:
            EXPECT_EQ(rows(run, snap),
                      (std::vector<std::string>{"The Korvan pictures file : KORVAN.QPL is missing from directory!",
                                                "                       or",
                                                "An error has prevented the picture library from opening!"}));
            break;
        case Screen::title: {
            // The white frame around the title picture.
            auto shown = pixels(run, snap);
            // The points below are positions on a screen 640 pixels wide. With another width they
            // would say nothing about the frame, so the helper stops here.
            ASSERT_EQ(shown.width, 640);
            // The title picture covers x 32 to 631 and y 16 to 477. The three points lie just
            // outside it: x 24 to the left, x 632 one pixel past the right edge and y 478 one row
            // below, so they show the frame and not the picture.
            EXPECT_EQ(shown.at(24, 240), 15);
            EXPECT_EQ(shown.at(632, 240), 15);
            EXPECT_EQ(shown.at(300, 478), 15);
            break;
        }
        case Screen::notice:
            // Both column numbers are included: 12 to 67 is 56 cells, the length of the heading.
            EXPECT_EQ(cells(run, snap, 4, 12, 67), "KORVAN EQUIPMENT: QUALITY INSTRUMENTS AT ECONOMIC PRICES");
            // The numbered text makes the record visible: the notice starts at record 1. Item 1 of
            // page 1 appears in the same cells as R017, so this also tells the two apart.
            EXPECT_EQ(cells(run, snap, 15, 6, 9), "R001");
            break;
        case Screen::page: EXPECT_EQ(cells(run, snap, 1, 32, 44), " Page:  1"); break;
        case Screen::form:
            // The form is taken as a full screen of 25 rows, so the count is checked before one
            // row of it is read.
            EXPECT_EQ(run.text(snap).size(), 25u);
            EXPECT_EQ(row(run, snap, 2), "  To Order a full printed catalogue of Korvan Zivevazedas & Equipment:-");
            break;
    }
}

// One state of the directory at start-up and all that must follow from it. The test derives the
// key presses from the list of screens, so a screen too many or too few there shifts every later
// snapshot.
struct CheckCase {
    std::string label;
    std::function<void(const Scratch&)> lay_out;
    // Handed to the viewer as QVL_FAULTS, in the form "open:KORVAN.CAT" or "delete:KORVAN.QPL".
    // When empty, the variable is not set at all.
    std::string faults;
    // Up to page 1, or the order form. Without the text the title page
    // stays for a second key, where the notice would have been.
    std::vector<Screen> screens;
    // Read only when the last screen is page 1; a run that ends on the order form has no item to
    // show.
    bool text_shown;  // key 1 on page 1 shows the item, or the text-unavailable notice
    // What the directory holds afterwards: -1 absent, else the length.
    long text_length_after;
    long library_length_after;  // -2: as built
    // Every notice of the check and of the library open beeps once; the
    // pages and the order form reached here do not.
    int beeps;
};

// Both marks lie below zero so that they cannot be mistaken for a length. Zero has to stay a
// length of its own: it means an empty file was left behind, which is a different outcome from no
// file.
constexpr long absent = -1, as_built = -2;
// 304 records of 73 bytes, 71 characters and the line end, make 22192 bytes. That is 19 blocks of
// 16 records: the notice and six items on each of three pages. The L keeps the type the same as
// the length fields.
const long full_length = 304L * 73;

// In each case the beeps equal the notices among the screens. One byte short, for instance, lists
// the length notice and the missing-file notice and so expects 2. A longer text is accepted, as
// the case of 400 records shows; only a shorter one is turned away.
const std::vector<CheckCase> check_cases = {
    {"exactly 304 records",
     [](const Scratch& d) { lay_out(d, numbered_catalogue(304)); },
     "",
     {Screen::title, Screen::notice, Screen::page},
     true,
     full_length,
     as_built,
     0},
    {"one byte short of 304 records",
     [](const Scratch& d) { lay_out(d, numbered_catalogue(304).substr(0, full_length - 1)); },
     "",
     {Screen::length_notice, Screen::files_notice_extra, Screen::title, Screen::title, Screen::page},
     false,
     full_length - 1,
     as_built,
     2},
    {"400 records",
     [](const Scratch& d) { lay_out(d, numbered_catalogue(400)); },
     "",
     {Screen::title, Screen::notice, Screen::page},
     true,
     400L * 73,
     as_built,
     0},
    {"no KORVAN.CAT",
     [](const Scratch& d) {
         // Laying out everything and then taking the text away leaves the picture library in
         // place, so only the text is at fault.
         lay_out(d, "");
         // The result is the same as for an empty file, absent afterwards: the open creates a
         // missing file, and the check deletes an empty one again.
         fs::remove(d / "KORVAN.CAT");
     },
     "",
     {Screen::files_notice_extra, Screen::title, Screen::title, Screen::page},
     false,
     absent,
     as_built,
     1},
    {"an empty KORVAN.CAT",
     [](const Scratch& d) { lay_out(d, ""); },
     "",
     {Screen::files_notice_extra, Screen::title, Screen::title, Screen::page},
     false,
     absent,
     as_built,
     1},
    {"no korvan.qpl",
     [](const Scratch& d) { write_file(d / "KORVAN.CAT", numbered_catalogue(304)); },
     "",
     {Screen::files_notice_extra, Screen::library_notice, Screen::title, Screen::title, Screen::page},
     false,
     full_length,
     absent,
     2},
    {"an empty korvan.qpl",
     [](const Scratch& d) {
         // The text is complete here, yet key 1 will not show it: a fault in the library alone
         // also turns the text off.
         write_file(d / "KORVAN.CAT", numbered_catalogue(304));
         // An empty library has to end up absent, just like one that was not there, so the length
         // expected afterwards is -1 and not 0.
         write_file(d / "KORVAN.QPL", "");
     },
     "",
     {Screen::files_notice_extra, Screen::library_notice, Screen::title, Screen::title, Screen::page},
     false,
     full_length,
     absent,
     2},
    {"KORVAN.CAT fails to open",
     [](const Scratch& d) { lay_out(d, numbered_catalogue(304)); },
     "open:KORVAN.CAT",
     {Screen::files_notice, Screen::form},
     false,
     full_length,
     as_built,
     1},
    {"korvan.qpl fails to open",
     [](const Scratch& d) { lay_out(d, numbered_catalogue(304)); },
     "open:KORVAN.QPL",
     {Screen::files_notice, Screen::form},
     false,
     full_length,
     as_built,
     1},
    // The failing delete sets 1, then the next step sets 2: pictures only,
    // and the empty file the open made stays, as it could not be deleted.
    {"the empty KORVAN.CAT cannot be deleted",
     [](const Scratch& d) {
         lay_out(d, "");
         // This removal happens in the test itself. The delete fault goes to the viewer through
         // its environment, so it strikes only the viewer's own attempt, and the file it made
         // stays at length 0.
         fs::remove(d / "KORVAN.CAT");
     },
     "delete:KORVAN.CAT",
     {Screen::files_notice_extra, Screen::title, Screen::title, Screen::page},
     false,
     0,
     as_built,
     1},
    // Here the 2 comes first and the failing delete's 1 stays.
    {"the empty korvan.qpl cannot be deleted",
     [](const Scratch& d) { write_file(d / "KORVAN.CAT", numbered_catalogue(304)); },
     "delete:KORVAN.QPL",
     {Screen::files_notice, Screen::form},
     false,
     full_length,
     0,
     1},
};

// Existence is asked first because file_size throws for a missing file. The cast to a signed type
// lets the result be compared with -1.
long length_of(const fs::path& path) { return fs::exists(path) ? static_cast<long>(fs::file_size(path)) : absent; }

// Runs each case in a directory of its own, then checks the screens, the trace and the files left
// behind.
TEST(CatalogueFileCheck, EveryOutcomeShowsItsScreensAndLeavesOnlyWhatWasThere) {
    for (const CheckCase& c : check_cases) {
        SCOPED_TRACE(c.label);
        Scratch dir("check");
        c.lay_out(dir);
        std::string keys;
        // Each screen is snapped before the key that leaves it. Three screens give "{snap
        // s0}x{snap s1}x{snap s2}x", so snapshot s0 belongs to screens[0] and so on.
        for (size_t i = 0; i < c.screens.size(); ++i) keys += "{snap s" + std::to_string(i) + "}x";
        // Every case lists at least one screen, which back() needs.
        const bool reaches_page = c.screens.back() == Screen::page;
        // The x after the last snapshot does not leave page 1, so key 1 still opens its first
        // item. The next x closes the item, Esc brings the order form and the last x ends the run.
        if (reaches_page) keys += "1{snap item}x{Esc}{snap form}x";
        std::map<std::string, std::string> env;
        if (!c.faults.empty()) env["QVL_FAULTS"] = c.faults;
        Result run = run_viewer(dir, keys, env);
        // A faulty file is no failure of the program: the run must end normally in every case.
        EXPECT_EQ(run.exit_code, 0);
        for (size_t i = 0; i < c.screens.size(); ++i)
            expect_screen(run, "s" + std::to_string(i), c.screens[i], c.label);

        if (reaches_page) {
            if (c.text_shown) {
                // Item 1 of page 1 starts after the 16 records of the notice, at record 17.
                EXPECT_EQ(cells(run, "item", 15, 6, 9), "R017");
            } else {
                // The notice takes the place of the item's text and starts at the top row, where
                // an item's text starts at row 15.
                EXPECT_EQ(row(run, "item", 1),
                          "The text file KORVAN.CAT is incomplete or missing - therefore no text is");
            }
            expect_screen(run, "form", Screen::form, c.label);
        } else {
            // Straight from the notice to the order form: no page at all.
            EXPECT_EQ(run.trace().find(" picture "), std::string::npos) << run.trace();
        }
        // Counted over the whole run, so a beep from a page, an item or the order form would show
        // up here too.
        EXPECT_EQ(count_of(run.trace(), " beep\n"), c.beeps);
        EXPECT_EQ(length_of(dir / "KORVAN.CAT"), c.text_length_after);
        const long library = length_of(dir / "KORVAN.QPL");
        // The size of the library depends on the build, so it is read from the built file at run
        // time and not written into the table.
        if (c.library_length_after == as_built)
            EXPECT_EQ(library, static_cast<long>(fs::file_size(built_library)));
        else
            EXPECT_EQ(library, c.library_length_after);
    }
}

TEST(CatalogueStartUpNotices, TheTimedOnesBeepAndWaitTheirSecondsWhenNoKeyComes) {
    // The incorrect-length notice waits 3 s before the missing-file notice
    // beeps; the library's failure notice waits 2 s before the title page.
    struct Case {
        std::string label;
        std::function<void(const Scratch&)> lay_out;
        std::string keys;  // up to the timed wait
        std::string wait;
        std::string next;  // what comes when the wait has run out
        double seconds;
    };
    // 303 records are one whole record too few. In the second case the x passes the missing-file
    // notice, since the wait under test belongs to the notice after it; the failed drawing of
    // page0 then marks the start of the title page.
    const std::vector<Case> cases = {
        {"incorrect length", [](const Scratch& d) { lay_out(d, numbered_catalogue(303)); }, "", " wait 3.000\n",
         " beep\n", 3.0},
        {"no picture library", [](const Scratch& d) { write_file(d / "KORVAN.CAT", numbered_catalogue(304)); }, "x",
         " wait 2.000\n", "picture page0 32 16 failed", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch dir("timed");
        c.lay_out(dir);
        // The 9 seconds outlast both waits, so no key can cut them short. The three x then pass
        // the missing-file notice and the title page with its second key. Without the library the
        // first of those is already behind, and the third x falls on page 1 without effect.
        Result run = run_viewer(dir, c.keys + "{wait 9}xxx{Esc}x");
        EXPECT_EQ(run.exit_code, 0);
        const std::string trace = run.trace();
        const size_t wait = trace.find(c.wait);
        ASSERT_NE(wait, std::string::npos) << trace;
        // The trace line just before the wait is the notice's beep.
        const size_t line = trace.rfind('\n', wait);
        ASSERT_NE(line, std::string::npos);
        // If the beep is the very first line of the trace, rfind finds nothing and returns npos;
        // adding 1 wraps that to 0, the start of the text.
        const size_t previous = trace.rfind('\n', line - 1) + 1;
        EXPECT_TRUE(trace.substr(previous, line - previous).ends_with(" beep")) << trace;
        // In the first case the event to come is a beep, just like the one before the wait.
        // Cutting the trace here keeps the earlier beep from being taken for it.
        const std::string after = trace.substr(line + 1);  // from the wait's line on
        const double waited = time_of(after, c.next) - time_of(after, c.wait);
        EXPECT_GE(waited, c.seconds);
        // Half a second is allowed for the machine: a wait of 3 s passes from 3.0 up to but not
        // including 3.5.
        EXPECT_LT(waited, c.seconds + 0.5);
    }
}

TEST(CatalogueStartUpNotices, EachBeepsAfterItsOwnLinesAndBeforeTheRest) {
    // The missing-file notice beeps after its first four lines, before the
    // three extra ones and its prompt.
    struct Case {
        std::string label;
        std::function<void(const Scratch&)> lay_out;
        std::string faults;
        std::vector<std::vector<std::string>> at_bells;  // the screen at bell 1, 2, ...
    };
    const std::vector<std::string> length_notice{"KORVAN.CAT has incorrect number of lines...",
                                                 "Only pictures can be displayed !"};
    const std::vector<std::string> library_notice{"The Korvan pictures file : KORVAN.QPL is missing from directory!",
                                                  "                       or",
                                                  "An error has prevented the picture library from opening!"};
    // When the text fails to open, the finished notice lacks the extra lines, but at the bell the
    // screen is the same as in the other cases.
    const std::vector<Case> cases = {
        {"incorrect length",
         [](const Scratch& d) { lay_out(d, numbered_catalogue(303)); },
         "",
         {length_notice, files_notice_head}},
        {"no KORVAN.CAT",
         [](const Scratch& d) { fs::copy_file(built_library, d / "KORVAN.QPL"); },
         "",
         {files_notice_head}},
        {"KORVAN.CAT fails to open",
         [](const Scratch& d) { lay_out(d, numbered_catalogue(304)); },
         "open:KORVAN.CAT",
         {files_notice_head}},
        {"no korvan.qpl",
         [](const Scratch& d) { write_file(d / "KORVAN.CAT", numbered_catalogue(304)); },
         "",
         {files_notice_head, library_notice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch dir("bells");
        c.lay_out(dir);
        // The viewer then takes a snapshot at each beep, named bell1, bell2 and so on.
        std::map<std::string, std::string> env{{"QVL_SNAP_AT_BEEP", "bell"}};
        if (!c.faults.empty()) env["QVL_FAULTS"] = c.faults;
        // Four x are the most that a case needs before page 1: two notices and two keys on the
        // title. Runs with fewer screens leave some over.
        Result run = run_viewer(dir, "xxxx{Esc}x", env);
        EXPECT_EQ(run.exit_code, 0);
        for (size_t i = 0; i < c.at_bells.size(); ++i)
            EXPECT_EQ(rows(run, "bell" + std::to_string(i + 1)), c.at_bells[i]) << "bell " << i + 1;
        // With one bell expected, bell2.txt must not exist. Without this an extra beep would go
        // unnoticed.
        EXPECT_FALSE(fs::exists(dir / ("bell" + std::to_string(c.at_bells.size() + 1) + ".txt")));
    }
}

TEST(CatalogueTextColour, StaysLightRedForTheRestOfTheRunAfterAStartUpNotice) {
    struct Case {
        std::string label;
        bool text;
        char colour;
    };
    for (const Case& c : {Case{"no notice", true, 'f'}, Case{"after the notice", false, 'c'}}) {
        SCOPED_TRACE(c.label);
        Scratch dir("colour");
        if (c.text)
            lay_out_numbered(dir);
        else
            fs::copy_file(built_library, dir / "KORVAN.QPL");
        // With the text, two keys pass the title and the notice. Without it, one passes the
        // missing-file notice and two the title page.
        const std::string keys = std::string(c.text ? "" : "x") + "xx{snap page}1{snap item}x{Esc}x";
        Result run = run_viewer(dir, keys);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(colour_at(run, "page", 1, 33), c.colour);  // the page label
        // The item's text starts at row 15, column 6; the notice that replaces it starts at row 1,
        // column 1. The colour is read where a character stands.
        const int item_row = c.text ? 15 : 1;
        EXPECT_EQ(colour_at(run, "item", item_row, c.text ? 6 : 1), c.colour);
    }
}

TEST(CatalogueSetupFile, IsReadOnlyAndAMissingOneIsLeftBehindEmpty) {
    Scratch dir("setup-missing");
    lay_out_numbered(dir);
    // With a menu there to be started, a missing MENU.RAN proves that the viewer chose not to
    // start it.
    add_menu_stand_in(dir);
    Result run = run_viewer(dir, to_page_1 + "{Esc}x");
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(fs::exists(dir / "QVLSETUP.INI"));
    // Unlike an empty KORVAN.CAT, the empty setup file made by the open is not deleted.
    EXPECT_EQ(fs::file_size(dir / "QVLSETUP.INI"), 0u);
    EXPECT_FALSE(fs::exists(dir / "MENU.RAN"));  // the defaults say "by hand"
}

// A started menu shows that the records were used, since without them the defaults apply and no
// menu starts.
TEST(CatalogueSetupFile, OnlyAFileOfThreeRecordsIsUsed) {
    struct Case {
        std::string label;
        std::string bytes;
        std::string faults;
        bool menu_started;
    };
    // Each field is a record of 36 bytes, so three make 108. Only whole records count: 120 bytes
    // are three with 12 left over, 107 are two with 35 left over.
    const std::string menu = setup::field("CALLEDFROM=QVLMENU");
    const std::string rest = setup::field("MENUMODE=NORMAL") + setup::field("COMMANDLINE=NONE");
    const std::vector<Case> cases = {
        {"three records", menu + rest, "", true},
        {"120 bytes count as three", menu + rest + std::string(12, ' '), "", true},
        {"two records", menu + setup::field("MENUMODE=NORMAL"), "", false},
        {"107 bytes count as two", (menu + rest).substr(0, 107), "", false},
        {"a file that cannot be opened", menu + rest, "open:QVLSETUP.INI", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch dir("setup");
        lay_out_numbered(dir);
        add_menu_stand_in(dir);
        write_file(dir / "QVLSETUP.INI", c.bytes);
        std::map<std::string, std::string> env;
        // The bytes are valid in this case too, so only the failing open can keep the menu from
        // starting.
        if (!c.faults.empty()) env["QVL_FAULTS"] = c.faults;
        Result run = run_viewer(dir, to_page_1 + "{Esc}x", env);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(fs::exists(dir / "MENU.RAN"), c.menu_started);
        EXPECT_EQ(read_file(dir / "QVLSETUP.INI"), c.bytes);  // never written
    }
}

}  // namespace
