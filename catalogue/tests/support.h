// Shared by the catalogue's tests: a scratch directory that goes away with
// the test, the built picture library and a fixture catalogue whose records
// name their own numbers, a run of KORVAN.EXE in it, and the snaps' text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue_internal.h"
#include "shared/setup_file.h"
#include "testing/run_program.h"
#include "testing/snap_pixels.h"
#include "testing/snap_text.h"

namespace catalogue_tests {

using testing_support::count_of;

namespace fs = std::filesystem;
using Result = testing_support::Run;
using testing_support::cells;
using testing_support::colour_at;
using testing_support::read_file;
using testing_support::row;
using testing_support::rows;
using testing_support::write_file;

inline const fs::path program = fs::path(QVL_BIN_DIR) / "KORVAN.EXE";
inline const fs::path built_library = fs::path(QVL_BIN_DIR) / "KORVAN.QPL";
inline const fs::path built_text = fs::path(QVL_BIN_DIR) / "KORVAN.CAT";
inline const fs::path menu_stand_in = fs::path(QVL_TEST_PROGRAM_DIR) / "qvl_menu_stand_in";

using Scratch = testing_support::ScratchDir;

// Record r of the fixture catalogue: "R" and its number in three digits,
// blanks, "#" as the 70th and last shown character, "~" as the 71st, which
// is never shown; then carriage return and line feed.
inline std::string numbered_record(int r) {
    char number[16];
    std::snprintf(number, sizeof number, "R%03d", r);
    std::string text = number;
    text.resize(catalogue::shown_length - 1, ' ');
    return text + "#~\r\n";
}

inline std::string numbered_catalogue(int records) {
    std::string file;
    for (int r = 1; r <= records; ++r) file += numbered_record(r);
    return file;
}

// The built picture library and `text` as KORVAN.CAT.
inline void lay_out(const Scratch& dir, const std::string& text) {
    fs::copy_file(built_library, dir / "KORVAN.QPL");
    write_file(dir / "KORVAN.CAT", text);
}

// The usual directory: the library and a catalogue of 304 numbered records.
inline void lay_out_numbered(const Scratch& dir) { lay_out(dir, numbered_catalogue(catalogue::required_records)); }

inline void write_setup(const Scratch& dir, const std::string& caller) {
    write_file(dir / "QVLSETUP.INI",
               setup::field(caller) + setup::field("MENUMODE=NORMAL") + setup::field("COMMANDLINE=NONE"));
}

inline void add_menu_stand_in(const Scratch& dir) { fs::copy_file(menu_stand_in, dir / "QVLMENU.EXE"); }

inline Result run_viewer(const Scratch& dir, const std::string& keys,
                         const std::map<std::string, std::string>& env = {}) {
    return testing_support::run_program(program, dir.path(), keys, {}, env);
}

// Keys that take a viewer with its text from the title page to page 1:
// one ends the title's wait, one the notice.
inline const std::string to_page_1 = "xx";

// The trace's lines from the first that contains `from` on.
inline std::string trace_from(const Result& run, const std::string& from) {
    std::string trace = run.trace();
    size_t at = trace.find(from);
    return at == std::string::npos ? std::string() : trace.substr(at);
}

// The program time of the first trace line containing `event`, or -1.
inline double time_of(const std::string& trace, const std::string& event) {
    size_t at = trace.find(event);
    if (at == std::string::npos) return -1;
    size_t line = trace.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    return std::stod(trace.substr(line, at - line));
}

inline testing_support::SnapPixels pixels(const Result& run, const std::string& snap) {
    return testing_support::read_snap((run.dir / (snap + ".png")).string());
}

}  // namespace catalogue_tests
