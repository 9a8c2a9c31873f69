// Shared by the companions' tests: a scratch directory that is removed
// again, a stand-in menu that leaves a mark, setup files, and the rows of
// a snap.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shared/setup_file.h"
#include "testing/run_program.h"
#include "testing/snap_text.h"

namespace companion_tests {

using testing_support::count_of;

namespace fs = std::filesystem;
using testing_support::read_file;
using Result = testing_support::Run;
using testing_support::write_file;

using Scratch = testing_support::ScratchDir;

// QVLMENU.EXE that only leaves the file menu-mark behind.
inline void write_menu_stand_in(const fs::path& dir) {
    write_file(dir / "QVLMENU.EXE", "#!/bin/sh\necho started > menu-mark\n");
    fs::permissions(dir / "QVLMENU.EXE", fs::perms::owner_exec, fs::perm_options::add);
}

inline void write_setup(const fs::path& dir, const std::string& caller, const std::string& mode = "MENUMODE=NORMAL",
                        const std::string& command_line = "COMMANDLINE=NONE") {
    write_file(dir / "QVLSETUP.INI", setup::field(caller) + setup::field(mode) + setup::field(command_line));
}

using testing_support::row;

// The first row of a snap that holds `part`, or 0.
inline int row_holding(const Result& run, const std::string& snap, const std::string& part) {
    std::vector<std::string> rows = run.text(snap);
    for (size_t n = 0; n < rows.size(); ++n)
        if (rows[n].find(part) != std::string::npos) return static_cast<int>(n + 1);
    return 0;
}

// The names in a directory other than the snaps and the trace: what a
// program may have written.
inline std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "trace.log" || name.ends_with(".png") || name.ends_with(".txt")) continue;
        names.insert(name);
    }
    return names;
}

}  // namespace companion_tests
