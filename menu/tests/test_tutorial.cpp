// The tutorial modes screen: its panel animations, the mode cycle, the
// name editor, the mode line and the records stored on leaving; and the
// installed slidesets listed from the control database.
#include "menu/tests/support.h"

namespace menu_tests {
namespace {

// An empty name is stored as eight NULs after the mode word and its colon. The count has to be
// given to the constructor, since a literal of NULs would end at the first.
const std::string nuls(8, '\0');

// Opens the tutorial modes screen from the main menu.
const std::string open_screen = after_opening + "5{Enter}";

// Takes three snapshots: panel 5 lit, the screen open over it, and the menu after leaving. The
// first and last are then compared pixel by pixel, so anything the panel's animations fail to put
// back shows up.
TEST(Tutorial, PanelOpensOverTheMenuAndClosesLeavingItAsItWas) {
    fs::path dir = menu_dir("panel");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "5{snap before}{Enter}{snap open}{Enter}{snap after}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "open", 21, 4, 51), "PGDN -Mode  ENTER -Done  PGUP -Change  F2 -Names");
    // Column 4 holds the help box's left edge as well as a blank.
    const char* help[] = {"Quillovant can be used in 3 different TUTORIAL",
                          "Modes: Normal, Create, and Teach. In  NORMAL", "mode, tutorial text is always from a file",
                          "distributed with the slideset. This is the", "default text and NORMAL is the default Mode."};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(cells(run, "open", 23 + n, 5, 51), help[n]);
    // Text cells are 8 pixels wide and 16 high: column c starts at x = 8 * (c - 1) and row r at y
    // = 16 * (r - 1). The help box's left edge at x = 24 therefore falls in column 4.
    auto open = pixels(run, "open");
    EXPECT_EQ(open.at(17, 316), 15);  // the panel's frame
    EXPECT_EQ(open.at(420, 464), 15);
    EXPECT_EQ(open.at(24, 351), 15);  // the help box
    EXPECT_EQ(open.at(408, 432), 15);
    EXPECT_EQ(open.at(100, 340), 1);  // filled by the growing frames
    EXPECT_EQ(open.at(19, 331), 0);   // the top dropped back in colour 0

    // Back in the menu everything is as before, but for the frame the
    // menu draws again around panel 5 (colour 15; the fixture's panel has
    // none, so it shows lit as 0).
    auto before = pixels(run, "before"), after = pixels(run, "after");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // A rectangle one pixel thick, 17 to 136 across and 354 to 429 down. A lit panel shows
            // 15 minus its colour, so the frame's 15 comes out as 15 - 15 = 0.
            const bool frame =
                (x >= 17 && x <= 136 && (y == 354 || y == 429)) || (y >= 354 && y <= 429 && (x == 17 || x == 136));
            if (frame)
                EXPECT_EQ(after.at(x, y), 0) << x << "," << y;
            else if (before.at(x, y) != after.at(x, y)) {
                // The first difference ends the test; a panel left on the screen would otherwise
                // report thousands of pixels. The casts print the colours as numbers.
                ADD_FAILURE() << "pixel " << x << "," << y << " was " << int(before.at(x, y)) << ", is "
                              << int(after.at(x, y));
                return;
            }
        }
}

// Each case starts from a setup file with records 2 and 3 as given and checks both the file and
// the menu's mode line after the keys. When PgUp has opened the editor, the keys need two Enters:
// one closes the editor, the next leaves the screen.
struct ModeCase {
    const char* label;
    std::string record_2, record_3;  // in the file at start
    const char* keys;                // on the tutorial modes screen, Enter to leave included
    std::string written_2, written_3;
    std::string mode_line;  // in the main menu afterwards, row 29 from column 27
};

// PgDn goes NORMAL, CREATE, TEACH and round again. The editor starts on the first character and
// overwrites: after abc, two Lefts reach b, and x gives AXC. At the eighth place the cursor stays,
// so the i of abcdefghi replaces the h. Names are stored in capitals. Record 3 is cut by length,
// not by its text: in CREATE mode the seven characters of CREATE: are skipped, so COMMANDLINE=NONE
// loses COMMAND and yields LINE=NON. The mode line pads the mode so that names line up, hence two
// blanks after TEACH and one after CREATE.
const ModeCase mode_cases[] = {
    {"NORMAL to CREATE", "MENUMODE=NORMAL", "COMMANDLINE=NONE", "{PgDn}{Enter}", "MENUMODE=CREATE", "CREATE:" + nuls,
     "MODE: CREATE"},
    {"to TEACH", "MENUMODE=NORMAL", "COMMANDLINE=NONE", "{PgDn}{PgDn}{Enter}", "MENUMODE=TEACH", "TEACH:" + nuls,
     "MODE: TEACH"},
    {"three PgDn bring NORMAL back", "MENUMODE=CREATE", "CREATE:ABC", "{PgDn}{PgDn}{PgDn}{Enter}", "MENUMODE=CREATE",
     "CREATE:ABC", "MODE: CREATE ABC"},
    {"the name survives NORMAL", "MENUMODE=TEACH", "TEACH:ABC", "{PgDn}{PgDn}{Enter}", "MENUMODE=CREATE", "CREATE:ABC",
     "MODE: CREATE ABC"},
    {"NORMAL stores COMMANDLINE=NONE", "MENUMODE=TEACH", "TEACH:ABC", "{PgDn}{Enter}", "MENUMODE=NORMAL",
     "COMMANDLINE=NONE", "MODE: NORMAL"},
    {"leaving stores unchanged modes too", "MENUMODE=TEACH", "TEACH:abc", "{Enter}", "MENUMODE=TEACH", "TEACH:ABC",
     "MODE: TEACH  ABC"},
    {"Esc on the screen does nothing", "MENUMODE=NORMAL", "COMMANDLINE=NONE", "{Esc}{PgDn}{Enter}", "MENUMODE=CREATE",
     "CREATE:" + nuls, "MODE: CREATE"},
    {"PgUp in NORMAL does nothing", "MENUMODE=NORMAL", "COMMANDLINE=NONE", "{PgUp}ab{Enter}", "MENUMODE=NORMAL",
     "COMMANDLINE=NONE", "MODE: NORMAL"},
    {"a hand-edited mode matches none, but edits the name", "MENUMODE=teach", "TEACH:ABC",
     "{PgDn}{PgUp}x{Enter}{Enter}", "MENUMODE=teach", "teach:X", "MODE: teach  x"},
    {"typed a and b", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}ab{Enter}{Enter}", "MENUMODE=CREATE", "CREATE:AB",
     "MODE: CREATE AB"},
    {"nine characters give eight", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}abcdefghi{Enter}{Enter}",
     "MENUMODE=CREATE", "CREATE:ABCDEFGI", "MODE: CREATE ABCDEFGI"},
    {"Enter on an empty field: no name", "MENUMODE=CREATE", "CREATE:ABC",
     "{PgUp}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}{Enter}", "MENUMODE=CREATE", "CREATE:" + nuls,
     "MODE: CREATE"},
    {"Esc keeps the old name", "MENUMODE=TEACH", "TEACH:ABC", "{PgUp}xyz{Esc}{Enter}", "MENUMODE=TEACH", "TEACH:ABC",
     "MODE: TEACH  ABC"},
    {"Del after the last character does nothing", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}ab{Del}{Enter}{Enter}",
     "MENUMODE=CREATE", "CREATE:AB", "MODE: CREATE AB"},
    {"Del empties a field of one", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}a{Del}{Enter}{Enter}", "MENUMODE=CREATE",
     "CREATE:" + nuls, "MODE: CREATE"},
    {"Del under the cursor", "MENUMODE=CREATE", "CREATE:ABC", "{PgUp}{Right}{Del}{Enter}{Enter}", "MENUMODE=CREATE",
     "CREATE:AC", "MODE: CREATE AC"},
    {"Backspace", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}abc{Bksp}{Enter}{Enter}", "MENUMODE=CREATE", "CREATE:AB",
     "MODE: CREATE AB"},
    {"Backspace never empties a field of one", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}a{Bksp}{Enter}{Enter}",
     "MENUMODE=CREATE", "CREATE:A", "MODE: CREATE A"},
    {"Backspace behind the text does nothing", "MENUMODE=CREATE", "CREATE:" + nuls,
     "{PgUp}a{Del}xy{Bksp}{Bksp}{Enter}{Enter}", "MENUMODE=CREATE", "CREATE:XY", "MODE: CREATE XY"},
    {"Left and overwrite", "MENUMODE=CREATE", "CREATE:" + nuls, "{PgUp}abc{Left}{Left}x{Enter}{Enter}",
     "MENUMODE=CREATE", "CREATE:AXC", "MODE: CREATE AXC"},
    {"Right stops before a blank", "MENUMODE=TEACH", "TEACH:ABC", "{PgUp}{Right}{Right}{Right}{Right}z{Enter}{Enter}",
     "MENUMODE=TEACH", "TEACH:ABCZ", "MODE: TEACH  ABCZ"},
    {"the name in record 3 after CREATE:", "MENUMODE=CREATE", "COMMANDLINE=NONE", "{Enter}", "MENUMODE=CREATE",
     "CREATE:LINE=NON", "MODE: CREATE LINE=NON"},
    {"a record 3 shorter than its mode word", "MENUMODE=TEACH", "TEA", "{Enter}", "MENUMODE=TEACH",
     "TEACH:", "MODE: TEACH"},
};

TEST(Tutorial, ModesNamesAndTheRecordsStoredOnLeaving) {
    for (const ModeCase& c : mode_cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = menu_dir("modes");
        Cleanup cleanup{dir};
        write_setup(dir, "CALLEDFROM=SELF", c.record_2, c.record_3);
        Result run = run_menu(dir, open_screen + c.keys + "{snap back}{Esc}y");
        // A bad exit ends the whole test, not just this case, so the cases after it do not run.
        ASSERT_EQ(run.exit_code, 0);
        // The whole file is compared, so record 1 has to stay CALLEDFROM=SELF and nothing may be
        // added behind the third record.
        EXPECT_EQ(read_file(dir / "QVLSETUP.INI"), setup_bytes("CALLEDFROM=SELF", c.written_2, c.written_3));
        EXPECT_EQ(cells(run, "back", 29, 27, 50), c.mode_line);
    }
}

// Follows the name field in columns 42 to 49 of row 27 through three states: opened empty, after
// two letters, and closed with Enter. CREATE mode comes from the setup file because PgUp opens no
// editor in NORMAL.
TEST(Tutorial, NameFieldShowsUnderscoresAndTheEditorItsKeys) {
    fs::path dir = menu_dir("field");
    Cleanup cleanup{dir};
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=CREATE", "CREATE:" + nuls);
    Result run = run_menu(dir, open_screen + "{PgUp}{snap empty}ab{snap typed}{Enter}{snap done}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    // The cursor line under the place being edited crosses the cells there.
    EXPECT_EQ(cells(run, "empty", 27, 44, 49), "______");
    // The colour grid counts from 0 while cells() counts from 1, so this is row 27, column 46.
    // Colours are single hexadecimal digits.
    EXPECT_EQ(run.colours("empty")[26][45], '9');
    // The twelve blanks stand where "PGDN -Mode  " was, so ENTER keeps its column, and ESC takes
    // the place of PGUP.
    EXPECT_EQ(cells(run, "empty", 21, 4, 51), "            ENTER -Done  ESC  -Abort");
    EXPECT_EQ(cells(run, "typed", 27, 42, 43), "ab");
    EXPECT_EQ(cells(run, "typed", 27, 46, 49), "____");
    auto typed = pixels(run, "typed");
    // Column 42 starts at x = 8 * 41 = 328, and 16 more reaches column 44, the place after ab. Row
    // 27 covers y = 416 to 431, so the cursor is on its bottom line.
    EXPECT_EQ(typed.at(328 + 16, 431), 15);  // the cursor under the third place
    EXPECT_EQ(typed.at(328 + 8, 431), 0);
    EXPECT_EQ(cells(run, "done", 21, 4, 51), "PGDN -Mode  ENTER -Done  PGUP -Change  F2 -Names");
    // The field keeps the letters as typed and loses its underscores; the mode line below shows
    // the same name in capitals.
    EXPECT_EQ(cells(run, "done", 27, 42, 49), "ab");
    EXPECT_EQ(cells(run, "done", 29, 27, 50), "MODE: CREATE AB");
    EXPECT_EQ(pixels(run, "done").at(328 + 16, 431), 0);  // the cursor is gone
}

// Each PgDn has to redraw both the help box and the mode line at once, before the screen is left,
// so the snapshots are taken with the screen still open.
TEST(Tutorial, ModeHelpFollowsTheMode) {
    fs::path dir = menu_dir("help");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, open_screen + "{PgDn}{snap create}{PgDn}{snap teach}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "create", 23, 5, 51), "CREATE mode enables you to create your own text");
    EXPECT_EQ(cells(run, "create", 27, 5, 51), "name you wish to create a file for:");
    EXPECT_EQ(cells(run, "create", 29, 27, 50), "MODE: CREATE");
    EXPECT_EQ(cells(run, "teach", 23, 5, 51), "TEACH mode forces Quillovant to use a file");
    EXPECT_EQ(cells(run, "teach", 26, 5, 51), "slideset can be used.  PGUP to Change or Input");
    EXPECT_EQ(cells(run, "teach", 29, 27, 50), "MODE: TEACH");
}

// Storing fails on leaving, yet the mode and name have to live on in memory: the menu shows them,
// and opening the screen again starts in CREATE. The file's bytes must not change.
TEST(Tutorial, AnUnwritableSetupFileKeepsTheChoiceForThisRun) {
    fs::path dir = menu_dir("unwritable");
    Cleanup cleanup{dir};
    const std::string before = setup_bytes("CALLEDFROM=SELF", "MENUMODE=NORMAL", "COMMANDLINE=NONE");
    write_file(dir / "QVLSETUP.INI", before);
    // Taken away after the write above, which needs the permission itself.
    make_read_only(dir / "QVLSETUP.INI");
    // The warning first (the file cannot be written), then the screen.
    Result run = run_menu(dir, "{Enter}" + open_screen +
                                   "{PgDn}{PgUp}ab{Enter}{Enter}{snap back}5{Enter}{snap again}"
                                   "{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(dir / "QVLSETUP.INI"), before);
    EXPECT_EQ(cells(run, "back", 29, 27, 50), "MODE: CREATE AB");
    EXPECT_EQ(cells(run, "again", 23, 5, 51), "CREATE mode enables you to create your own text");
}

// The control database with these settings-file names, one record each.
void write_control_database(const fs::path& dir, const std::vector<std::string>& names) {
    std::string bytes;
    // Records are 136 bytes each, joined without a separator. Building the string from iterators
    // keeps any zero bytes inside a record. With no names the result is an empty file, a different
    // case from having none.
    for (const std::string& name : names) {
        slideset::Record r = slideset::make_record(name, "", 0);
        bytes += std::string(r.begin(), r.end());
    }
    write_file(dir / slideset::control_database, bytes);
}

// Counted from 1: names(2) gives SET1.SET and SET2.SET, so entry i of the vector is SET(i +
// 1).SET.
std::vector<std::string> names(int n) {
    std::vector<std::string> all;
    for (int i = 1; i <= n; ++i) all.push_back("SET" + std::to_string(i) + ".SET");
    return all;
}

// The list area as text: the five name rows (columns 62 to 74, inside the
// box whose edges cross rows 21 and 27), then rows 28 and 29 from column 61.
std::vector<std::string> list_area(const Result& run, const std::string& snap) {
    // Gives seven entries, five names and two caption rows, in the same order as page() and the
    // message lists, so that whole vectors can be compared. Row 27 is left out because the box's
    // edge crosses it.
    std::vector<std::string> rows;
    for (int r = 22; r <= 26; ++r) rows.push_back(cells(run, snap, r, 62, 74));
    for (int r = 28; r <= 29; ++r) rows.push_back(cells(run, snap, r, 61, 75));
    return rows;
}

std::vector<std::string> page(const std::vector<std::string>& shown) {
    std::vector<std::string> rows;
    // A page with fewer than five names has blank rows below them. This also checks that a short
    // page clears what a fuller one before it left there.
    for (size_t i = 0; i < 5; ++i) rows.push_back(i < shown.size() ? shown[i] : "");
    rows.push_back("F2 -See More");
    rows.push_back("  Installed");
    return rows;
}

const std::vector<std::string> not_installed{
    "", "No Slides are", "Installed, or", "Qvl_ctrl.dta", "is missing.", "F2 -See More", "  Installed"};

// Presses F2 three times per case and compares the list, the number of beeps and what becomes of
// the control database on disk.
TEST(SlidesetList, PagesOfFiveFromTheControlDatabase) {
    struct ListCase {
        const char* label;
        int records;                                  // -1: no control database
        std::vector<std::vector<std::string>> pages;  // what three F2 show
        int beeps;                                    // during the three
        int cut = 0;                                  // bytes taken off the file's end
    };
    const auto n7 = names(7);
    const std::vector<std::string> first5(n7.begin(), n7.begin() + 5), last2(n7.begin() + 5, n7.end());
    // The counts fit a beep each time F2 meets the end of the file before five names are read.
    // With seven records the first page is full and silent, the second stops after two and beeps,
    // and the third starts again silently: one beep. With five, the first is silent, and the next
    // two meet the end at once, beep and begin again: two. With one record, each press beeps.
    const ListCase cases[] = {
        {"no control database", -1, {not_installed, not_installed, not_installed}, 3},
        {"an empty control database", 0, {not_installed, not_installed, not_installed}, 3},
        // 135 bytes count 0 records: the file goes as an empty one does.
        {"less than one record", 1, {not_installed, not_installed, not_installed}, 3, 1},
        {"one record", 1, {page(names(1)), page(names(1)), page(names(1))}, 3},
        {"five records", 5, {page(first5), page(first5), page(first5)}, 2},
        {"seven records", 7, {page(first5), page(last2), page(first5)}, 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = menu_dir("list");
        Cleanup cleanup{dir};
        // -1 leaves the directory without a control database, while 0 writes an empty one; both
        // end in the same message.
        if (c.records >= 0) write_control_database(dir, names(c.records));
        // Cuts the file after it was written in full: 136 * 1 - 1 = 135 bytes, one short of a
        // record.
        if (c.cut > 0) fs::resize_file(dir / slideset::control_database, size_t(136 * c.records - c.cut));
        Result run = run_menu(dir, open_screen + "{F2}{snap p1}{F2}{snap p2}{F2}{snap p3}{Enter}{snap back}{Esc}y");
        ASSERT_EQ(run.exit_code, 0);
        EXPECT_EQ(list_area(run, "p1"), c.pages[0]);
        EXPECT_EQ(cells(run, "p1", 21, 62, 72), "[Slidesets]");
        EXPECT_EQ(list_area(run, "p2"), c.pages[1]);
        EXPECT_EQ(list_area(run, "p3"), c.pages[2]);
        EXPECT_EQ(count_of(run.trace(), " beep\n"), c.beeps + 1);  // and the quit question's
        // A database with whole records is left at its full size. Without one, no file may remain:
        // an empty or short one is removed, and looking for a missing one must not leave a new
        // file behind.
        if (c.records > 0 && c.cut == 0) {
            EXPECT_EQ(run.colours("p1")[21][61], 'c');  // the names in colour 12
            EXPECT_EQ(read_file(dir / slideset::control_database).size(), size_t(136 * c.records));
        } else {
            EXPECT_FALSE(fs::exists(dir / slideset::control_database));
        }
        // Back in the menu the quit panel has come back, with another caption.
        EXPECT_EQ(cells(run, "back", 29, 61, 75), "      Quit");
        EXPECT_EQ(cells(run, "back", 28, 61, 75), "");
        EXPECT_EQ(pixels(run, "back").at(542, 380), 6);
        // y = 325 lies in row 21, where the [Slidesets] header stood while the list was open.
        EXPECT_EQ(pixels(run, "back").at(542, 325), 0);  // the header's strip
    }
}

TEST(SlidesetList, ACorruptRecordStopsThePageAndKeepsIt) {
    fs::path dir = menu_dir("corrupt");
    Cleanup cleanup{dir};
    std::vector<std::string> all = names(3);
    // The leading blank is all that sets this record apart from a good one. Reading stops there,
    // so SET1.SET stays on the page, the message follows under it, and the third record is not
    // listed.
    all[1] = " BAD.SET";
    write_control_database(dir, all);
    Result run = run_menu(dir, open_screen + "{F2}{snap p1}{F2}{snap p2}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    const std::vector<std::string> corrupt{"SET1.SET", "No Slides :",  "Qvl_ctrl.dta", "is corrupt !",
                                           "",         "F2 -See More", "  Installed"};
    EXPECT_EQ(list_area(run, "p1"), corrupt);
    // A second F2 does not step past the bad record, nor go back to the start with a beep: the one
    // beep counted below is the quit question's.
    EXPECT_EQ(list_area(run, "p2"), corrupt);
    // Row 23, column 62: the message has the same colour as the names.
    EXPECT_EQ(run.colours("p1")[22][61], 'c');
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 1);
}

// Differs from a missing database in a writable directory: there the list gets its header and
// captions and F2 beeps. Here the message appears alone and silently, and row 29 still shows the
// quit panel's own caption.
TEST(SlidesetList, AControlDatabaseThatCannotBeOpenedIsOnlyReported) {
    fs::path dir = menu_dir("no-open");
    Cleanup cleanup{dir};
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=NORMAL", "COMMANDLINE=NONE");
    make_read_only(dir);  // no control database, and none can be made
    // The first Enter answers the start-up warning, which the read-only directory brings up as
    // well.
    Result run = run_menu(dir, "{Enter}" + open_screen + "{F2}{snap p1}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    const std::vector<std::string> only_message{"", "No Slides are", "Installed, or", "Qvl_ctrl.dta", "is missing.",
                                                "", "(6)   Quit"};
    EXPECT_EQ(list_area(run, "p1"), only_message);
    EXPECT_NE(cells(run, "p1", 21, 62, 72), "[Slidesets]");
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 1);
}

// The place in the list outlives the screen: the first F2 shows records 1 to 5, and after leaving
// and coming back the next one shows 6 and 7, entries 5 and 6 of the vector.
TEST(SlidesetList, ThePageGoesOnWhenTheScreenIsOpenedAgain) {
    fs::path dir = menu_dir("page-on");
    Cleanup cleanup{dir};
    write_control_database(dir, names(7));
    Result run = run_menu(dir, open_screen + "{F2}{Enter}5{Enter}{F2}{snap second}{PgUp}{Esc}{snap hint}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    const auto n7 = names(7);
    EXPECT_EQ(list_area(run, "second"), page({n7[5], n7[6]}));
    // PgUp in NORMAL does nothing: the hint stays.
    EXPECT_EQ(cells(run, "hint", 28, 61, 75), "F2 -See More");
}

TEST(SlidesetList, TheEditorTakesTheHintAwayAndPutsItBack) {
    fs::path dir = menu_dir("hint");
    Cleanup cleanup{dir};
    write_control_database(dir, names(1));
    // The mode has to be CREATE or TEACH here, since in NORMAL PgUp would open no editor and the
    // hint would stay.
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=CREATE", "CREATE:ABC");
    // F2 comes first because it puts up the hint that the editor then clears. Esc closes the
    // editor, and the Enter after the last snapshot leaves the screen.
    Result run = run_menu(dir, open_screen + "{F2}{PgUp}{snap editing}{Esc}{snap after}{Enter}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "editing", 28, 61, 75), "");
    EXPECT_EQ(cells(run, "after", 28, 61, 75), "F2 -See More");
}

}  // namespace
}  // namespace menu_tests
