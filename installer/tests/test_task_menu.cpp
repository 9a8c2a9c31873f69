// The task menu, its help screens and refusals, the name prompt with its
// editor and F10, the install from the menu, and the way out.
#include <gtest/gtest.h>

#include <sstream>

#include "installer/tests/support.h"

namespace {

using namespace installer_tests;

// The menu starts on task 1, so downs(task - 1) brings the arrow to a task.
std::string downs(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "{Down}";
    return keys;
}

// Column 2 of rows 10 to 16 shows which task is selected.
int selected_task(const Result& run, const std::string& snap) {
    // Gives 0 when no row has the arrow and -1 when more than one has, so a stale arrow left on
    // screen fails a comparison with any real task.
    int found = 0;
    for (int task = 1; task <= 7; ++task)
        if (row(run, snap, task + 9).substr(1, 2) == "->") found = found == 0 ? task : -1;
    return found;
}

TEST(TaskMenu, DrawsTheSevenTasksAndTheOptions) {
    fs::path dir = slideset_dir("menu");
    // Esc brings the quit question and y answers it; the scripts here that leave from the menu end
    // in this pair.
    Result run = run_installer(dir, "{snap menu}{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = rows(run, "menu");
    // The vector counts rows from 0, but row and colour_at count from 1: shown[7] is what row(run,
    // "menu", 8) gives.
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown[1], "                QUILLOVANT (Basic) SLIDESET CONTROL & DIAGNOSTICS");
    EXPECT_EQ(shown[2], std::string(80, '-'));
    EXPECT_EQ(shown[7], "       KEY      TASK");
    EXPECT_EQ(shown[9], " ->     1       Install a named slideset into the control database");
    EXPECT_EQ(shown[13], "        5       QUIT");
    EXPECT_EQ(shown[15], "        7       Delay on/off after progress report");
    EXPECT_EQ(shown[19], "        Use <ENTER> to PERFORM task  or ? for HELP on task.");
    EXPECT_EQ(shown[22], std::string(17, ' ') + "PROGRESS REPORT OPTION IS : OFF");
    EXPECT_EQ(shown[23], std::string(17, ' ') + "PROGRESS REPORT DELAY IS : OFF");
    // Sixteen blanks put the name in column 17. Its ten letters and a blank put "(Basic)" in
    // column 28, and the next word starts in column 36.
    EXPECT_EQ(colour_at(run, "menu", 2, 17), 'f');  // QUILLOVANT
    EXPECT_EQ(colour_at(run, "menu", 2, 28), 'c');  // (Basic)
    EXPECT_EQ(colour_at(run, "menu", 2, 36), 'f');
    EXPECT_EQ(colour_at(run, "menu", 10, 2), 'e');  // the arrow
    EXPECT_EQ(colour_at(run, "menu", 19, 13), 'e');
    // The label starts in column 18 and is 28 characters long with its last blank, so the value
    // starts in column 46 and has a colour of its own.
    EXPECT_EQ(colour_at(run, "menu", 23, 18), 'd');
    EXPECT_EQ(colour_at(run, "menu", 23, 46), 'c');
}

TEST(TaskMenu, ArrowsWrapAround) {
    fs::path dir = slideset_dir("arrows");
    // From task 1, Up wraps to 7 and Down wraps back to 1. Two Downs and one Up then give 2, and
    // Left moves nothing.
    Result run = run_installer(dir, "{Up}{snap up}{Down}{snap down}{Down}{Down}{Up}{snap two}{Left}{snap left}{Esc}y");
    EXPECT_EQ(selected_task(run, "up"), 7);
    EXPECT_EQ(selected_task(run, "down"), 1);
    EXPECT_EQ(selected_task(run, "two"), 2);
    EXPECT_EQ(selected_task(run, "left"), 2);
}

TEST(TaskMenu, HelpScreensForEveryTask) {
    struct Case {
        int task;
        std::string key, first, last;
        // The screen row that the last line of the help text stands on, counted from 1; it differs
        // from task to task.
        int last_row;
    };
    // Both "?" and "/" open the help, so the cases use the two by turns.
    const Case cases[] = {
        {1, "?", "Help on : INSTALL slideset.",
         "THE PREVIOUS SLIDESET IS UNINSTALLED. NOTHING IS DELETED FROM THE DISC.", 20},
        {2, "/", "Help on : UN-INSTALL slideset.",
         "option, you can delete this also; (might be wise to back it up first!)", 18},
        {3, "?", "Help on : INSTALL ALL", "hard-disc.", 8},
        {4, "/", "Help on : DIAGNOSTICS", "OPTION, THEN TRY RE-INSTALLING THE SLIDESET YOU ARE HAVING PROBLEMS WITH.",
         14},
        {5, "?", "Help on : QUIT", "invoked.", 7},
        {6, "?", "Help on : PROGRESS REPORT", "may assist in tracking down problems if they occur .", 7},
        {7, "/", "Help on : PROGRESS REPORT DELAY", "operation fails.", 9},
    };
    for (const Case& c : cases) {
        fs::path dir = slideset_dir("help");
        // The x is the "any key" that closes the help. The menu must come back with the same task
        // selected, not with task 1.
        Result run = run_installer(dir, downs(c.task - 1) + c.key + "{snap help}x{snap menu}{Esc}y");
        SCOPED_TRACE(c.task);
        EXPECT_EQ(row(run, "help", 1), "          [SLIDEINS.EXE]- Slide Management for Quillovant - HELP");
        EXPECT_EQ(row(run, "help", 2), std::string(77, '='));
        EXPECT_EQ(row(run, "help", 3), c.first);
        // Only the first dash is compared, since this test does not fix the length of the
        // underline; the full text of one screen is compared in InstallHelpInFull.
        EXPECT_EQ(row(run, "help", 4)[0], '-');
        EXPECT_EQ(row(run, "help", c.last_row), c.last);
        EXPECT_EQ(row(run, "help", 23), "Press any key for menu...");
        EXPECT_EQ(colour_at(run, "help", 23, 1), 'e');
        EXPECT_EQ(selected_task(run, "menu"), c.task);
    }
}

TEST(TaskMenu, InstallHelpInFull) {
    fs::path dir = slideset_dir("help-full");
    Result run = run_installer(dir, "?{snap help}x{Esc}y");
    std::vector<std::string> shown = rows(run, "help");
    ASSERT_EQ(shown.size(), 23u);
    // The ten rows from 4 to 13, starting with the underline. Its 27 dashes are as many as the
    // characters of "Help on : INSTALL slideset." above it.
    EXPECT_EQ(
        std::vector<std::string>(shown.begin() + 3, shown.begin() + 13),
        (std::vector<std::string>{
            std::string(27, '-'), "All slidesets to be used by Quillovant must be represented by having a filename",
            "included in a special control database: QVL_CTRL.DTA.  This database and all",
            "files associated with a slideset must exist in the current directory on your",
            "hard-disc. To install or re-install a slideset, ensure the following files have",
            "been copied into the current directory from the distribution discs:-", "",
            "<slideset>.QVL   <slideset>.SET   <slideset>.QPL", "                and if it exists: <slideset>.TUT",
            "...where <slideset> is the slideset name upto 8 chars ."}));
}

TEST(TaskMenu, EscapeAsksBeforeQuitting) {
    fs::path dir = slideset_dir("escape");
    // N gives the menu back and the second Esc asks again, so one run covers both answers.
    Result run = run_installer(dir, "{Esc}{snap asked}N{snap kept}{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    // The question takes 14 of the 17 blank columns before the delay text, so it shares the row
    // without moving or hiding that text. After N those columns must be blank again.
    EXPECT_EQ(row(run, "asked", 24), "QUIT ...(Y/N?)   PROGRESS REPORT DELAY IS : OFF");
    EXPECT_EQ(row(run, "kept", 24), std::string(17, ' ') + "PROGRESS REPORT DELAY IS : OFF");
    EXPECT_EQ(selected_task(run, "kept"), 1);
    // One beep for each time the question is asked.
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 2);
    EXPECT_EQ(run.trace().find("exhausted"), std::string::npos);
}

TEST(TaskMenu, OptionsToggleAtOnce) {
    fs::path dir = slideset_dir("options");
    // Five Downs reach task 6, where Enter switches the report on and then off. One more Down
    // reaches task 7, where Enter switches the delay on. No key is needed between a toggle and the
    // next menu key.
    Result run = run_installer(dir, downs(5) + "{Enter}{snap on}{Enter}{snap off}{Down}{Enter}{snap delay}{Esc}y");
    EXPECT_EQ(row(run, "on", 23), std::string(17, ' ') + "PROGRESS REPORT OPTION IS :  ON");
    EXPECT_EQ(row(run, "off", 23), std::string(17, ' ') + "PROGRESS REPORT OPTION IS : OFF");
    EXPECT_EQ(row(run, "delay", 24), std::string(17, ' ') + "PROGRESS REPORT DELAY IS :  ON");
    // The value is three characters wide, so " ON" has a blank in column 46 and its first letter
    // in column 47.
    EXPECT_EQ(colour_at(run, "on", 23, 47), 'c');
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 4);  // three toggles and the quit question
}

TEST(TaskMenu, RefusedTasksChangeNothing) {
    struct Case {
        int task;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {2,
         {"UNINSTALL is not possible with this basic slideset management software!",
          "Please read the HELP screen for the Uninstall option...", "Press any key..."}},
        {3,
         {"INSTALL ALL is not possible with this basic slideset management software!",
          "Please read the HELP screen for the INSTALL ALL option...", "Press any key..."}},
        {4,
         {"DIAGNOSTICS is LIMITED with this basic slideset management software!",
          "It is only available by setting report and delay options!",
          "Please read the HELP screen for the DIAGNOSTICS option...", "Press any key..."}},
    };
    for (const Case& c : cases) {
        fs::path dir = slideset_dir("refused");
        // A database with another slideset's record is there beforehand, so that a refused task
        // which rewrote or emptied it would show up in the comparison below.
        std::string old = record_bytes(slideset::make_record("OLD.SET", "", 0));
        write_file(dir / "QVL_CTRL.DTA", old);
        // The x answers "Press any key..." and the menu keeps the refused task selected.
        Result run = run_installer(dir, downs(c.task - 1) + "{Enter}{snap refusal}x{snap menu}{Esc}y");
        EXPECT_EQ(rows(run, "refusal"), c.lines) << c.task;
        EXPECT_EQ(selected_task(run, "menu"), c.task);
        EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), old);
        // The slideset's own marker file must outlive the refusals too, above all that of
        // UNINSTALL.
        EXPECT_TRUE(present(dir / "ABC.QVL"));
    }
}

TEST(TaskMenu, KeysTypedAheadAreDiscardedBeforeTheWaitsThatSaySo) {
    struct Case {
        std::string label, keys;
        // A 0 means that the script takes no snap "menu" and only the way the run ends is checked.
        int selected;  // the task selected at the snap "menu"
    };
    // The keys inside {ahead ...} are waiting before the program asks for them. In the help case x
    // closes the screen, the first Down is dropped and the second moves from task 1 to 2. In the
    // first install case y and z go to the pauses and all three Downs are dropped, which leaves
    // task 1.
    const Case cases[] = {
        // The quit question first drops what was typed after Esc.
        {"quit question", "{ahead {Esc}NN}y", 0},
        // Coming back from a help screen the menu drops one key.
        {"menu entry", "?{ahead x{Down}{Down}}{snap menu}{Esc}y", 2},
        // After an install the main loop drops up to five keys.
        {"after an install", "{Enter}abc{Enter}x{ahead yz{Down}{Down}{Down}}{snap menu}{Esc}y", 1},
        // The two pauses after the install take y and z, the main loop five
        // keys and the menu's entry one: of nine keys the last comes through.
        {"nine after an install", "{Enter}abc{Enter}x{ahead yz" + downs(7) + "}{snap menu}{Esc}y", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = slideset_dir("type-ahead");
        Result run = run_installer(dir, c.keys);
        EXPECT_EQ(run.exit_code, 0);
        // If the quit question took a waiting N for its answer, the run would go on in the menu
        // and want more keys than the script has.
        EXPECT_EQ(run.trace().find("exhausted"), std::string::npos);
        if (c.selected != 0) {
            EXPECT_EQ(selected_task(run, "menu"), c.selected);
        }
    }
}

// The beep goes with the quit question, so a run without a beep and without a y in its script has
// not asked.
TEST(TaskMenu, QuitTaskLeavesWithoutAQuestion) {
    fs::path dir = slideset_dir("quit");
    Result run = run_installer(dir, downs(4) + "{Enter}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 0);
}

TEST(NamePrompt, DrawsItsScreen) {
    fs::path dir = slideset_dir("prompt");
    // Enter on task 1 opens the prompt. The first Esc only leaves the prompt; the second one, in
    // the menu, asks to quit.
    Result run = run_installer(dir, "{Enter}{snap prompt}{Esc}{Esc}y");
    EXPECT_EQ(run.text("prompt").size(), 30u);
    // Reads columns 2 to 79 of row 3. Blanks at the end are not part of the result, as the
    // expected text is far shorter than those 78 cells.
    EXPECT_EQ(cells(run, "prompt", 3, 2, 79), std::string(18, ' ') + "INPUT SLIDESET NAME FOR OPERATION SELECTED");
    EXPECT_EQ(cells(run, "prompt", 5, 2, 79), "     Please enter the slideset name you wish to install !");
    EXPECT_EQ(cells(run, "prompt", 9, 20, 79), "KEYS:  F10 -Dir   ENTER -Done   ESCAPE -Abort");
    EXPECT_EQ(cells(run, "prompt", 12, 20, 79), "SLIDESET FILENAME =");
    EXPECT_EQ(cells(run, "prompt", 18, 20, 79), "PROGRESS REPORT IS : OFF");
    EXPECT_EQ(cells(run, "prompt", 19, 20, 79), "PROGRESS REPORT DELAY IS : OFF");
    EXPECT_EQ(colour_at(run, "prompt", 3, 20), 'f');
    EXPECT_EQ(colour_at(run, "prompt", 9, 20), 'c');
    EXPECT_EQ(colour_at(run, "prompt", 18, 20), 'd');
    // The label starts in column 20 and is 21 characters long with its last blank, which puts the
    // value in column 41.
    EXPECT_EQ(colour_at(run, "prompt", 18, 41), 'c');
    // Esc gives the menu back, with nothing installed.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

TEST(NamePrompt, EditorKeys) {
    struct Case {
        std::string keys, field;
    };
    const Case cases[] = {
        {"ABCDEFGHIJ", "ABCDEFGJ"},
        {"A{Bksp}", "A"},
        {"A{Del}", ""},
        {"AB{Bksp}", "A"},
        {"ABC{Left}{Left}X", "AXC"},
        {"ABC{Left}{Del}", "AB"},
        {"ABC{Left}{Left}{Del}", "AC"},
        {"ABC{Del}", "ABC"},
        {"AB{Left}{Left}{Right}{Right}{Right}Z", "AZ"},
        {"ABC{Left}{Left}{Left}{Left}{Bksp}X", "XBC"},
        {"A{Home}{Up}{F1}B", "AB"},
    };
    for (const Case& c : cases) {
        fs::path dir = slideset_dir("editor");
        // The snap is taken with the prompt still open, and the two Escs then leave the prompt and
        // the menu.
        Result run = run_installer(dir, "{Enter}" + c.keys + "{snap field}{Esc}{Esc}y");
        EXPECT_EQ(cells(run, "field", 12, 42, 79), c.field) << c.keys;
        // An empty field has no coloured cell in its first column, which shows as a dot.
        EXPECT_EQ(colour_at(run, "field", 12, 42), c.field.empty() ? '.' : '9') << c.keys;
    }
}

TEST(NamePrompt, EmptyOrBlankNameInstallsNothing) {
    // Nothing typed, blanks only, and a letter typed and deleted again must all count as no name.
    for (std::string keys : {"{Enter}", "   {Enter}", "A{Del}{Enter}"}) {
        fs::path dir = slideset_dir("empty-name");
        Result run = run_installer(dir, "{Enter}" + keys + "{snap menu}{Esc}y");
        EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK") << keys;
        // The database must not even be named in the trace: the install is not begun, rather than
        // begun and given up.
        EXPECT_EQ(run.trace().find("QVL_CTRL.DTA"), std::string::npos) << keys;
    }
}

TEST(NamePrompt, F10ListsTheMarkerFilesAndStartsAfresh) {
    fs::path dir = slideset_dir("f10");
    // A second marker file next to ABC.QVL, so that the listing has two names to show.
    write_file(dir / "XYZ.QVL", "x");
    // The x leaves the listing for a fresh prompt, and Enter there goes back to the menu because
    // the AB typed earlier is gone.
    Result run = run_installer(dir, "{Enter}AB{F10}{snap dir}x{snap again}{Enter}{snap menu}{Esc}y");
    EXPECT_NE(run.trace().find("command DIR *.QVL  /W |MORE"), std::string::npos);
    std::vector<std::string> listing = rows(run, "dir");
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back(), "Press any key...");
    bool names = false;
    // Both names must stand on one line, as the wide listing asked for with /W puts them side by
    // side.
    for (const auto& line : listing)
        names = names || (line.find("ABC.QVL") != std::string::npos && line.find("XYZ.QVL") != std::string::npos);
    EXPECT_TRUE(names);
    // What was typed before F10 is gone; Enter on the fresh field installs nothing.
    EXPECT_EQ(cells(run, "again", 12, 20, 79), "SLIDESET FILENAME =");
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

TEST(MenuInstall, NamedSlidesetInstallsByteExactAndTheMenuReturns) {
    fs::path dir = slideset_dir("menu-install");
    // The name is typed in small letters and still finds the ABC files. The x answers a wait
    // before the install writes its screen; y and z answer the pauses after it.
    Result run = run_installer(dir, "{Enter}abc{Enter}x{snap done}yz{snap menu}{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    // The new database is exactly one record, the first 136 bytes of the marker file.
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
    EXPECT_EQ(rows(run, "done"),
              (std::vector<std::string>{"Quillovant for the PC - Basic Slideset Installation software.", "",
                                        "Attempting to install Slideset...", std::string(46, '='),
                                        "Slideset has been Installed  okay !", std::string(46, '=')}));
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
    EXPECT_EQ(selected_task(run, "menu"), 1);
}

TEST(MenuInstall, FailureShowsInstallFailedAndTheMenuReturns) {
    fs::path dir = slideset_dir("menu-fail");
    // The tutorial file alone is taken away; one missing file of the slideset is enough to fail
    // the install.
    fs::remove(dir / "ABC.TUT");
    // After a failure the script gives three keys, y, z and w, where a successful install is given
    // two.
    Result run = run_installer(dir, "{Enter}abc{Enter}x{snap done}yzw{snap menu}{Esc}y");
    EXPECT_EQ(rows(run, "done"),
              (std::vector<std::string>{"Quillovant for the PC - Basic Slideset Installation software.", "",
                                        "Attempting to install Slideset...", "INSTALL FAILED !"}));
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
    // Looking for the missing file must not leave an empty one behind under its name.
    EXPECT_FALSE(present(dir / "ABC.TUT"));
}

TEST(MenuInstall, BadCharactersAskForAKeyAndTheMenuReturns) {
    fs::path dir = slideset_dir("menu-bad");
    // The colon is what makes the name bad. The message waits for a key itself, so a single y
    // leads back to the menu.
    Result run = run_installer(dir, "{Enter}a:b{Enter}x{snap asked}y{snap menu}{Esc}y");
    EXPECT_EQ(
        rows(run, "asked"),
        (std::vector<std::string>{
            "Quillovant for the PC - Basic Slideset Installation software.", "", "Attempting to install Slideset...",
            "", "Sorry - bad filename or operation failed - aborting ...", "", "Please press any key..."}));
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
    // The name is turned down before the database is named in the trace at all.
    EXPECT_EQ(run.trace().find("QVL_CTRL.DTA"), std::string::npos);
}

TEST(MenuInstall, ReportsScrollPastOnOneScreen) {
    fs::path dir = slideset_dir("menu-report");
    // Enter on task 6 switches the reports on, and two Downs go over task 7 and wrap round to task
    // 1. With the reports on, one key after the install is enough.
    Result run = run_installer(dir, downs(5) + "{Enter}" + downs(2) + "{Enter}abc{Enter}{snap p}x{snap done}y{Esc}y");
    std::vector<std::string> shown = rows(run, "done");
    // Without the delay the screen is not cleared between reports, so the opening line, all the
    // reports and the closing banner stand together on 20 rows.
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown[0], "Quillovant for the PC - Basic Slideset Installation software.");
    EXPECT_EQ(shown[3], "Install new slideset: [ ABC ] into control database.");
    EXPECT_EQ(shown[8], "Looking for ABC.SET" + std::string(6, ' ') + "  file in current directory!");
    EXPECT_EQ(shown[16], "Slideset name and details have been added to Qvl_ctrl.dta database!");
    EXPECT_EQ(shown[18], "Slideset has been Installed  okay !");
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
}

// The program clock when a "wait" line of the trace was written.
std::vector<double> wait_times(const std::string& trace, const std::string& what) {
    // Each trace line begins with the clock in seconds, and std::stod reads that number and stops
    // at the text behind it. The blank put before `what` keeps it from matching inside a longer
    // word.
    std::vector<double> times;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find(" " + what) != std::string::npos) times.push_back(std::stod(line));
    return times;
}

TEST(MenuInstall, DelayShowsEveryReportAlone) {
    fs::path dir = slideset_dir("menu-delay");
    // Option 6 on, option 7 on, back to task 1.
    Result run = run_installer(
        dir, downs(5) + "{Enter}{Down}{Enter}{Down}{Enter}abc{Enter}{snap p}x{snap done}y{snap menu}{Esc}y");
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
    // The screen was cleared after the last report: the banner stands alone.
    EXPECT_EQ(rows(run, "done"), (std::vector<std::string>{std::string(46, '='), "Slideset has been Installed  okay !",
                                                           std::string(46, '=')}));
    // The wait before the install stands on a cleared screen.
    EXPECT_TRUE(rows(run, "p").empty());
    EXPECT_EQ(row(run, "menu", 24), std::string(17, ' ') + "PROGRESS REPORT DELAY IS :  ON");
    // With both options on only one 1-second pause ends the install, and
    // each of the 11 reports of the install took its delay.
    std::vector<double> pauses = wait_times(run.trace(), "wait 1.000");
    // One pause comes before the install and one ends it, so the time between them is that of the
    // reports.
    ASSERT_EQ(pauses.size(), 2u);
    // Eleven reports at 0.8 to 0.9 seconds each put the gap between 8.8 and 9.9 seconds. A missing
    // or a doubled delay would fall outside.
    EXPECT_GT(pauses[1] - pauses[0], 11 * 0.8);
    EXPECT_LT(pauses[1] - pauses[0], 11 * 0.9);
}

struct StartCase {
    std::string label;
    std::string setup;  // the setup file's bytes; "none" for no file
    // Whether the IN:ABC given on the command line is carried out, seen by the database it makes.
    bool reads_command_line;
    // Whether the menu program is started at the end, seen by the file menu-mark.
    bool back_to_menu;
};

TEST(StartAndLeave, SetupFileDecidesCommandLineAndWayOut) {
    const std::string self =
        setup::field("CALLEDFROM=SELF") + setup::field("MENUMODE=NORMAL") + setup::field("COMMANDLINE=NONE");
    // Three fields of 36 bytes make 108. The longer case adds 12 bytes to reach 120 and is still
    // accepted; the one of 107 bytes is a byte short and counts as no setup at all.
    const std::string menu =
        setup::field("CALLEDFROM=QVLMENU") + setup::field("MENUMODE=TEACH") + setup::field("TEACH:ABC");
    // The caller's name is found anywhere in the first field, with other letters before and after
    // it.
    const std::string inside = setup::field("XX=QVLMENUYY") + setup::field("") + setup::field("");
    const StartCase cases[] = {
        {"no setup file", "none", true, false},
        {"self", self, true, false},
        {"menu", menu, false, true},
        {"menu, 120 bytes", menu + std::string(12, 'x'), false, true},
        {"menu inside other text", inside, false, true},
        {"menu, 107 bytes", menu.substr(0, 107), true, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = slideset_dir("start");
        if (c.setup != "none") write_file(dir / "QVLSETUP.INI", c.setup);
        // A small shell script in the menu program's place, which leaves a file behind when it is
        // run.
        write_file(dir / "QVLMENU.EXE", "#!/bin/sh\necho started > menu-mark\n");
        fs::permissions(dir / "QVLMENU.EXE", fs::perms::owner_exec, fs::perm_options::add);
        Result run = run_installer(dir, "{snap first}{Esc}y", {"IN:ABC"});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(present(dir / "QVL_CTRL.DTA"), c.reads_command_line);
        EXPECT_EQ(present(dir / "menu-mark"), c.back_to_menu);
        // With the command line passed over, the first screen must be the menu.
        if (!c.reads_command_line) {
            EXPECT_EQ(row(run, "first", 8), "       KEY      TASK");
        }
        // The installer never writes the setup file; a missing one is left empty.
        EXPECT_EQ(read_file(dir / "QVLSETUP.INI"), c.setup == "none" ? "" : c.setup);
    }
}

TEST(StartAndLeave, MenuCallerWhoseMenuCannotStartJustEnds) {
    // The platform's failed-start report ("Cannot start ...", exit 255) is
    // held over here: the installer ends as if it had nowhere to go back to.
    enum class Menu { missing, directory, empty, not_executable };
    for (Menu menu : {Menu::missing, Menu::directory, Menu::empty, Menu::not_executable}) {
        SCOPED_TRACE(static_cast<int>(menu));
        fs::path dir = slideset_dir("no-menu");
        write_setup(dir, "CALLEDFROM=QVLMENU");
        if (menu == Menu::directory) fs::create_directory(dir / "QVLMENU.EXE");
        if (menu == Menu::empty) {
            write_file(dir / "QVLMENU.EXE", "");
            fs::permissions(dir / "QVLMENU.EXE", fs::perms::owner_exec, fs::perm_options::add);
        }
        if (menu == Menu::not_executable) write_file(dir / "QVLMENU.EXE", "#!/bin/sh\necho started > menu-mark\n");
        Result run = run_installer(dir, "{Esc}y");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.errors, "");
        std::string trace = run.trace();
        EXPECT_NE(trace.find(" start-failed QVLMENU.EXE: "), std::string::npos) << trace;
        // A report that waited for a key or for time would hold up the way out, so the trace may
        // have no wait at all.
        EXPECT_EQ(trace.find(" wait "), std::string::npos) << "a report waited: " << trace;
        EXPECT_TRUE(trace.ends_with(" exit 0\n")) << trace;
        // The script without execute permission would make this file if it were run by some other
        // way.
        EXPECT_FALSE(present(dir / "menu-mark"));
    }
}

TEST(StartAndLeave, QuitTaskStartsTheMenu) {
    fs::path dir = slideset_dir("quit-menu");
    write_setup(dir, "CALLEDFROM=QVLMENU");
    write_file(dir / "QVLMENU.EXE", "#!/bin/sh\necho started > menu-mark\n");
    fs::permissions(dir / "QVLMENU.EXE", fs::perms::owner_exec, fs::perm_options::add);
    // The QUIT task must lead back to the menu program just as Esc and y do.
    Result run = run_installer(dir, downs(4) + "{Enter}");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(dir / "menu-mark"), "started\n");
    EXPECT_NE(run.trace().find("start-in-place QVLMENU.EXE"), std::string::npos);
}

}  // namespace
