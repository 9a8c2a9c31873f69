// Shared by the menu's tests: a scratch directory with a picture library of
// known pixels, runs of QVLMENU.EXE in it, stand-in programs that leave a
// mark when started, and ways to read snaps, trace and files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pictures/qpl_encoder.h"
#include "shared/setup_file.h"
#include "shared/slideset.h"
#include "testing/run_program.h"
#include "testing/snap_pixels.h"
#include "testing/snap_text.h"

namespace menu_tests {

using testing_support::count_of;
using testing_support::make_read_only;

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using Result = testing_support::Run;

inline const fs::path program = fs::path(QVL_BIN_DIR) / "QVLMENU.EXE";

// The opening lasts a few seconds of program time and its only key wait is
// the first second: a script starting with this types its keys in the
// main menu.
inline const std::string after_opening = "{wait 2}";

// The fixture library: every picture the menu shows as one solid colour, at
// the size and stored place of the real artwork.
struct FixturePicture {
    const char* name;
    int x, y, width, height, colour;
    pictures::Layout layout = pictures::Layout::byte_row;
};
inline const std::vector<FixturePicture> fixture_pictures = [] {
    std::vector<FixturePicture> all{
        {"QVLFRONT", 8, 10, 624, 468, 8},   {"QVLTITLE", 100, 10, 440, 122, 10}, {"MENUQVL", 17, 156, 160, 120, 1},
        {"MENUUSER", 211, 136, 77, 141, 2}, {"MENUSLID", 320, 136, 139, 141, 3}, {"MENUKORV", 484, 134, 121, 145, 4},
        {"MENUTUT", 17, 354, 120, 76, 5},   {"MENUQUIT", 484, 330, 117, 101, 6}, {"QVLQUIT2", 448, 316, 112, 100, 7},
    };
    for (int n = 0; n <= 9; ++n) all.push_back({nullptr, 120, 70, 400, 60, 9});
    for (int n = 1; n <= 4; ++n) all.push_back({nullptr, 320, 136, 101, 105, 11, pictures::Layout::nibble});
    return all;
}();

inline std::string fixture_name(size_t i) {
    const FixturePicture& p = fixture_pictures[i];
    if (p.name != nullptr) return p.name;
    if (i < 19) return "QVLTIT" + std::to_string(i - 9);
    return "MENSLID" + std::to_string(i - 18);
}

inline std::string fixture_library() {
    std::vector<pictures::LibraryEntry> entries;
    for (size_t i = 0; i < fixture_pictures.size(); ++i) {
        const FixturePicture& p = fixture_pictures[i];
        pictures::Image image;
        image.width = p.width;
        image.height = p.height;
        image.pixels.assign(static_cast<size_t>(p.width * p.height), static_cast<uint8_t>(p.colour));
        pictures::Encoded e = pictures::encode_picture({image, p.x, p.y, p.layout, 12, std::nullopt});
        EXPECT_TRUE(e.ok()) << e.error;
        entries.push_back({fixture_name(i), e.bytes});
    }
    pictures::Encoded library = pictures::build_library(entries);
    EXPECT_TRUE(library.ok()) << library.error;
    return std::string(library.bytes.begin(), library.bytes.end());
}

// A scratch directory holding the fixture library as qvlmenu.qpl.
inline fs::path menu_dir(const std::string& label) {
    fs::path dir = testing_support::scratch_dir("menu-" + label);
    static const std::string library = fixture_library();
    write_file(dir / "QVLMENU.QPL", library);
    return dir;
}

using testing_support::Cleanup;

inline Result run_menu(const fs::path& dir, const std::string& keys,
                       const std::map<std::string, std::string>& env = {}) {
    return testing_support::run_program(program, dir, keys, {}, env);
}

inline std::string setup_bytes(const std::string& r1, const std::string& r2, const std::string& r3) {
    return setup::field(r1) + setup::field(r2) + setup::field(r3);
}
inline void write_setup(const fs::path& dir, const std::string& r1, const std::string& r2, const std::string& r3) {
    write_file(dir / "QVLSETUP.INI", setup_bytes(r1, r2, r3));
}
inline std::string record(const fs::path& dir, int n) {
    return read_file(dir / "QVLSETUP.INI").substr(static_cast<size_t>((n - 1) * 36), 36);
}

// A stand-in for a program the menu starts: a script that writes its name
// into a mark file ("started NAME").
inline void write_stand_in(const fs::path& dir, const std::string& name) {
    write_file(dir / name, "#!/bin/sh\necho started " + name + " >> marks\n");
    fs::permissions(dir / name, fs::perms::owner_exec, fs::perm_options::add);
}
inline std::string marks(const fs::path& dir) { return read_file(dir / "marks"); }

using testing_support::cells;
using testing_support::row;

inline testing_support::SnapPixels pixels(const Result& run, const std::string& snap) {
    return testing_support::read_snap((run.dir / (snap + ".png")).string());
}

// The trace lines (without their clock) that start with `prefix`.
inline std::vector<std::string> trace_lines(const Result& run, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(run.trace());
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(' ');
        std::string event = blank == std::string::npos ? line : line.substr(blank + 1);
        if (event.rfind(prefix, 0) == 0) lines.push_back(event);
    }
    return lines;
}
// The clock of the first trace line whose event starts with `prefix`; -1 if none.
inline double trace_time(const Result& run, const std::string& prefix) {
    std::istringstream in(run.trace());
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank + 1, prefix.size(), prefix) == 0)
            return std::stod(line.substr(0, blank));
    }
    return -1;
}

}  // namespace menu_tests
