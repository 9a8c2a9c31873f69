// Shared by the installer's tests: a scratch directory holding the
// demonstration slideset, a run of SLIDEINS.EXE in it, and ways to read
// what its snaps show.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shared/setup_file.h"
#include "shared/slideset.h"
#include "testing/run_program.h"
#include "testing/snap_text.h"
#include "tools/demo_slideset.h"

namespace installer_tests {

using testing_support::count_of;
using testing_support::make_read_only;
using testing_support::make_writable;

namespace fs = std::filesystem;
using testing_support::read_file;
using Result = testing_support::Run;
using testing_support::write_file;

inline const fs::path program = fs::path(QVL_BIN_DIR) / "SLIDEINS.EXE";

inline std::string record_bytes(const slideset::Record& record) { return std::string(record.begin(), record.end()); }

// A directory with ABC.QVL, ABC.SET, ABC.QPL and ABC.TUT.
inline fs::path slideset_dir(const std::string& label) {
    fs::path dir = testing_support::scratch_dir("installer-" + label);
    demo_slideset::write(dir);
    return dir;
}

// A setup file whose caller record says who started the installer.
inline void write_setup(const fs::path& dir, const std::string& caller) {
    write_file(dir / "QVLSETUP.INI",
               setup::field(caller) + setup::field("MENUMODE=NORMAL") + setup::field("COMMANDLINE=NONE"));
}

inline Result run_installer(const fs::path& dir, const std::string& keys, const std::vector<std::string>& args = {},
                            const std::map<std::string, std::string>& env = {}) {
    return testing_support::run_program(program, dir, keys, args, env);
}

using testing_support::cells;
using testing_support::colour_at;
using testing_support::row;
using testing_support::rows;

inline bool present(const fs::path& path) { return fs::exists(path); }

}  // namespace installer_tests
