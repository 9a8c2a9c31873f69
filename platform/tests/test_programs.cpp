// The platform end to end: a small program driven through QVL_KEYS, read
// back through its snaps, its trace and its exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::scratch_dir;

const fs::path echo_program = fs::path(QVL_TEST_PROGRAM_DIR) / "qvl_echo";

std::string trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

TEST(Programs, KeysArriveAndTheSnapShowsTextAndColours) {
    fs::path dir = scratch_dir("echo");
    auto run = run_program(echo_program, dir, "A{Up}{snap s}{Esc}", {"one", "two"});
    EXPECT_EQ(run.exit_code, 0);
    auto rows = run.text("s");
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(trimmed(rows[0]), "READY one two");
    EXPECT_EQ(trimmed(rows[1]), "65");
    EXPECT_EQ(trimmed(rows[2]), "0 72");
    EXPECT_EQ(run.colours("s")[0].substr(0, 6), "fffff.");
    EXPECT_TRUE(fs::exists(dir / "s.png"));
    std::string trace = run.trace();
    for (const char* line : {" start QVL_ECHO\n", " mode 12\n", " key A\n", " key {Up}\n", " snap s\n", " exit 0\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << " in\n" << trace;
}

TEST(Programs, AScriptThatCannotBeTypedIsRefusedBeforeTheProgramRuns) {
    fs::path dir = scratch_dir("bad-script");
    auto run = run_program(echo_program, dir, "a{wait 1e27}b");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, "QVL_ECHO: QVL_KEYS: {wait S} needs a number of seconds from 0 to 86400, not \"1e27\"\n");
    EXPECT_EQ(run.trace(), "");
}

TEST(Programs, AWaitForAKeyAfterTheScriptEndsWritesExhaustedAndExits3) {
    fs::path dir = scratch_dir("exhausted");
    auto run = run_program(echo_program, dir, "B");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(trimmed(run.text("exhausted")[1]), "66");
    EXPECT_NE(run.trace().find(" exit 3\n"), std::string::npos);
}

TEST(Programs, AnEndingProgramWritesTheSnapAtExitOfTheScreenItLeaves) {
    fs::path dir = scratch_dir("snap-at-exit");
    auto run = run_program(echo_program, dir, "A{Esc}", {}, {{"QVL_SNAP_AT_EXIT", "end"}});
    EXPECT_EQ(run.exit_code, 0);
    auto rows = run.text("end");
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(trimmed(rows[1]), "65");
    EXPECT_EQ(trimmed(rows[2]), "27");
    std::string trace = run.trace();
    EXPECT_LT(trace.find(" snap end\n"), trace.find(" exit 0\n"));
}

// A snap setting follows the rule of {snap NAME}: a name with a "/" (an
// absolute one, or one leading up) is said once and no snap is written, in
// the snap directory or anywhere else.
TEST(Programs, SnapSettingsThatLeadOutOfTheSnapDirectoryAreRefused) {
    fs::path dir = scratch_dir("snap-names");
    fs::create_directory(dir / "snaps");
    const std::string absolute = (dir / "abs").string();
    auto run = run_program(
        echo_program, dir, "{ahead 1234567890123456}A{Esc}", {},
        {{"QVL_SNAP_DIR", (dir / "snaps").string()}, {"QVL_SNAP_AT_EXIT", absolute}, {"QVL_SNAP_AT_BEEP", "../up"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors,
              "QVL_SNAP_AT_BEEP must be a plain file name, not \"../up\"; no snaps at the beeps\n"
              "QVL_SNAP_AT_EXIT must be a plain file name, not \"" +
                  absolute + "\"; no snap at the end\n");
    EXPECT_TRUE(fs::is_empty(dir / "snaps"));
    EXPECT_FALSE(fs::exists(dir / "abs.png"));
    EXPECT_FALSE(fs::exists(dir / "up1.png"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "up1.png"));
}

// Keys typed at a full buffer are dropped with one bell for the burst, and
// the program's clock does not move for it.
TEST(Programs, KeysDroppedAtAFullBufferRingOnceAndTakeNoTime) {
    fs::path dir = scratch_dir("full-buffer");
    auto run = run_program(echo_program, dir, "{ahead " + std::string(40, 'a') + "}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    const std::string trace = run.trace();
    EXPECT_EQ(testing_support::count_of(trace, "bell buffer-full"), 1);
    EXPECT_EQ(testing_support::count_of(trace, " key a\n"), 15);
    const size_t exit = trace.find(" exit 0\n");
    ASSERT_NE(exit, std::string::npos);
    const size_t line = trace.rfind('\n', exit) + 1;
    EXPECT_LT(std::stod(trace.substr(line, exit - line)), 0.1) << trace;  // 25 beeps were 5 s
}

TEST(Programs, TimedWaitIsEndedByADueKeyAndRunsOutOtherwise) {
    struct Case {
        const char* keys;
        const char* woke;
    };
    for (Case c : {Case{"t{wait 1}z{snap s}{Esc}", "woke 1"}, Case{"t{wait 5}z{snap s}{Esc}", "woke 0"}}) {
        fs::path dir = scratch_dir("timed");
        auto run = run_program(echo_program, dir, c.keys);
        EXPECT_EQ(run.exit_code, 0);
        auto rows = run.text("s");
        EXPECT_EQ(trimmed(rows[2]), c.woke) << c.keys;
        EXPECT_EQ(trimmed(rows[3]), "122") << c.keys;
        EXPECT_NE(run.trace().find(" wait 2.000\n"), std::string::npos);
    }
}

TEST(Programs, StartInPlaceCarriesTheRestOfTheScriptToTheNextProgram) {
    fs::path dir = scratch_dir("handoff");
    fs::copy_file(echo_program, dir / "echo2.exe");  // found without regard to case
    auto run = run_program(echo_program, dir, "{ahead 7}x{snap after}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    auto rows = run.text("after");
    EXPECT_EQ(trimmed(rows[0]), "READY");  // no arguments are passed
    EXPECT_EQ(trimmed(rows[1]), "");       // the 7 was read before the x
    std::string trace = run.trace();
    EXPECT_NE(trace.find(" start-in-place ECHO2.EXE\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" start QVL_ECHO\n", trace.find("start-in-place")), std::string::npos) << trace;
}

TEST(Programs, TheRestOfAScriptGoesOverAsItWasWrittenHoweverLong) {
    // 13,200 characters beyond ASCII: 26,400 bytes as written, but more than
    // the environment takes if each went over as a {code N} token.
    fs::path dir = scratch_dir("handoff-long");
    fs::copy_file(echo_program, dir / "ECHO2.EXE");
    std::string many;
    for (int i = 0; i < 13200; ++i) many += "\xC3\xA9";  // é
    auto run = run_program(echo_program, dir, "x{wait 0.25}{snap after}{Esc}" + many);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(trimmed(run.text("after")[0]), "READY");
    std::string trace = run.trace();
    EXPECT_EQ(trace.find("start-failed"), std::string::npos) << trace.substr(0, 400);
    EXPECT_NE(trace.find(" start QVL_ECHO\n", trace.find("start-in-place")), std::string::npos);
}

TEST(Programs, KeysTypedAheadGoOverAsTheBufferThatAFlushEmpties) {
    struct Case {
        bool flush;         // the next program flushes before its first read
        const char* after;  // what it has read by the snap
    };
    for (Case c : {Case{false, "113"}, Case{true, ""}}) {
        fs::path dir = scratch_dir("typed-ahead");
        fs::copy_file(echo_program, dir / "ECHO2.EXE");
        std::map<std::string, std::string> env;
        if (c.flush) env["QVL_ECHO_FLUSH"] = "1";
        auto run = run_program(echo_program, dir, "{ahead xq}{snap after}{Esc}", {}, env);
        EXPECT_EQ(run.exit_code, 0);
        auto rows = run.text("after");
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(trimmed(rows[1]), c.after) << c.flush;
        // The q was traced once, when it was typed.
        std::string trace = run.trace();
        EXPECT_EQ(trace.find(" key q\n"), trace.rfind(" key q\n"));
    }
}

TEST(Programs, FailedStartInPlaceNamesTheCauseAndExits255) {
    struct Case {
        const char* file;      // what stands in the directory as ECHO2.EXE
        const char* contents;  // nullptr: a directory of that name
        const char* cause;
    };
    for (Case c : {Case{nullptr, nullptr, "file not found"}, Case{"ECHO2.EXE", "not a program", "bad format"},
                   Case{"ECHO2.EXE", "", "bad format"}, Case{"ECHO2.EXE/", nullptr, "bad format"}}) {
        fs::path dir = scratch_dir("nostart");
        if (c.file && c.contents) testing_support::write_file(dir / c.file, c.contents);
        if (c.file && !c.contents) fs::create_directory(dir / c.file);
        auto run = run_program(echo_program, dir, "x");
        EXPECT_EQ(run.exit_code, 255) << c.cause;
        EXPECT_NE(run.trace().find(std::string("start-failed ECHO2.EXE: ") + c.cause), std::string::npos)
            << run.trace();
        EXPECT_NE(run.errors.find(std::string("cannot start ECHO2.EXE: ") + c.cause), std::string::npos) << run.errors;
        EXPECT_NE(run.trace().find(" exit 255\n"), std::string::npos);
    }
}

TEST(Programs, WideDirectoryListingIsShownAScreenAtATime) {
    fs::path dir = scratch_dir("dir");
    for (int i = 0; i < 140; ++i) testing_support::write_file(dir / ("F" + std::to_string(1000 + i) + ".QVL"), "12");
    testing_support::write_file(dir / "a-long-linux-name.qvl", "x");  // no 8.3 name: DOS cannot see it
    auto run = run_program(echo_program, dir, "d{snap page1} {snap page2}{Esc}");
    EXPECT_EQ(run.exit_code, 0);
    auto page1 = run.text("page1");
    EXPECT_EQ(trimmed(page1[29]), "-- More --");
    std::string first;
    for (auto& row : page1) first += row + "\n";
    // Five names to a row, 16 columns each.
    EXPECT_NE(first.find("\nF1000.QVL       F1001.QVL       F1002.QVL       F1003.QVL       F1004.QVL       \n"
                         "F1005.QVL       F1006.QVL"),
              std::string::npos)
        << first;
    auto page2 = run.text("page2");
    std::string all;
    for (auto& row : page2) all += row + "\n";
    EXPECT_NE(all.find("140 file(s)            280 bytes"), std::string::npos) << all;
    EXPECT_EQ(all.find("LONG"), std::string::npos);
    EXPECT_NE(run.trace().find(" command DIR *.QVL /W |MORE\n"), std::string::npos);
}

}  // namespace

namespace {

// A snap directory or trace file that cannot be written: the program runs
// on and says so once on stderr.
TEST(Programs, SnapsAndTracesThatCannotBeWrittenAreSaidOnceAndTheProgramRunsOn) {
    struct Case {
        const char* setting;
        const char* value;  // "@" stands for the scratch directory
        const char* said;
    };
    for (Case c : {Case{"QVL_SNAP_DIR", "@/no/such/dir", "QVL_SNAP_DIR: cannot write"},
                   Case{"QVL_TRACE", "@/no/such/dir/trace.log", "QVL_TRACE: cannot open"},
                   Case{"QVL_TRACE", "/dev/full", "QVL_TRACE: cannot write to \"/dev/full\""}}) {
        fs::path dir = scratch_dir("unwritable");
        std::string value = c.value;
        if (value[0] == '@') value = dir.string() + value.substr(1);
        auto run = run_program(echo_program, dir, "a{snap one}b{snap two}{Esc}", {}, {{c.setting, value}});
        EXPECT_EQ(run.exit_code, 0) << c.value;
        size_t said = run.errors.find(c.said);
        EXPECT_NE(said, std::string::npos) << c.value << ": " << run.errors;
        EXPECT_EQ(run.errors.find(c.setting, said + 1), std::string::npos) << "said more than once: " << run.errors;
    }
}

}  // namespace
