// Shared by the installer's tests: a scratch directory holding the
// demonstration slideset, a run of SLIDEINS.EXE in it, and ways to read
// what its snaps show.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_slideset.h"
#include "setup_file.h"
#include "slideset.h"
#include "testing/run_program.h"

namespace installer_tests {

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
    write_file(dir / "QVLSETUP.INI", setup::field(caller) + setup::field("MENUMODE=NORMAL") +
                                         setup::field("COMMANDLINE=NONE"));
}

inline Result run_installer(const fs::path& dir, const std::string& keys, const std::vector<std::string>& args = {},
                         const std::map<std::string, std::string>& env = {}) {
    return testing_support::run_program(program, dir, keys, args, env);
}

// Row n (from 1) of a snap, without the blanks at its end.
inline std::string row(const Result& run, const std::string& snap, int n) {
    std::vector<std::string> rows = run.text(snap);
    if (n < 1 || static_cast<size_t>(n) > rows.size()) return "<no row " + std::to_string(n) + ">";
    std::string text = rows[static_cast<size_t>(n - 1)];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every row of a snap, trimmed, the empty rows at the end dropped.
inline std::vector<std::string> rows(const Result& run, const std::string& snap) {
    std::vector<std::string> all;
    for (size_t n = 1; n <= run.text(snap).size(); ++n) all.push_back(row(run, snap, static_cast<int>(n)));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
}

// The cells of row n from column `from` to column `to` (from 1) as text,
// without the blanks at its end; a cell is one UTF-8 character.
inline std::string cells(const Result& run, const std::string& snap, int n, int from, int to) {
    std::vector<std::string> all = run.text(snap);
    if (n < 1 || static_cast<size_t>(n) > all.size()) return "<no row " + std::to_string(n) + ">";
    const std::string& line = all[static_cast<size_t>(n - 1)];
    std::string text;
    int column = 0;
    for (size_t at = 0; at < line.size();) {
        size_t length = 1;
        while (at + length < line.size() && (static_cast<unsigned char>(line[at + length]) & 0xC0) == 0x80) ++length;
        ++column;
        if (column >= from && column <= to) text += line.substr(at, length);
        at += length;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The colour digit of the cell at row n, column c (both from 1).
inline char colour_at(const Result& run, const std::string& snap, int n, int c) {
    std::vector<std::string> grid = run.colours(snap);
    if (n < 1 || static_cast<size_t>(n) > grid.size()) return '?';
    const std::string& line = grid[static_cast<size_t>(n - 1)];
    return c >= 1 && static_cast<size_t>(c) <= line.size() ? line[static_cast<size_t>(c - 1)] : '?';
}

inline bool present(const fs::path& path) { return fs::exists(path); }

inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Takes away the owner-write bit: a read-only file, or a write-protected disc.
inline void make_read_only(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
inline void make_writable(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace installer_tests
