// The install procedure: clear the way, test the slideset's files in their
// order, write its record as the control database's only record. Every
// step can announce itself through the progress report.
#include <span>
#include <string_view>
#include <vector>

#include "installer/installer_internal.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace installer {
namespace {

// File numbers of the files the install has open.
constexpr int control_file = 1;
constexpr int marker_file = 2;
// Presence tests have a number of their own because the marker file stays open under its number
// while the other files are tested.
constexpr int presence_file = 3;
constexpr int library_file = 5;
constexpr int tutorial_file = 6;

constexpr int unchanged = -1;

// One progress message. report_progress sets colour first, prints the lines, sounds the bell and
// only then sets after, so after is the colour that later output gets.
struct Report {
    int code;
    std::vector<std::string_view> lines;  // a {..} word stands for a name
    int colour = unchanged;
    int after = unchanged;
    bool bell = false;
};

// The report table keeps a view of this text rather than a copy, so it must be an object that
// lives as long as the table; a temporary string would leave the view dangling.
const std::string rule_51(51, '-');

// Looked up by code, the first match winning. A code with no row, such as 33, prints nothing. A
// line may hold one {..} word, since filled_in replaces only one.
const std::vector<Report>& reports() {
    static const std::vector<Report> table{
        {1, {"REPORT OPTION IS ON : (Qvl_ctrl.exe is running ...)", rule_51}},
        {2, {"Install new slideset: [ {name} ] into control database."}},
        {3, {"Un-Install slideset: [ {name} ] from control database."}},
        {4, {"XXX WARNING XXX : You have not named the slideset - can't do anything!"}, unchanged, unchanged, true},
        {5, {"", "Filename to install or un-install checked as : {name}"}, 15, 7},
        {6, {"TOO MANY or NO characters in <filename> - changed to: {name}"}},
        {7, {"", "Confusing... ", "               *.QVL   is presumed?!", "", "{all}"}},
        {8, {"TOO MANY or NO characters in <filename> - changed to: {name}"}},
        {9, {"XXX WARNING XXX : You have included '?' in the wrong place - cant install!"}, unchanged, unchanged, true},
        {10, {"Filename : {name} is not allowed !"}},
        {11, {"Filename : {name} is a bad filename!"}},
        {12, {"Attempting to open file QVL_CTRL.DTA..."}},
        {15, {"Bad characters in filename... "}, 12, 15},
        {18, {"QVL_CTRL.DTA either found and opened okay or not required to be present"}},
        {20, {"", "Cant find usable file :  {failed}   in current directory!", ""}, 12, 15, true},
        {21, {"Problem acessing or using QVL file!", ""}, 12, 15, true},
        {22, {"Cant get file data from QVL header file!", ""}, 12, 15, true},
        {23, {"THE named .QVL file just found HAS NOT IDENTIFIED itself as a QVL file!"}, 12, 15, true},
        {24, {"Looking for {settings}  file in current directory!"}, 15, 15},
        {26, {"FOUND OKAY!"}},
        {27, {"Looking for {library}  file in current directory!"}, 15, 15},
        {28, {"Unable to find usable file : {library}  in current directory!"}, 12, 12, true},
        {29, {"FOUND OKAY!"}},
        {30, {"Checking to see if a TUTORIAL FILE should be present for this slideset..."}},
        {31, {"Looking for {tutorial} file in current directory!"}},
        {32, {"No need to check for a TUTORIAL - none distributed for this slideset!"}},
        {34, {"Checking number of records in TUTORIAL file: {tutorial}"}},
        {35, {"{tutorial} is corrupt : wrong number of records!"}, 12, 15, true},
        {36, {"Checking Qvl_ctrl.dta to see if slideset name exists already..."}},
        {37, {"Problem accessing names in Qvl_ctrl.dta database!"}, 12, 15, true},
        {40, {"Slideset name and details have been added to Qvl_ctrl.dta database!"}},
    };
    return table;
}

const std::string rule_59(59, '=');

const std::vector<std::string_view>& usage_lines() {
    static const std::vector<std::string_view> lines{
        rule_59,
        "         SLIDEINS.EXE - Quillovant slideset installer",
        rule_59,
        "For use installing slidesets into Quillovant for the PC",
        "Note: Normally accessed from QVLMEMU.EXE !",
        "",
        "To use by self, type:   SLIDEINS IN:<slideset>",
        "",
        "       (or)  :          SLIDEINS IN:<slideset> ?   (include a space before '?')",
        "",
        "Where <slideset> is a slideset name (upto 8 characters only) of a ",
        "SLIDESET you wish to install for use with QUILLOVANT. The second option above ",
        "provides a progress report - (handy if slideset won't install). ",
        "See various Readme.txt files distributed with QUILLOVANT for the PC for details!",
        "",
        "Press any key...",
    };
    return lines;
}

// The one name a report line stands for, put in as it is held (name fields
// with all their bytes, zero bytes included).
std::string filled_in(std::string_view line) {
    struct Word {
        std::string_view word;
        std::string value;
    };
    // The values are read from the state on each call, so a name must be stored before the report
    // that shows it, as picture_library_name is before report 27.
    const Word words[] = {
        {"{name}", state.slideset_file_name},
        {"{failed}", state.failed_file_name},
        {"{settings}", slideset::field_text(state.record, slideset::settings_name_field)},
        {"{library}", state.picture_library_name},
        {"{tutorial}", state.tutorial_file_name},
        {"{all}", state.task_word == "INSTALL"
                      ? "INSTALL ALL slidesets named in current directory - NOT ALLOWED !!"
                      : "UN-INSTALL ALL slidesets found in the control database...NOT ALLOWED!"},
    };
    for (const Word& w : words) {
        size_t at = line.find(w.word);
        if (at != std::string_view::npos)
            return std::string(line.substr(0, at)) + w.value + std::string(line.substr(at + w.word.size()));
    }
    return std::string(line);
}

void show_usage() {
    for (std::string_view line : usage_lines()) screen::print(line);
    keyboard::get_key();
    screen::clear();
}

// With the delay on, each report stands alone on the screen a moment,
// under a notice that slides to the left.
void delay_animation() {
    keyboard::flush_keys(5);
    screen::set_colour(9);
    const std::string rule(56, '-');
    screen::set_cursor(10, 1);
    screen::print(rule);
    // Eleven steps, each one column further left. The notice ends in a space, which wipes the last
    // dot left by the step before.
    for (int column = 11; column >= 1; --column) {
        screen::set_cursor(11, column);
        screen::print(" DELAY REPORT IS ACTIVE: wait... ");
        screen::set_cursor(12, 1);
        screen::print(rule);
        timer::count_pause(100);
    }
    timer::count_pause(7000);
    screen::clear();
    screen::set_colour(15);
}

// The install steps can return early with the marker file still open, so install_slideset calls
// this whenever they return. Some of the numbers are closed already by then.
void close_install_files() {
    for (int number : {marker_file, library_file, tutorial_file, control_file, presence_file}) files::close(number);
}

// An open that must find the file there: one that vanished since its test
// was made again, empty, by the open, and is taken away again.
bool open_existing(int number, const std::string& name, int record_length, int64_t& bytes) {
    bool opened =
        record_length > 0 ? files::open_random(number, name, record_length) : files::open_binary(number, name);
    if (!opened) return false;
    bytes = files::length(number);
    if (bytes > 0) return true;
    files::close(number);
    // Only a length of exactly 0 leads to removal; on a negative length the file is left alone.
    // The close comes first so that the file is not removed while open.
    if (bytes == 0) files::remove(name);
    return false;
}

// Called after run_install_steps has closed and removed the database it could not write. It waits
// for a key and ends in leave_installer, so neither close_install_files nor the rest of
// perform_install runs.
[[noreturn]] void show_write_failure() {
    screen::clear();
    screen::set_colour(12);
    state.install_state = state_abort;
    for (std::string_view line :
         {"Can't install - check: Is disc write-protected..?", "Unable to WRITE file to disc...", "",
          "SLIDEINS.EXE must not be run from a floppy disc.",
          "Please copy all files into a single directory (\\QVLVIEW) onto your",
          "hard disc and then run SLIDEINS.EXE from that drive and directory!", ""})
        screen::print(line);
    screen::beep();
    screen::print("Press anykey to quit...!");
    keyboard::get_key();
    screen::clear();
    screen::set_colour(15);
    leave_installer();
}

[[noreturn]] void show_erase_failure() {
    screen::clear();
    screen::set_colour(12);
    screen::print("Attempt to erase or write to 'QVL_CTRL.DTA' failed - CAN'T INSTALL NEW SLIDESET!");
    screen::print("Check: Is disc write-protected..?");
    screen::beep();
    pause(4);
    leave_installer();
}

// The tests and the record write; a failed test stops with the install
// state and report code it set.
void run_install_steps() {
    const std::string& marker = state.slideset_file_name;
    // On failure check_file_present has already set the install state, code 20 and the file's
    // name, so there is nothing to add before returning.
    if (!check_file_present(marker, slideset::record_length)) return;

    // The code is set before the step it belongs to, so that when the step fails perform_install
    // finds the right report in the state. The steps below follow the same pattern.
    state.report_code = 21;
    int64_t bytes = 0;
    if (!open_existing(marker_file, marker, slideset::record_length, bytes)) {
        state.install_state = state_file_missing;
        return;
    }
    state.report_code = 22;
    if (!slideset::read_control_record(marker_file, 1, state.record)) {
        state.install_state = state_file_missing;
        return;
    }
    // A marker file too short to hold a whole record has no record to copy.
    if (bytes < slideset::record_length) {
        state.install_state = state_check_failed;
        return;
    }
    // A file of sufficient length may still be something else, so the names in the record are used
    // only after this test.
    if (!slideset::has_signature(state.record)) {
        state.report_code = 23;
        state.install_state = state_check_failed;
        report_progress(23);
        return;
    }

    state.report_code = 24;
    report_progress(24);
    if (!check_file_present(slideset::field_text(state.record, slideset::settings_name_field),
                            slideset::settings_record_length))
        return;
    state.report_code = 26;
    report_progress(26);

    state.picture_library_name =
        slideset::picture_library_name(slideset::field_text(state.record, slideset::settings_name_field));
    state.report_code = 27;
    report_progress(27);
    // 27 announces the search and 28 is the message for its failure, so 28 is in place only during
    // the open; 29 replaces it on success.
    state.report_code = 28;
    if (!open_existing(library_file, state.picture_library_name, 0, bytes)) {
        state.install_state = state_file_missing;
        return;
    }
    files::close(library_file);
    state.report_code = 29;
    report_progress(29);

    state.report_code = 30;
    report_progress(30);
    if (slideset::tutorial_flag(state.record) != 0) {
        state.tutorial_file_name = slideset::field_text(state.record, slideset::tutorial_name_field);
        state.report_code = 31;
        report_progress(31);
        state.report_code = 33;
        if (!check_file_present(state.tutorial_file_name, slideset::tutorial_record_length)) return;
        if (!open_existing(tutorial_file, state.tutorial_file_name, slideset::tutorial_record_length, bytes)) {
            state.install_state = state_file_missing;
            return;
        }
        state.report_code = 34;
        report_progress(34);
        // Divided as floating point so that a partial record counts: 34400 bytes give exactly 400,
        // while 34401 give a little more and fail. Whole-number division would let through up to
        // 34485.
        double records = static_cast<double>(bytes) / slideset::tutorial_record_length;
        if (records != static_cast<double>(slideset::tutorial_records)) {
            state.report_code = 35;
            state.install_state = state_check_failed;
            files::close(tutorial_file);
            return;
        }
        files::close(tutorial_file);
    } else {
        state.report_code = 32;
        report_progress(32);
    }

    state.report_code = 36;
    report_progress(36);
    state.report_code = 37;
    // perform_install erased the old database before the tests, so this open makes a new file and
    // record 1 is its only one. After a failed test there is therefore no control database, not
    // the previous one.
    if (!files::open_random(control_file, slideset::control_database, slideset::record_length)) {
        state.install_state = state_file_missing;
        return;
    }
    if (!files::write_record(control_file, 1, std::span<const uint8_t>(state.record.data(), state.record.size()))) {
        // No empty control database is left behind: there is none or the whole record.
        files::close(control_file);
        files::remove(slideset::control_database);
        show_write_failure();
    }
    state.report_code = 40;
    report_progress(40);
    files::close(control_file);
    screen::set_colour(15);
    const std::string rule(46, '=');
    screen::print(rule);
    screen::print("Slideset has been Installed  okay !");
    screen::print(rule);
}

}  // namespace

// Shows the report with this code, or the usage text for -1, when reporting is on. The delay
// depends on its own two options and runs even for a code without a row.
void report_progress(int code) {
    if (state.reporting) {
        if (code == -1) {
            show_usage();
        } else {
            for (const Report& report : reports()) {
                if (report.code != code) continue;
                if (report.colour != unchanged) screen::set_colour(report.colour);
                for (std::string_view line : report.lines) screen::print(filled_in(line));
                if (report.bell) screen::beep();
                if (report.after != unchanged) screen::set_colour(report.after);
                break;
            }
        }
    }
    if (state.progress_option && state.delay_option) delay_animation();
}

// Clears what an earlier install left, so that no report shows an old name. slideset_file_name
// stays, being the input; install_state and report_code are for the caller to set.
// control_database_failed is cleared too, so perform_install must test it before calling
// install_slideset.
void reset_install_state() {
    state.failed_file_name.clear();
    state.picture_library_name.clear();
    state.tutorial_file_name.clear();
    state.control_database_failed = false;
    state.record = slideset::empty_record();
}

// Opening creates a missing file, so a successful open proves nothing and the length decides: any
// size above 0 passes. On failure the install state, code 20 and the name are left for the report
// that perform_install shows. The argument must not be state.failed_file_name itself, which is
// cleared before the name is used.
bool check_file_present(const std::string& name, int record_length) {
    state.failed_file_name.clear();
    bool opened = files::open_random(presence_file, name, record_length);
    int64_t bytes = opened ? files::length(presence_file) : -1;
    files::close(presence_file);
    if (opened && bytes > 0) return true;
    // Only an empty file is taken away: one that could not be opened may
    // still hold something.
    if (opened && bytes == 0) files::remove(name);
    state.install_state = state_file_missing;
    state.report_code = 20;
    state.failed_file_name = name;
    return false;
}

// Finds out before anything is erased whether the database can be opened; the open also makes a
// missing one, which perform_install then erases. A failure does not return early: it sets the
// flag, and report 18 still follows.
void check_control_database() {
    state.report_code = 12;
    report_progress(12);
    if (!files::open_random(control_file, slideset::control_database, slideset::record_length)) {
        screen::print("Can't open or write to Qvl_ctrl.dta...");
        screen::print("Check: Is disc write-protected..?");
        screen::set_colour(12);
        screen::print("Install failed!");
        pause(3);
        state.control_database_failed = true;
    }
    files::close(control_file);
    state.report_code = 18;
    report_progress(18);
}

// Runs the steps from a fresh state and closes their files. The outcome is left in install_state
// and report_code, with state_normal meaning that the record was written.
void install_slideset() {
    state.report_code = 0;
    state.install_state = state_normal;
    reset_install_state();
    run_install_steps();
    close_install_files();
}

// Replaces the control database by one that holds the named slideset: check, erase, install, then
// report a failure. install_state is state_normal again on return, also after a failed test, so a
// caller cannot read the outcome from it.
void perform_install() {
    check_control_database();
    bool erased = files::remove(slideset::control_database);
    if (state.control_database_failed || !erased) show_erase_failure();
    state.install_state = state_normal;
    state.report_code = 0;
    install_slideset();
    if (state.install_state != state_normal) {
        // The code has to be reported before it is cleared. The names in the state are still there
        // for the report's text.
        report_progress(state.report_code);
        state.report_code = 0;
        state.install_state = state_normal;
        screen::set_colour(12);
        screen::print("INSTALL FAILED !");
        screen::beep();
        screen::set_colour(15);
        pause(state.reporting ? 4 : 2);
    }
    // Two pauses of 1 in all, but only one when both options are on, since the delay animation has
    // then already held the reports on the screen.
    if (!state.progress_option || !state.delay_option) pause(1);
    pause(1);
}

}  // namespace installer
