// Options 1 to 4: the caller record, the probes for the program files, the
// start in place (stand-in programs leave a mark), the notices, and the
// animations on the way.
#include <functional>

#include "menu/menu_internal.h"
#include "menu/pixel_coordinates.h"
#include "menu/tests/support.h"

namespace menu_tests {
namespace {

// The kind of ending picks which checks a table row gets in the switch below. It is kept apart
// from the marks because a start can happen in more than one ending: missing_manual shows a notice
// and then starts the menu again.
enum class Outcome { started, missing_files, missing_manual, no_slide_management };

// One table row: prepare fills a fresh directory, keys choose the option, and the other fields say
// what must be found once the run is over.
struct OptionCase {
    const char* label;
    const char* keys;  // typed in the main menu
    std::function<void(const fs::path&)> prepare;
    Outcome outcome;
    // Compared as a whole, so a second start or a start of the wrong program fails the row; an
    // empty string means that nothing was started.
    std::string marks;                // what the started stand-ins wrote
    // Names a missing program too, since looking for a file by opening it may create it, and such
    // an empty file must not stay behind. An empty list makes no claim about files left over.
    std::vector<std::string> absent;  // files that must not be there afterwards
    std::string record_1 = "CALLEDFROM=QVLMENU";
};

void present(const fs::path& dir, const std::string& name) { write_stand_in(dir, name); }
// Length zero is the point here: the menu has to treat such a file like a missing one.
void empty(const fs::path& dir, const std::string& name) { write_file(dir / name, ""); }
void manual(const fs::path& dir) { write_file(dir / "manual.asc", "The user guide.\r\n"); }

// Rows that leave out the last field expect the menu's own caller record; the two rows that find
// neither slide management nor installer expect CALLEDFROM=SELF instead.
const std::vector<OptionCase> option_cases = {
    {"1 present", "{Enter}", [](auto& d) { present(d, "QVLVIEW.EXE"); }, Outcome::started, "started QVLVIEW.EXE\n", {}},
    {"1 missing", "{Enter}", [](auto&) {}, Outcome::missing_files, "", {"QVLVIEW.EXE"}},
    {"1 empty", "{Enter}", [](auto& d) { empty(d, "QVLVIEW.EXE"); }, Outcome::missing_files, "", {}},
    {"2 present",
     "2{Enter}",
     [](auto& d) {
         // Option 2 needs two files, the manual and its viewer; the rows below take away or empty
         // one at a time.
         manual(d);
         present(d, "QVLman.EXE");
     },
     Outcome::started,
     "started QVLman.EXE\n",
     {}},
    {"2 viewer missing", "2{Enter}", [](auto& d) { manual(d); }, Outcome::missing_files, "", {"QVLman.EXE"}},
    {"2 viewer empty",
     "2{Enter}",
     [](auto& d) {
         manual(d);
         empty(d, "QVLman.EXE");
     },
     Outcome::missing_files,
     "",
     {}},
    {"2 manual missing: the menu again",
     "2{Enter}",
     [](auto& d) {
         present(d, "QVLman.EXE");
         present(d, "QVLMENU.EXE");
     },
     Outcome::missing_manual,
     "started QVLMENU.EXE\n",
     {"manual.asc"}},
    {"2 manual empty: the menu again",
     "2{Enter}",
     [](auto& d) {
         empty(d, "manual.asc");
         present(d, "QVLman.EXE");
         present(d, "QVLMENU.EXE");
     },
     Outcome::missing_manual,
     "started QVLMENU.EXE\n",
     {}},
    {"3 slide management",
     "3{Enter}",
     [](auto& d) {
         // With both files there, the single expected mark shows that slide management goes before
         // the installer.
         present(d, "QVL_CTRL.EXE");
         present(d, "SLIDEINS.EXE");
     },
     Outcome::started,
     "started QVL_CTRL.EXE\n",
     {}},
    {"3 the installer when there is no slide management",
     "3{Enter}",
     [](auto& d) { present(d, "SLIDEINS.EXE"); },
     Outcome::started,
     "started SLIDEINS.EXE\n",
     {"QVL_CTRL.EXE"}},
    {"3 an empty slide management is deleted",
     "3{Enter}",
     [](auto& d) {
         // The empty file must be gone afterwards and the choice must pass on to the installer, as
         // if the file had never existed.
         empty(d, "QVL_CTRL.EXE");
         present(d, "SLIDEINS.EXE");
     },
     Outcome::started,
     "started SLIDEINS.EXE\n",
     {"QVL_CTRL.EXE"}},
    {"3 neither",
     "3{Enter}",
     [](auto&) {},
     Outcome::no_slide_management,
     "",
     {"QVL_CTRL.EXE", "SLIDEINS.EXE"},
     "CALLEDFROM=SELF"},
    {"3 both empty",
     "3{Enter}",
     [](auto& d) {
         empty(d, "QVL_CTRL.EXE");
         empty(d, "SLIDEINS.EXE");
     },
     Outcome::no_slide_management,
     "",
     {"QVL_CTRL.EXE", "SLIDEINS.EXE"},
     "CALLEDFROM=SELF"},
    {"4 present", "4{Enter}", [](auto& d) { present(d, "KORVAN.EXE"); }, Outcome::started, "started KORVAN.EXE\n", {}},
    {"4 missing", "4{Enter}", [](auto&) {}, Outcome::missing_files, "", {"KORVAN.EXE"}},
    {"4 empty", "4{Enter}", [](auto& d) { empty(d, "KORVAN.EXE"); }, Outcome::missing_files, "", {}},
};

TEST(Companions, EachOptionWithPresentMissingAndEmptyFiles) {
    for (const OptionCase& c : option_cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = menu_dir("option");
        Cleanup cleanup{dir};
        c.prepare(dir);
        Result run = run_menu(dir, after_opening + c.keys + "{snap notice}{Enter}");
        EXPECT_EQ(read_file(dir / "marks"), c.marks);
        for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name;
        // Record 1 is the first 36 bytes of the setup file and is compared in full, including
        // whatever setup::field adds to the text.
        EXPECT_EQ(record(dir, 1), setup::field(c.record_1));
        switch (c.outcome) {
            case Outcome::started:
                EXPECT_EQ(run.exit_code, 0);
                EXPECT_FALSE(fs::exists(dir / "notice.png"));
                break;
            case Outcome::missing_files:
                EXPECT_EQ(run.exit_code, 0);
                EXPECT_EQ(row(run, "notice", 1), "YOU HAVE SOME FILES MISSING FROM THE CURRENT DIRECTORY!");
                EXPECT_EQ(row(run, "notice", 2), "PLEASE RE-INSTALL FROM THE DISTRIBUTION DISC!");
                // colours counts rows and columns from 0 while row counts from 1, so [0][0] is the
                // first character of row 1, and [4][0] further down belongs to row 5.
                EXPECT_EQ(run.colours("notice")[0][0], 'c');
                EXPECT_NE(run.trace().find("beep\n"), std::string::npos);
                EXPECT_EQ(count_of(run.trace(), "start-in-place"), 0);
                break;
            case Outcome::missing_manual:
                EXPECT_EQ(row(run, "notice", 1), "No User Manual can be found in the current directory!");
                EXPECT_EQ(row(run, "notice", 2), "");
                EXPECT_EQ(row(run, "notice", 3), "a problem exists. The manual is missing from your directory.");
                EXPECT_EQ(row(run, "notice", 4), "please re-instate the file: MANUAL.ASC  from the distribution disc!");
                EXPECT_EQ(row(run, "notice", 5), "");
                EXPECT_EQ(row(run, "notice", 6), "Press any key...");
                EXPECT_NE(run.trace().find("start-in-place qvlmenu.exe\n"), std::string::npos);
                EXPECT_EQ(count_of(run.trace(), "start-in-place"), 1);
                break;
            case Outcome::no_slide_management:
                EXPECT_EQ(run.exit_code, 0);
                EXPECT_EQ(row(run, "notice", 1),
                          "NO SLIDE-MANAGEMENT SOFTWARE CAN BE FOUND IN YOUR CURRENT DIRECTORY!");
                EXPECT_EQ(row(run, "notice", 2),
                          "PROGRAM IS QUITTING - PLEASE COPY YOUR SLIDE-MANAGEMENT SOFTWARE INTO");
                EXPECT_EQ(row(run, "notice", 3), "THE CURRENT DIRECTORY FROM THE DISTRIBUTION DISC!");
                EXPECT_EQ(row(run, "notice", 4), "");
                EXPECT_EQ(row(run, "notice", 5), "Press any key to quit");
                EXPECT_EQ(run.colours("notice")[0][0], 'c');
                EXPECT_EQ(run.colours("notice")[4][0], 'f');
                // The same trace line is expected after a confirmed quit: this ending leaves by
                // that way too, not by a start.
                EXPECT_NE(run.trace().find("memory-take-back 40000\n"), std::string::npos);
                break;
        }
    }
}

TEST(Companions, WithQvlCtrlPresentTheInstallerIsNeverLookedAt) {
    fs::path dir = menu_dir("never-looked-at");
    Cleanup cleanup{dir};
    present(dir, "QVL_CTRL.EXE");
    // Opening SLIDEINS.EXE would fail, and the trap would show the notice.
    Result run = run_menu(dir, after_opening + "3{Enter}", {{"QVL_FAULTS", "open:SLIDEINS.EXE"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(marks(dir), "started QVL_CTRL.EXE\n");
}

TEST(Companions, ACreateProbeThatCannotCreateShowsTheMissingFilesNotice) {
    fs::path dir = menu_dir("probe-protected");
    Cleanup cleanup{dir};
    // The setup file has to be written before the directory is locked, as nothing can be created
    // in it afterwards.
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=NORMAL", "COMMANDLINE=NONE");
    make_read_only(dir);
    // The first {Enter} stands before the wait so that start-up takes it; in the main menu it
    // would choose option 1, which shows the same notice and would hide a failure of option 3.
    Result run = run_menu(dir, "{Enter}" + after_opening + "3{Enter}{snap notice}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "notice", 1), "YOU HAVE SOME FILES MISSING FROM THE CURRENT DIRECTORY!");
}

TEST(Companions, AKeyEndsTheMissingFilesNoticeAtOnce) {
    fs::path dir = menu_dir("notice-key");
    Cleanup cleanup{dir};
    Result waited = run_menu(dir, after_opening + "{Enter}");
    EXPECT_EQ(waited.exit_code, 0);
    // With no key left in the script the notice runs its full five seconds, measured on the
    // trace's clock from the start of the wait to the exit.
    EXPECT_NEAR(trace_time(waited, "exit") - trace_time(waited, "wait 5.000"), 5.0, 0.2);
    fs::path dir2 = menu_dir("notice-key2");
    Cleanup cleanup2{dir2};
    Result ended = run_menu(dir2, after_opening + "{Enter}{Esc}");
    EXPECT_EQ(ended.exit_code, 0);
    EXPECT_NEAR(trace_time(ended, "exit") - trace_time(ended, "wait 5.000"), 0.0, 0.2);
}

TEST(Companions, WithAnUnusableSetupFileTheStartedProgramFindsRecordOneAsItWas) {
    fs::path dir = menu_dir("setup-failed");
    Cleanup cleanup{dir};
    write_setup(dir, "CALLEDFROM=SELF", "MENUMODE=NORMAL", "COMMANDLINE=NONE");
    make_read_only(dir / "QVLSETUP.INI");
    present(dir, "KORVAN.EXE");
    Result run = run_menu(dir, "{Enter}" + after_opening + "4{Enter}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(marks(dir), "started KORVAN.EXE\n");
    EXPECT_EQ(record(dir, 1), setup::field("CALLEDFROM=SELF"));
}

TEST(Companions, ThrowPositionsOfOptionOne) {
    // The path starts at panel 1's own place. x grows by 8 from 17 to 217 while y falls ever
    // faster down the screen; after the turn at (220, 359), ten steps of 24 lead up to (460, 223),
    // with y steps growing from 12 to 15.
    const std::vector<std::pair<int, int>> expected{
        {17, 156},  {25, 160},  {33, 164},  {41, 169},  {49, 174},  {57, 179},  {65, 185},  {73, 191},
        {81, 197},  {89, 203},  {97, 210},  {105, 217}, {113, 224}, {121, 232}, {129, 240}, {137, 248},
        {145, 257}, {153, 266}, {161, 275}, {169, 284}, {177, 294}, {185, 304}, {193, 314}, {201, 325},
        {209, 336}, {217, 347}, {220, 359}, {244, 347}, {268, 335}, {292, 322}, {316, 309}, {340, 296},
        {364, 282}, {388, 268}, {412, 253}, {436, 238}, {460, 223}};
    EXPECT_EQ(menu::throw_positions(), expected);
}

TEST(Companions, AnimationCoordinatesRoundHalvesToEven) {
    using pixel_coordinates::to_pixel;
    // Adding a half and cutting off would give 3 here; the even neighbour is 2, while 3.5 goes up
    // to 4.
    EXPECT_EQ(to_pixel(2.5f), 2);
    EXPECT_EQ(to_pixel(3.5f), 4);
    EXPECT_EQ(to_pixel(-2.5f), -2);
    EXPECT_EQ(to_pixel(4.4f), 4);
    EXPECT_EQ(to_pixel(4.6f), 5);
    EXPECT_EQ(to_pixel(353.4f), 353);
}

TEST(Companions, ThrowLeavesATrailOfThePanelPicture) {
    fs::path dir = menu_dir("throw");
    Cleanup cleanup{dir};
    // The file is not empty, so it passes the menu's check and the animation runs; only the start
    // itself fails, which keeps the picture on the screen for the snap.
    write_file(dir / "QVLVIEW.EXE", "not a program");  // the start fails and shows the screen as it was
    Result run = run_menu(dir, after_opening + "{Enter}{snap thrown}");
    EXPECT_EQ(run.exit_code, 255);
    // The platform's failure report at the bottom may have scrolled the
    // screen up: the last copy's lower right corner, (619, 342), tells by how much.
    auto snap = pixels(run, "thrown");
    // The last copy is 160 by 120 at (460, 223), so its corner is at 460 + 159 = 619 and 223 + 119
    // = 342. The search climbs column 619 from the bottom to the first pixel of colour 1.
    int bottom = 479;
    while (bottom > 0 && snap.at(619, bottom) != 1) --bottom;
    // A corner found at row 326 gives 342 - 326 = 16, one text line of scrolling; at most two
    // lines are accepted.
    const int scrolled = 342 - bottom;
    ASSERT_TRUE(scrolled == 0 || scrolled == 16 || scrolled == 32) << scrolled;
    // Looks at the left edge of each copy, 40 rows down. Later copies may cover the point, but
    // they have the same colour, so the order of drawing does not matter.
    for (auto [x, y] : menu::throw_positions()) EXPECT_EQ(snap.at(x, y + 40 - scrolled), 1) << x << "," << y;
    EXPECT_EQ(snap.at(460 + 160, 223 + 60 - scrolled), 0);  // nothing beyond the last copy
    // A panel still lit would show 15 - 1 = 14 here.
    EXPECT_EQ(snap.at(96, 215 - scrolled), 1);              // panel 1 back in its own colours
}

TEST(Companions, SlidesFanOutAtTheirPlaces) {
    fs::path dir = menu_dir("slides");
    Cleanup cleanup{dir};
    present(dir, "QVL_CTRL.EXE");
    Result run = run_menu(dir, after_opening + "3{Enter}");
    EXPECT_EQ(run.exit_code, 0);
    // The first slide appears at the pictures' stored place, before the three passes.
    std::vector<std::string> expected{"picture menslid1 320 136 shown"};
    // Each pass has four pairs, one place on either side. From pair to pair the places move 22
    // outwards and 16 down; from pass to pass, 110 outwards and 80 down, as in 298, 188, 78 and
    // 152, 232, 312.
    const int places[3][8][2] = {
        {{298, 152}, {282, 152}, {304, 168}, {276, 168}, {326, 184}, {254, 184}, {232, 200}, {348, 200}},
        {{188, 232}, {392, 232}, {414, 248}, {166, 248}, {436, 264}, {144, 264}, {122, 280}, {458, 280}},
        {{78, 312}, {502, 312}, {524, 328}, {56, 328}, {546, 344}, {34, 344}, {12, 360}, {568, 360}},
    };
    for (const auto& pass : places)
        for (int i = 0; i < 8; ++i)
            expected.push_back("picture menslid" + std::to_string(i / 2 + 1) + " " + std::to_string(pass[i][0]) + " " +
                               std::to_string(pass[i][1]) + " shown");
    std::vector<std::string> shown = trace_lines(run, "picture menslid");
    // Comparing the whole list checks the order and the number of the 25 drawings as well as their
    // places.
    EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace menu_tests
