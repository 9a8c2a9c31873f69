// The command line: the checks of parse_command_line and
// check_name_characters over a table of tails, then the forms end to end
// with their reports, the question and the usage screen.
#include <gtest/gtest.h>

#include "installer/installer_internal.h"
#include "installer/tests/support.h"

namespace {

using namespace installer_tests;

// A row pairs one tail with the state parse_command_line must leave behind. The three groups of
// install_state values match what the end-to-end tests below show: 0 lets the run go on to the
// character check, 254 brings up the y/n question, and 255 ends in the abort line.
struct TailCase {
    std::string tail;  // as start-up hands it over: upper case, leading blanks gone
    // Comes from task_word_of, which runs before the parser. An "IN" anywhere in the tail is
    // enough for INSTALL, as in "XINABC", and it beats "OUT", as in "OUT:MINE".
    std::string task_word;
    // The name after cutting and after the extension has been replaced by .QVL. It stays bare when
    // nothing usable was named: empty for "IN:" and "?" for "IN:?".
    std::string file_name;
    // Tells apart names that end up alike: "IN:ABCDEFGHIJ" and "IN:ABCDEFGHI.X" both become
    // ABCDEFGH.QVL, but the first gives 6 (too long without a dot) and the second 8 (too long
    // before the dot).
    int report_code;
    int install_state;
};

const TailCase tail_cases[] = {
    {"IN:ABC", "INSTALL", "ABC.QVL", 5, 0},
    {"IN:ABC?", "INSTALL", "ABC.QVL", 5, 0},
    {"IN:ABC ?", "INSTALL", "ABC.QVL", 5, 0},
    {"IN:ABC  ", "INSTALL", "ABC.QVL", 5, 0},
    {"IN:ABC.XYZ", "INSTALL", "ABC.QVL", 5, 0},
    {"IN:ABCDEFGH.X", "INSTALL", "ABCDEFGH.QVL", 5, 0},
    {"IN:A.B.C", "INSTALL", "A.QVL", 5, 0},
    {"IN:ABCDEFGHIJ", "INSTALL", "ABCDEFGH.QVL", 6, 254},
    {"IN:ABCDEFGHI.X", "INSTALL", "ABCDEFGH.QVL", 8, 254},
    {"IN:", "INSTALL", "", 4, 255},
    {"IN:?", "INSTALL", "?", 4, 255},
    {"IN:A?B", "INSTALL", "A?B.QVL", 9, 255},
    {"IN:A??", "INSTALL", "A?.QVL", 9, 255},
    {"IN:*", "INSTALL", "*.QVL", 7, 254},
    {"IN:AB*C", "INSTALL", "*.QVL", 7, 254},
    {"IN:.ABC", "INSTALL", "*.QVL", 7, 254},  // the later 254 replaces the 255 of the dot
    {"IN:IN", "INSTALL", "IN.QVL", 10, 254},
    {"OUT:OUT", "UNINSTALL", "OUT.QVL", 10, 254},
    {"OUT:ABC", "UNINSTALL", "ABC.QVL", 5, 0},
    {"OUT:MINE", "INSTALL", "T:MINE.QVL", 5, 0},  // "IN" wins, and there is no "IN:"
    {"IN:ABC OUT:XYZ", "INSTALL", "ABC OUT:.QVL", 6, 254},
    {"XINABC", "INSTALL", "NABC.QVL", 5, 0},
    {"IN:A B", "INSTALL", "A B.QVL", 5, 0},
    {"XYZ", "", "", 0, 0},
    {"", "", "", 0, 0},
};

// Drives the parser without starting the program: the test fills in the state fields that start-up
// would have filled and reads the results from the same shared object.
TEST(ParseCommandLine, TableOfTails) {
    for (const TailCase& c : tail_cases) {
        // The state is global, so results would carry over from row to row. "XYZ" expects code 0
        // straight after "IN:A B", which leaves 5.
        installer::reset();
        installer::state.command_line = c.tail;
        // Has to come before the parse, which finds the task word already in the state.
        installer::state.task_word = installer::task_word_of(c.tail);
        installer::parse_command_line();
        EXPECT_EQ(installer::state.task_word, c.task_word) << c.tail;
        EXPECT_EQ(installer::state.slideset_file_name, c.file_name) << c.tail;
        EXPECT_EQ(installer::state.report_code, c.report_code) << c.tail;
        EXPECT_EQ(installer::state.install_state, c.install_state) << c.tail;
        // The parser uses up the tail: it is empty afterwards for good names, bad names and tails
        // without a request alike.
        EXPECT_EQ(installer::state.command_line, "") << c.tail;
    }
}

// The character check is a second gate behind the parser. "IN:A B" passes the parser with state 0,
// yet "A B.QVL" is refused here with state 255 and code 15.
TEST(CheckNameCharacters, AllowedAndRefusedNames) {
    struct Case {
        std::string name;
        bool allowed;
    };
    // A star is allowed as the whole name but not beside other characters, so "*.QVL" passes and
    // "A*.QVL" fails. The name with a zero byte is built with its length, 7; from the bare literal
    // the string would end at the zero and hold just "A".
    const Case cases[] = {
        {"ABC.QVL", true},      {"abc09.QVL", true},
        {"(){}@#$%.QVL", true}, {"^&!-_,~.QVL", true},
        {"*.QVL", true},        {"A*.QVL", false},
        {"*.QV", false},        {"A B.QVL", false},
        {"T:MINE.QVL", false},  {"A?B.QVL", false},
        {"A/B.QVL", false},     {"A+B.QVL", false},
        {"A\xE9.QVL", false},   {std::string("A\0B.QVL", 7), false},
        {"A\"B.QVL", false},
    };
    for (const Case& c : cases) {
        // An allowed name is expected to leave both fields at 0, so a refusal from the row before
        // must be cleared first.
        installer::reset();
        installer::state.slideset_file_name = c.name;
        installer::check_name_characters();
        EXPECT_EQ(installer::state.install_state, c.allowed ? 0 : 255) << c.name;
        EXPECT_EQ(installer::state.report_code, c.allowed ? 0 : 15) << c.name;
    }
}

// Ends the screen in the tests where the install state is 255, whether the parser or the character
// check set it. Those runs still exit with code 0.
const std::string abort_line = "Sorry - bad filename or operation failed - aborting ...";

// A lone "?" carries no request, so the usage text takes the place of an install. The snap comes
// before the x, which answers "Press any key...".
TEST(CommandLine, QuestionMarkAloneShowsTheUsageScreenAndEnds) {
    fs::path dir = slideset_dir("usage");
    Result run = run_installer(dir, "{snap usage}x", {"?"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = rows(run, "usage");
    // An assert, not an expect, because the checks below index up to shown[17] and would read past
    // the end of a shorter screen.
    ASSERT_EQ(shown.size(), 18u);
    EXPECT_EQ(shown[0], "REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)");
    EXPECT_EQ(shown[1], std::string(51, '-'));
    EXPECT_EQ(shown[2], std::string(59, '='));
    EXPECT_EQ(shown[4], std::string(59, '='));
    EXPECT_EQ(shown[5], "For use installing slidesets into Quillovant for the PC");
    EXPECT_EQ(shown[6], "Note: Normally accessed from QVLMEMU.EXE !");
    EXPECT_EQ(shown[8], "To use by self, type:   SLIDEINS IN:<slideset>");
    EXPECT_EQ(shown[10], "       (or)  :          SLIDEINS IN:<slideset> ?   (include a space before '?')");
    EXPECT_EQ(shown[13], "SLIDESET you wish to install for use with QUILLOVANT. The second option above");
    EXPECT_EQ(shown[15], "See various Readme.txt files distributed with QUILLOVANT for the PC for details!");
    EXPECT_EQ(shown[17], "Press any key...");
    // colour_at and row count screen rows from 1, while the vector from rows counts from 0: row 1
    // here is shown[0].
    EXPECT_EQ(colour_at(run, "usage", 1, 1), 'f');
    // Nothing is installed or removed.
    EXPECT_EQ(run.trace().find("QVL_CTRL.DTA"), std::string::npos);
}

// Runs both spellings of the report switch. They differ in one row, the echo of the request, which
// keeps the "?" as typed and shows the name in upper case.
TEST(CommandLine, InstallWithReportsPrintsEveryStepAndLeaves) {
    for (std::vector<std::string> args : {std::vector<std::string>{"IN:abc", "?"}, {"IN:abc?"}}) {
        fs::path dir = slideset_dir("report");
        Result run = run_installer(dir, "x{snap end}", args);
        EXPECT_EQ(run.exit_code, 0);
        // The control database is a copy of the first 136 bytes of the marker file, and nothing
        // more.
        EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
        // ABC.SET and ABC.TUT take 7 of the 13 bytes, which leaves 6. The row for ABC.QPL has no
        // such padding.
        const std::string blanks(6, ' ');  // the zero bytes of the 13-byte name fields
        std::vector<std::string> expected{
            "REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)",
            std::string(51, '-'),
            args.size() == 2 ? "Install new slideset: [ ABC ? ] into control database."
                             : "Install new slideset: [ ABC? ] into control database.",
            "",
            "Filename to install or un-install checked as : ABC.QVL",
            "Attempting to open file QVL_CTRL.DTA...",
            "QVL_CTRL.DTA either found and opened okay or not required to be present",
            "Looking for ABC.SET" + blanks + "  file in current directory!",
            "FOUND OKAY!",
            "Looking for ABC.QPL  file in current directory!",
            "FOUND OKAY!",
            "Checking to see if a TUTORIAL FILE should be present for this slideset...",
            "Looking for ABC.TUT" + blanks + " file in current directory!",
            "Checking number of records in TUTORIAL file: ABC.TUT",
            "Checking Qvl_ctrl.dta to see if slideset name exists already...",
            "Slideset name and details have been added to Qvl_ctrl.dta database!",
            std::string(46, '='),
            "Slideset has been Installed  okay !",
            std::string(46, '='),
        };
        EXPECT_EQ(rows(run, "end"), expected);
        EXPECT_EQ(colour_at(run, "end", 5, 1), 'f');  // code 5 in 15
        EXPECT_EQ(colour_at(run, "end", 6, 1), '7');  // and 7 after it
        EXPECT_EQ(run.trace().find("start-in-place"), std::string::npos);
    }
}

// Without "?" the screen holds just the three-row banner, so row 2 is its middle line. The wrong
// extension .XYZ costs neither a question nor a message.
TEST(CommandLine, ExtensionIsReplacedWithoutComment) {
    fs::path dir = slideset_dir("extension");
    Result run = run_installer(dir, "x{snap end}", {"IN:ABC.XYZ"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
    EXPECT_EQ(row(run, "end", 2), "Slideset has been Installed  okay !");
}

// Ten characters give state 254, so the run goes on only after an answer. The capital Q must leave
// the question standing for the n that follows.
TEST(CommandLine, TooLongNameIsCutAndAskedAbout) {
    fs::path dir = slideset_dir("too-long");
    // The first key ends the pause after the checks; the question ignores
    // anything but y and n.
    Result run = run_installer(dir, "x{snap question}Qn{snap gone}", {"IN:ABCDEFGHIJ", "?"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = rows(run, "question");
    ASSERT_GE(shown.size(), 6u);
    std::vector<std::string> tail(shown.end() - 7, shown.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"TOO MANY or NO characters in <filename> - changed to: ABCDEFGH.QVL", "",
                                              "Unclear request made. Please check:-", "", "INSTALL ABCDEFGH.QVL", "",
                                              "Is this what you want to do...(y/n?)"}));
    // Rows count from 1, so size - 4 is the third of the last seven rows: the "Unclear request
    // made" line, not the y/n line.
    int question_row = static_cast<int>(shown.size()) - 4;
    EXPECT_EQ(colour_at(run, "question", question_row, 1), 'c');
    // N ends the program at once: no abort line, nothing installed.
    EXPECT_EQ(run.text("gone").size(), 0u);
    // Searches for the creation in the trace rather than for the file on disc, so a database made
    // and deleted again would be noticed too.
    EXPECT_EQ(run.trace().find("create QVL_CTRL.DTA"), std::string::npos);

    // With reports off the same name still raises the question, but the line explaining the cut to
    // eight characters is missing.
    fs::path quiet = slideset_dir("too-long-quiet");
    run = run_installer(quiet, "x{snap question}N", {"IN:ABCDEFGHIJ"});
    EXPECT_EQ(rows(run, "question"),
              (std::vector<std::string>{"", "Unclear request made. Please check:-", "", "INSTALL ABCDEFGH.QVL", "",
                                        "Is this what you want to do...(y/n?)"}));
}

// Both tails leave the slideset unnamed with state 255. They part at the character check: the
// second has a "?" as its name and draws one more message.
TEST(CommandLine, UnnamedSlidesetAborts) {
    fs::path dir = slideset_dir("unnamed");
    Result run = run_installer(dir, "x{snap aborted}", {"IN:"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(rows(run, "aborted"), (std::vector<std::string>{"", abort_line}));
    EXPECT_EQ(colour_at(run, "aborted", 2, 1), 'e');

    dir = slideset_dir("unnamed-report");
    // The one "?" does two jobs: it turns the reports on and it is also taken as the name.
    run = run_installer(dir, "x{snap aborted}", {"IN:?"});
    std::vector<std::string> shown = rows(run, "aborted");
    // The name "?" is kept, so the character test has its say as well.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)", std::string(51, '-'),
                                        "Install new slideset: [ ? ] into control database.",
                                        "XXX WARNING XXX : You have not named the slideset - can't do anything!",
                                        "Bad characters in filename...", "", abort_line}));
    EXPECT_EQ(count_of(run.trace(), " beep\n"), 2);
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

// A "?" inside the name still switches the reports on, as the heading shows. The parser's code 9
// is reported first, then the character check adds its own message before the abort.
TEST(CommandLine, QuestionMarkInTheNameFailsTheChecks) {
    fs::path dir = slideset_dir("misplaced");
    Result run = run_installer(dir, "x{snap aborted}", {"IN:A?B"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = rows(run, "aborted");
    EXPECT_EQ(shown,
              (std::vector<std::string>{"REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)", std::string(51, '-'),
                                        "Install new slideset: [ A?B ] into control database.",
                                        "XXX WARNING XXX : You have included '?' in the wrong place - cant install!",
                                        "Bad characters in filename...", "", abort_line}));
    // Row 5 is the character check's message, which stands out in its own colour.
    EXPECT_EQ(colour_at(run, "aborted", 5, 1), 'c');
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

// Both tails become *.QVL with state 254. That name passes the character check, so it gets as far
// as the question, and the refusal follows the y.
TEST(CommandLine, WildcardNamesAreRefusedAfterYes) {
    for (std::string tail : {"IN:*", "IN:.ABC"}) {
        fs::path dir = slideset_dir("wildcard");
        Result run = run_installer(dir, "xy{snap refused}", {tail});
        EXPECT_EQ(run.exit_code, 0) << tail;
        EXPECT_EQ(rows(run, "refused"),
                  (std::vector<std::string>{"", "Unclear request made. Please check:-", "", "INSTALL *.QVL", "",
                                            "Is this what you want to do...(y/n?)", "NOT ALLOWED!"}))
            << tail;
        EXPECT_EQ(colour_at(run, "refused", 7, 1), 'f');
        EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
    }
}

// IN.QVL is a usable name that merely looks like a slip, so y lets the install start. It then
// fails because the directory has no such marker.
TEST(CommandLine, YesToAnUnclearNameGoesAhead) {
    fs::path dir = slideset_dir("yes");
    Result run = run_installer(dir, "xy{snap end}", {"IN:IN"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(rows(run, "end"),
              (std::vector<std::string>{"", "Unclear request made. Please check:-", "", "INSTALL IN.QVL", "",
                                        "Is this what you want to do...(y/n?)", "INSTALL FAILED !"}));
    // The search for a missing marker creates it, as the trace shows. The next check makes sure
    // that this stray file is gone at the end.
    EXPECT_NE(run.trace().find("create IN.QVL"), std::string::npos);
    EXPECT_FALSE(present(dir / "IN.QVL"));
}

TEST(CommandLine, WildcardWithReportsExplainsItself) {
    fs::path dir = slideset_dir("wildcard-report");
    Result run = run_installer(dir, "x{snap question}n", {"IN:*", "?"});
    std::vector<std::string> shown = rows(run, "question");
    ASSERT_GE(shown.size(), 9u);
    // Skips the heading, its rule and the echo of the request, and compares the five rows of
    // explanation after them.
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.begin() + 8),
              (std::vector<std::string>{"", "Confusing...", "               *.QVL   is presumed?!", "",
                                        "INSTALL ALL slidesets named in current directory - NOT ALLOWED !!"}));
}

// The parser accepts "OUT:ABC" with state 0, so the refusal comes later, when the task is carried
// out. The program then carries on into the menu, which Esc and y leave.
TEST(CommandLine, UninstallIsRefusedAndTheMenuOpens) {
    fs::path dir = slideset_dir("uninstall");
    // Puts an installed slideset in place by hand, so there is something an uninstall could have
    // removed. The last check compares the same bytes.
    write_file(dir / "QVL_CTRL.DTA", read_file(dir / "ABC.QVL").substr(0, 136));
    Result run = run_installer(dir, "x{snap refusal}y{snap menu}{Esc}y", {"OUT:ABC"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        rows(run, "refusal"),
        (std::vector<std::string>{"Uninstalling Slidesets is disabled in this BASIC slide-management system..!"}));
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), read_file(dir / "ABC.QVL").substr(0, 136));
}

// The parser lets T:MINE.QVL through with state 0; it is the colon that fails the character check
// and leads to the abort.
TEST(CommandLine, OutMineIsAnInstallOfABadName) {
    fs::path dir = slideset_dir("out-mine");
    Result run = run_installer(dir, "x{snap aborted}", {"OUT:MINE"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(rows(run, "aborted"), (std::vector<std::string>{"", abort_line}));
}

// The snap of the menu comes before any key, so an ignored tail without "?" causes no pause.
TEST(CommandLine, NoRequestOpensTheMenu) {
    fs::path dir = slideset_dir("no-request");
    Result run = run_installer(dir, "{snap menu}{Esc}y", {"XYZ"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(row(run, "menu", 1), "");
    EXPECT_EQ(row(run, "menu", 2), "                QUILLOVANT (Basic) SLIDESET CONTROL & DIAGNOSTICS");

    // With reports on, the note about the ignored characters waits for a key, hence the x between
    // the two snaps.
    run = run_installer(dir, "{snap ignored}x{snap menu}{Esc}y", {"XYZ", "?"});
    EXPECT_EQ(rows(run, "ignored"),
              (std::vector<std::string>{"REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)", std::string(51, '-'),
                                        "All command line characters ignored - opening in default mode."}));
    EXPECT_EQ(row(run, "menu", 8), "       KEY      TASK");
}

}  // namespace
