// A user's copy of the package: a directory made from the installed package,
// brought up to date from it, and taken away again, without ever losing a
// file of the user's. The launcher `quillovant` and `make install` /
// `make uninstall` (qvlinstall) both work through it.
//
// The directory keeps a manifest of the package files it was given and
// their checksums (launcher/manifest.h). On an update a package file that
// still matches its checksum is replaced by the new package's; one the user
// changed, or made under a package file's name, is kept byte for byte, and so
// is every other file of the user's (the setup file, the control database,
// their slidesets). A directory without a manifest (from an install of an
// earlier kind) gets the package's programs (its executable files) and
// guide, and keeps the rest.
//
// Names are handled whole, as the directory lists them. Each file is written
// under a fresh temporary name beside its place (never a name that exists,
// never through a link) and renamed into it, so every file is either the old
// or the new one; an interrupt (SIGINT, SIGTERM, SIGHUP) removes the
// temporary file before the process ends. A directory or other special file
// with a package file's name, in any letter case, is refused before anything
// is written. Links with a package file's name are the user's: kept, never
// followed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace package_copy {

struct Report {
    std::vector<std::string> installed;     // new, or brought up to date
    std::vector<std::string> up_to_date;    // as the package has them already
    std::vector<std::string> kept_changed;  // the user's under a package file's name: the package's is not installed
    std::vector<std::string> kept_users;    // every other file of the user's, kept as it was
    std::vector<std::string> removed;       // package files taken away (uninstall)
    bool removed_dir = false;               // the directory was left empty and went too
    std::string failure;                    // why it stopped; empty when it did not
};

// Makes `dir` (created when missing) a copy of the package in `package`.
Report install(const std::string& package, const std::string& dir);

// Takes the package's unchanged files out of `dir`: those the manifest
// names with a matching checksum, and, where the manifest has no entry,
// those identical to `package`'s (which may be empty: no package to ask).
Report uninstall(const std::string& dir, const std::string& package);

// The reports as the output says them.
void print_install(const Report& report, const std::string& dir);
void print_uninstall(const Report& report, const std::string& dir);

// A file name as the output shows it: as it is, or in double quotes with
// backslash escapes when it holds blanks, quotes or control characters.
std::string shown(std::string_view name);

// For tests: QVL_INSTALL_PAUSE_AT=NAME stops the process (SIGSTOP) when the
// new copy of NAME is written aside, just before it is renamed into place.
inline constexpr const char* pause_setting = "QVL_INSTALL_PAUSE_AT";

}  // namespace package_copy
