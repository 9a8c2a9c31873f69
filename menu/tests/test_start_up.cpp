// Start-up: the setup file brought into a known state, the warning when it
// cannot be, and the tutorial mode taken from record 2.
#include <optional>

#include "menu/tests/support.h"

namespace menu_tests {
namespace {

// What a start writes when there is no file or when its count of whole records is not three. A
// record takes 36 bytes, so these three make 108.
const std::string defaults = setup_bytes("CALLEDFROM=SELF", "MENUMODE=NORMAL", "COMMANDLINE=NONE");
const std::string teach_abc = setup_bytes("CALLEDFROM=QVLMENU", "MENUMODE=TEACH", "TEACH:ABC");
// The first 108 bytes alone would be accepted as TEACH with the name ABC; the two further records
// are what makes the start fall back to the defaults.
const std::string five_records =
    setup_bytes("CALLEDFROM=QVLMENU", "MENUMODE=TEACH", "TEACH:ABC") + setup::field("FOURTH") + setup::field("FIFTH");

// In both optionals an absent value means no file at all, which differs from an empty string, a
// file of 0 bytes.
struct SetupCase {
    const char* label;
    std::optional<std::string> before;  // the file's bytes, none for no file
    bool file_read_only, directory_read_only;
    std::optional<std::string> after;  // none: no file afterwards
    bool warning;
    std::string mode_line;  // row 29 from column 27
};

// The count of whole records decides: 120 / 36 gives 3 with 12 bytes over, 107 / 36 gives 2. With
// three, records 2 and 3 are kept; with another count the defaults go over the first 108 bytes and
// what lies behind them stays, 72 bytes for five records. When the file cannot be written the mode
// is NORMAL, even if the file itself says TEACH.
const SetupCase setup_cases[] = {
    {"no file", std::nullopt, false, false, defaults, false, "MODE: NORMAL"},
    {"called from the menu, TEACH:ABC", teach_abc, false, false,
     setup_bytes("CALLEDFROM=SELF", "MENUMODE=TEACH", "TEACH:ABC"), false, "MODE: TEACH  ABC"},
    {"120 bytes count as three records", teach_abc + std::string(12, 'x'), false, false,
     setup_bytes("CALLEDFROM=SELF", "MENUMODE=TEACH", "TEACH:ABC") + std::string(12, 'x'), false, "MODE: TEACH  ABC"},
    {"100 bytes are two records", teach_abc.substr(0, 100), false, false, defaults, false, "MODE: NORMAL"},
    {"107 bytes are two records", teach_abc.substr(0, 107), false, false, defaults, false, "MODE: NORMAL"},
    {"five records: defaults written over the first three, the rest kept", five_records, false, false,
     defaults + five_records.substr(108), false, "MODE: NORMAL"},
    {"empty file", std::string(), false, false, defaults, false, "MODE: NORMAL"},
    {"read-only file", teach_abc, true, false, teach_abc, true, "MODE: NORMAL"},
    {"write-protected disc", teach_abc, false, true, teach_abc, true, "MODE: NORMAL"},
    {"write-protected disc without a setup file", std::nullopt, false, true, std::nullopt, true, "MODE: NORMAL"},
};

// Entry n - 1 belongs to screen row n, so adding or removing a line also changes the 14 in the
// loop below and the row checked to be blank after it.
const char* const warning_lines[] = {
    "WARNING - CANT ESTABLISH SETUP CONDITIONS VIA FILE : qvlsetup.ini",
    "",
    "    Possible causes:-",
    "    ------------------",
    "    qvlsetup.ini MISSING from Current Directory.",
    "    qvlsetup.ini is CORRUPT.",
    "    qvlsetup.ini is WRITE-PROTECTED.",
    "    qvlsetup.ini RESIDES on a WRITE-PROTECTED disc.",
    "",
    "Quillovant will now open in default mode. User created Tutorial Files",
    "can not be created or used (CREATE & TEACH modes) in default mode!",
    "Please fix the problem later - refer to User Manual for more info.",
    "",
    "Press any key to continue...",
};

TEST(StartUp, SetupFileCases) {
    for (const SetupCase& c : setup_cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = menu_dir("setup");
        Cleanup cleanup{dir};
        if (c.before) write_file(dir / "QVLSETUP.INI", *c.before);
        // Permissions come last, as the setup file has to be created while the directory can still
        // be written.
        if (c.file_read_only) make_read_only(dir / "QVLSETUP.INI");
        if (c.directory_read_only) make_read_only(dir);

        // The first wait is the warning's key wait when there is one, else
        // the front picture's second; the Enter ends either.
        Result run = run_menu(dir, "{snap first}{Enter}" + after_opening + "{snap menu}{Esc}y");
        EXPECT_EQ(run.exit_code, 0);

        if (c.after)
            EXPECT_EQ(read_file(dir / "QVLSETUP.INI"), *c.after);
        else
            EXPECT_FALSE(fs::exists(dir / "QVLSETUP.INI"));

        if (c.warning) {
            for (int n = 1; n <= 14; ++n) EXPECT_EQ(row(run, "first", n), warning_lines[n - 1]) << "row " << n;
            EXPECT_EQ(row(run, "first", 15), "");
        } else {
            // Without a warning the first wait falls in the opening, so it is enough that row 1
            // does not hold the warning's heading.
            EXPECT_NE(row(run, "first", 1), warning_lines[0]);
        }
        EXPECT_EQ(cells(run, "menu", 29, 27, 50), c.mode_line);
    }
}

// Record 2 gives the mode: what follows the first "=", or the whole record
// without one. Leaving the tutorial modes screen writes it back as it is.
TEST(StartUp, ModeComesFromRecordTwoAsItStands) {
    struct ModeCase {
        const char* record_2;
        std::string written_2, written_3;
    };
    // These modes match none of NORMAL, CREATE and TEACH, letter case included, so PgDn leaves
    // them alone and Enter stores them. A=B=C splits at its first "=": the mode is B=C, record 2
    // becomes MENUMODE=B=C, and record 3 is the mode, a colon and eight NULs for the empty name.
    const ModeCase cases[] = {
        {"MENUMODE=", "MENUMODE=", ":" + std::string(8, '\0')},
        {"NOEQUALS", "MENUMODE=NOEQUALS", "NOEQUALS:" + std::string(8, '\0')},
        {"MENUMODE=teach", "MENUMODE=teach", "teach:" + std::string(8, '\0')},
        {"A=B=C", "MENUMODE=B=C", "B=C:" + std::string(8, '\0')},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.record_2);
        fs::path dir = menu_dir("mode");
        Cleanup cleanup{dir};
        write_setup(dir, "CALLEDFROM=SELF", c.record_2, "COMMANDLINE=NONE");
        Result run = run_menu(dir, after_opening + "5{Enter}{PgDn}{Enter}{Esc}y");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(record(dir, 2), setup::field(c.written_2));
        EXPECT_EQ(record(dir, 3), setup::field(c.written_3));
    }
}

}  // namespace
}  // namespace menu_tests
