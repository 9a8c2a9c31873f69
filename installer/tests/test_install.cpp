// The install procedure from the command line: the tests in their order,
// what is left on disc, the reports, the failure screens, the delay.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "installer/tests/support.h"

namespace {

using namespace installer_tests;

// With reports off these three rows are the whole screen after a success; with reports on they are
// its last three.
const std::vector<std::string> banner{std::string(46, '='), "Slideset has been Installed  okay !",
                                      std::string(46, '=')};
// The whole screen after a failed test with reports off. The reason is shown only when reports are
// on.
const std::vector<std::string> failed{"INSTALL FAILED !"};

// The part of a marker that an install copies. A file shorter than 136 bytes comes back as it is,
// since substr stops at the end.
std::string first_record(const fs::path& marker) { return read_file(marker).substr(0, 136); }

// Replaces the demonstration marker or adds another one. The bytes in after follow the record, for
// files longer than the record itself.
void write_marker(const fs::path& dir, const std::string& name, const slideset::Record& record,
                  const std::string& after = "") {
    write_file(dir / name, record_bytes(record) + after);
}

// Changes the flag alone. The rest of the record stays as in the demonstration slideset, so a
// difference in the outcome comes from the flag.
slideset::Record without_tutorial() {
    slideset::Record record = demo_slideset::record();
    slideset::set_tutorial_flag(record, 0);
    return record;
}

// Compares whole rows, so the padding blanks in an expected line must match exactly.
bool contains_row(const std::vector<std::string>& shown, const std::string& line) {
    for (const auto& r : shown)
        if (r == line) return true;
    return false;
}

// One way to alter a complete demonstration directory, with the outcome to expect. The same row
// serves for a run with reports off and one with reports on.
struct InstallCase {
    std::string label;
    // Runs on a directory that already holds the four demonstration files, so a case states just
    // what differs.
    std::function<void(const fs::path&)> prepare;
    // Decides which half of the checks applies: a database equal to the marker's record and the
    // banner, or no database and the failure line.
    bool installs;
    std::string report;             // a row the progress report shows
    // Matters for missing and empty files: looking for a file can create it, and an empty one must
    // not be left lying there.
    std::vector<std::string> gone;  // files that must not be there afterwards
    // Damaged files with content belong here: a failed install must not delete or rewrite them.
    std::vector<std::string> kept;  // files that must be there, as prepared
};

// ABC.SET and ABC.TUT fill 7 bytes of a 13-byte name field, and the other 6 show as blanks.
const std::string nul6(6, ' ');

// Missing and empty files share one message and are gone afterwards; files with wrong content have
// their own message and stay. The tutorial sizes lie around 34400 bytes, 400 records of 86: 34401
// is one byte over, and 34314 is 399 records. Both are reported as a wrong number of records.
const InstallCase install_cases[] = {
    {"demo",
     [](const fs::path&) {},
     true,
     "Slideset name and details have been added to Qvl_ctrl.dta database!",
     {},
     {}},
    {"marker missing",
     [](const fs::path& d) { fs::remove(d / "ABC.QVL"); },
     false,
     "Cant find usable file :  ABC.QVL   in current directory!",
     {"ABC.QVL"},
     {}},
    {"marker empty",
     [](const fs::path& d) { write_file(d / "ABC.QVL", ""); },
     false,
     "Cant find usable file :  ABC.QVL   in current directory!",
     {"ABC.QVL"},
     {}},
    {"marker without signature",
     [](const fs::path& d) {
         slideset::Record r = demo_slideset::record();
         // One changed byte is enough to lose the signature. The record keeps its full length, so
         // the failure is not the one for a short marker.
         r[3] = 'X';
         write_marker(d, "ABC.QVL", r);
     },
     false,
     "THE named .QVL file just found HAS NOT IDENTIFIED itself as a QVL file!",
     {},
     {"ABC.QVL"}},
    {"marker shorter than a record",
     [](const fs::path& d) { write_file(d / "ABC.QVL", first_record(d / "ABC.QVL").substr(0, 100)); },
     false,
     "Cant get file data from QVL header file!",
     {},
     {"ABC.QVL"}},
    {"settings missing",
     [](const fs::path& d) { fs::remove(d / "ABC.SET"); },
     false,
     "Cant find usable file :  ABC.SET" + nul6 + "   in current directory!",
     {"ABC.SET"},
     {}},
    {"settings empty",
     [](const fs::path& d) { write_file(d / "ABC.SET", ""); },
     false,
     "Cant find usable file :  ABC.SET" + nul6 + "   in current directory!",
     {"ABC.SET"},
     {}},
    {"settings read-only",
     [](const fs::path& d) { make_read_only(d / "ABC.SET"); },
     true,
     "FOUND OKAY!",
     {},
     {"ABC.SET"}},
    {"library missing",
     [](const fs::path& d) { fs::remove(d / "ABC.QPL"); },
     false,
     "Unable to find usable file : ABC.QPL  in current directory!",
     {"ABC.QPL"},
     {}},
    {"library empty",
     [](const fs::path& d) { write_file(d / "ABC.QPL", ""); },
     false,
     "Unable to find usable file : ABC.QPL  in current directory!",
     {"ABC.QPL"},
     {}},
    {"tutorial missing",
     [](const fs::path& d) { fs::remove(d / "ABC.TUT"); },
     false,
     "Cant find usable file :  ABC.TUT" + nul6 + "   in current directory!",
     {"ABC.TUT"},
     {}},
    {"tutorial one byte long",
     [](const fs::path& d) { write_file(d / "ABC.TUT", std::string(34401, ' ')); },
     false,
     "ABC.TUT" + nul6 + " is corrupt : wrong number of records!",
     {},
     {"ABC.TUT"}},
    {"tutorial one record short",
     [](const fs::path& d) { write_file(d / "ABC.TUT", std::string(34314, ' ')); },
     false,
     "ABC.TUT" + nul6 + " is corrupt : wrong number of records!",
     {},
     {"ABC.TUT"}},
    {"no tutorial distributed",
     [](const fs::path& d) {
         // The flag must be 0 before the missing file can be accepted; with the demonstration
         // record the same removal fails the install, as in the case "tutorial missing".
         write_marker(d, "ABC.QVL", without_tutorial());
         fs::remove(d / "ABC.TUT");
     },
     true,
     "No need to check for a TUTORIAL - none distributed for this slideset!",
     {"ABC.TUT"},
     {}},
    {"no tutorial distributed, a bad one lying there",
     [](const fs::path& d) {
         write_marker(d, "ABC.QVL", without_tutorial());
         // A single byte could not pass the record count, so success shows that the file is not
         // examined. It must also survive unchanged.
         write_file(d / "ABC.TUT", "x");
     },
     true,
     "No need to check for a TUTORIAL - none distributed for this slideset!",
     {},
     {"ABC.TUT"}},
    {"flag 0 with a strange tutorial name",
     [](const fs::path& d) {
         slideset::Record r = without_tutorial();
         // With flag 0 the name field is not used, so a name with a path and a "?" in it does no
         // harm to the install.
         slideset::set_field(r, slideset::tutorial_name_field, "../../X?.TUT", '\0');
         write_marker(d, "ABC.QVL", r);
     },
     true,
     "No need to check for a TUTORIAL - none distributed for this slideset!",
     {},
     {}},
    {"settings name without .SET",
     [](const fs::path& d) {
         slideset::Record r = demo_slideset::record();
         // The library's name is derived from the settings name: ABC.SET leads to ABC.QPL. Without
         // .SET in the name nothing is left in front, and the program looks for a file called
         // plain QPL.
         slideset::set_field(r, slideset::settings_name_field, "ABC.DAT", '\0');
         write_marker(d, "ABC.QVL", r);
         // The settings file has to be found under its new name, or the install would fail there
         // and not reach the library.
         fs::rename(d / "ABC.SET", d / "ABC.DAT");
     },
     false,
     "Unable to find usable file : QPL  in current directory!",
     {"QPL"},
     {}},
    {"long marker file, only its head is copied",
     [](const fs::path& d) { write_marker(d, "ABC.QVL", demo_slideset::record(), std::string(5000, 'z')); },
     true,
     "FOUND OKAY!",
     {},
     {}},
};

// Runs each case twice, since the reports may change what is shown but not what is left on disc.
TEST(Install, CaseTableWithReportsOffAndOn) {
    for (const InstallCase& c : install_cases) {
        for (bool reports : {false, true}) {
            // Adds the case and the report setting to a failure message; the checks below are
            // shared and would not tell which round failed.
            SCOPED_TRACE(c.label + (reports ? " (reports on)" : " (reports off)"));
            fs::path dir = slideset_dir("case");
            c.prepare(dir);
            // Taken after prepare and before the run, so a kept file is compared with its altered
            // content, not with the demonstration one.
            std::map<std::string, std::string> prepared;
            for (const auto& name : c.kept) prepared[name] = read_file(dir / name);
            std::vector<std::string> args{"IN:abc"};
            if (reports) args.push_back("?");
            Result run = run_installer(dir, "x{snap end}", args);
            // A failed install is told on the screen; the exit code is 0 either way.
            EXPECT_EQ(run.exit_code, 0);
            std::vector<std::string> shown = rows(run, "end");
            if (c.installs) {
                EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), first_record(dir / "ABC.QVL"));
                // Protects the step back of three rows in the next line. An assert leaves the
                // whole test, so the remaining cases would not run.
                ASSERT_GE(shown.size(), 3u);
                EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()), banner);
            } else {
                EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
                ASSERT_FALSE(shown.empty());
                EXPECT_EQ(shown.back(), "INSTALL FAILED !");
                // The size of the vector is also the number of the last row, because screen rows
                // count from 1.
                EXPECT_EQ(colour_at(run, "end", static_cast<int>(shown.size()), 1), 'c');
            }
            if (!reports)
                EXPECT_EQ(shown, c.installs ? banner : failed);
            else
                EXPECT_TRUE(contains_row(shown, c.report)) << c.report;
            for (const auto& name : c.gone) EXPECT_FALSE(present(dir / name)) << name;
            for (const auto& [name, bytes] : prepared) EXPECT_EQ(read_file(dir / name), bytes) << name;
            // Undoes the read-only case. The directories share the label "case", and a protected
            // file would get in the way of later rounds.
            if (present(dir / "ABC.SET")) make_writable(dir / "ABC.SET");
        }
    }
}

// The refusal is expected twice in a row. The case table cannot show this, because contains_row is
// content with one match.
TEST(Install, WrongSignatureIsReportedTwice) {
    fs::path dir = slideset_dir("signature");
    slideset::Record r = demo_slideset::record();
    // Spoils the first byte, where the case table spoils the fourth; both lead to the same
    // refusal.
    r[0] = 0;
    write_marker(dir, "ABC.QVL", r);
    Result run = run_installer(dir, "x{snap end}", {"IN:abc", "?"});
    std::vector<std::string> shown = rows(run, "end");
    const std::string refusal = "THE named .QVL file just found HAS NOT IDENTIFIED itself as a QVL file!";
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
              (std::vector<std::string>{refusal, refusal, "INSTALL FAILED !"}));
}

// Three installs in one directory: ABC, then XYZ over it, then ABC again with its library missing,
// which must remove XYZ's record as well.
TEST(Install, SecondInstallReplacesTheFirst) {
    fs::path dir = slideset_dir("replace");
    // No tutorial name and flag 0, so the second slideset needs no XYZ.TUT; its marker, settings
    // and library files are enough.
    slideset::Record other = slideset::make_record("XYZ.SET", "", 0);
    slideset::set_field(other, slideset::text_field_1, "the second slideset", ' ');
    write_marker(dir, "XYZ.QVL", other);
    // The install accepts this filler: the settings file has to be there and not empty, but its
    // text is not judged.
    write_file(dir / "XYZ.SET", std::string(49, 'S'));
    write_file(dir / "XYZ.QPL", demo_slideset::library_bytes());
    run_installer(dir, "", {"IN:ABC"});
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), first_record(dir / "ABC.QVL"));
    run_installer(dir, "", {"IN:XYZ"});
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), record_bytes(other));
    // A failed install leaves nothing installed, the previous one included.
    fs::remove(dir / "ABC.QPL");
    run_installer(dir, "", {"IN:ABC"});
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

// The name on the command line picks just the marker. The settings name comes from the record
// inside it and leads to ABC.QPL, so no MINE.QPL is needed.
TEST(Install, MarkerNameDoesNotChooseTheOtherFiles) {
    fs::path dir = slideset_dir("other-marker");
    fs::rename(dir / "ABC.QVL", dir / "MINE.QVL");
    Result run = run_installer(dir, "x{snap end}", {"IN:mine", "?"});
    EXPECT_TRUE(contains_row(rows(run, "end"), "Looking for ABC.QPL  file in current directory!"));
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), first_record(dir / "MINE.QVL"));
}

TEST(Install, ReadOnlyControlDatabaseStopsAtTheEraseFailureScreen) {
    fs::path dir = slideset_dir("read-only-db");
    // A record unlike the demonstration one, so the last comparison can tell an untouched database
    // from a newly installed one.
    std::string old = record_bytes(slideset::make_record("OLD.SET", "", 0));
    write_file(dir / "QVL_CTRL.DTA", old);
    make_read_only(dir / "QVL_CTRL.DTA");
    Result run = run_installer(dir, "x{snap erase}", {"IN:abc"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> shown = rows(run, "erase");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Attempt to erase or write to 'QVL_CTRL.DTA' failed - CAN'T INSTALL NEW SLIDESET!");
    EXPECT_EQ(shown.back(), "Check: Is disc write-protected..?");
    EXPECT_EQ(colour_at(run, "erase", 1, 1), 'c');
    // The screen stays up for a timed pause of four seconds, which the trace records.
    EXPECT_NE(run.trace().find("wait 4.000"), std::string::npos);
    // The one kind of failure that leaves the previous slideset installed: the old database could
    // not be erased.
    EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), old);
    EXPECT_EQ(run.trace().find("start-in-place"), std::string::npos);
}

// There is no database beforehand, so opening it would mean creating it, which the read-only
// directory prevents. The notice comes first, and after a key the erase failure screen follows.
TEST(Install, WriteProtectedDiscShowsTheNoticeThenTheEraseFailure) {
    fs::path dir = slideset_dir("protected-disc");
    make_read_only(dir);
    Result run = run_installer(dir, "x{snap notice}y{snap erase}", {"IN:abc"});
    // Lifted directly after the run, before the checks, so the scratch directory does not stay
    // locked.
    make_writable(dir);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(rows(run, "notice"), (std::vector<std::string>{"Can't open or write to Qvl_ctrl.dta...",
                                                             "Check: Is disc write-protected..?", "Install failed!"}));
    EXPECT_EQ(colour_at(run, "notice", 1, 1), 'f');
    EXPECT_EQ(colour_at(run, "notice", 3, 1), 'c');
    EXPECT_EQ(row(run, "erase", 1), "Attempt to erase or write to 'QVL_CTRL.DTA' failed - CAN'T INSTALL NEW SLIDESET!");
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

// The fault is given as operation:file and strikes the write alone. The database can be opened, so
// unlike the protected disc this run gets as far as writing the record.
TEST(Install, FailingRecordWriteShowsTheWriteFailureScreen) {
    fs::path dir = slideset_dir("write-fault");
    Result run = run_installer(dir, "x{snap write}y", {"IN:abc"}, {{"QVL_FAULTS", "write:QVL_CTRL.DTA"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        rows(run, "write"),
        (std::vector<std::string>{
            "Can't install - check: Is disc write-protected..?", "Unable to WRITE file to disc...", "",
            "SLIDEINS.EXE must not be run from a floppy disc.",
            "Please copy all files into a single directory (\\QVLVIEW) onto your",
            "hard disc and then run SLIDEINS.EXE from that drive and directory!", "", "Press anykey to quit...!"}));
    EXPECT_EQ(colour_at(run, "write", 1, 1), 'c');
    // Neither an empty control database nor a part of one is left behind.
    EXPECT_FALSE(present(dir / "QVL_CTRL.DTA"));
}

// Here the files are present and complete but cannot be opened. The messages are those for missing
// files, yet the clean-up that removes empty files must leave these alone.
TEST(Install, FaultsOnTheSlidesetFilesCountAsMissingAndDeleteNothing) {
    struct Case {
        std::string fault, file, report;
    };
    // The fault for the settings file is written in lower case and still hits ABC.SET, so letter
    // case does not matter in a fault's file name.
    const Case cases[] = {
        {"open:ABC.QVL", "ABC.QVL", "Cant find usable file :  ABC.QVL   in current directory!"},
        {"open:abc.set", "ABC.SET", "Cant find usable file :  ABC.SET" + nul6 + "   in current directory!"},
        {"open:ABC.QPL", "ABC.QPL", "Unable to find usable file : ABC.QPL  in current directory!"},
        {"open:ABC.TUT", "ABC.TUT", "Cant find usable file :  ABC.TUT" + nul6 + "   in current directory!"},
    };
    for (const Case& c : cases) {
        fs::path dir = slideset_dir("file-fault");
        // Read before the run, as the content to find again afterwards.
        std::string before = read_file(dir / c.file);
        Result run = run_installer(dir, "x{snap end}", {"IN:abc", "?"}, {{"QVL_FAULTS", c.fault}});
        std::vector<std::string> shown = rows(run, "end");
        EXPECT_TRUE(contains_row(shown, c.report)) << c.fault;
        EXPECT_EQ(shown.back(), "INSTALL FAILED !") << c.fault;
        EXPECT_EQ(read_file(dir / c.file), before) << c.fault;
        EXPECT_FALSE(present(dir / "QVL_CTRL.DTA")) << c.fault;
    }
}

// The old database does not survive both faults: it is deleted when the open fails and kept when
// the delete fails. In both runs the failure pause of four seconds occurs once.
TEST(Install, ControlDatabaseFaultsStopBeforeAnyTest) {
    struct Case {
        std::string fault;
        bool old_kept;
    };
    // A failing open still lets the delete run; a failing delete keeps the
    // old database whole.
    for (const Case& c : {Case{"open:QVL_CTRL.DTA", false}, Case{"delete:QVL_CTRL.DTA", true}}) {
        fs::path dir = slideset_dir("db-fault");
        std::string old = record_bytes(slideset::make_record("OLD.SET", "", 0));
        write_file(dir / "QVL_CTRL.DTA", old);
        Result run = run_installer(dir, "", {"IN:abc"}, {{"QVL_FAULTS", c.fault}});
        EXPECT_EQ(run.exit_code, 0) << c.fault;
        EXPECT_EQ(count_of(run.trace(), "wait 4.000"), 1) << c.fault;
        if (c.old_kept)
            EXPECT_EQ(read_file(dir / "QVL_CTRL.DTA"), old) << c.fault;
        else
            EXPECT_FALSE(present(dir / "QVL_CTRL.DTA")) << c.fault;
    }
}

// The pauses after the failure add up to 2 + 1 + 1 = 4 seconds with reports off and 4 + 1 + 1 = 6
// with reports on.
TEST(Install, PausesFollowTheReportingFlag) {
    // Reports off: 2 seconds after the failure; on: 4; then 1 + 1.
    for (bool reports : {false, true}) {
        fs::path dir = slideset_dir("pauses");
        // The missing library makes the install fail, which is what leads to the pauses measured
        // here.
        fs::remove(dir / "ABC.QPL");
        std::vector<std::string> args{"IN:abc"};
        if (reports) args.push_back("?");
        Result run = run_installer(dir, "", args);
        std::string trace = run.trace();
        // Searches from the end for the last beep, so pauses earlier in the run are not counted.
        size_t beep = trace.rfind(" beep\n");
        // Without a beep the position would be npos, and substr would throw instead of giving a
        // readable failure.
        ASSERT_NE(beep, std::string::npos);
        std::string after = trace.substr(beep);
        EXPECT_EQ(count_of(after, reports ? "wait 4.000" : "wait 2.000"), 1);
        EXPECT_EQ(count_of(after, "wait 1.000"), 2);
    }
}

}  // namespace
