// quillovant: starts the package for the user in a copy of their own.
//
// The copy is $XDG_DATA_HOME/quillovant (~/.local/share/quillovant by
// default), or the directory --dir names. The first run makes it from the
// installed package, which lies beside this program (../lib/quillovant,
// or ../package in a build tree), later runs bring its package files up to
// date (launcher/package_copy.h); then the menu starts there in this
// process's place. Nothing is written outside that directory and the
// directories above it that it needs.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/package_copy.h"

namespace {

namespace fs = std::filesystem;

const char* const help_text =
    "usage: quillovant [--dir DIR]\n"
    "Starts Quillovant in your own copy of the package: $XDG_DATA_HOME/quillovant\n"
    "(by default ~/.local/share/quillovant), made on the first run and brought up\n"
    "to date from the installed package on later runs. Files you changed or made\n"
    "there are kept as they are.\n"
    "  --dir DIR   use DIR as the copy instead (a copy on a memory stick)\n"
    "  --help      show this and end\n"
    "  --version   show the version and end\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quillovant: %s\n", message.c_str());
    return 1;
}

bool holds_package(const fs::path& dir) {
    std::error_code error;
    return fs::is_regular_file(dir / "QVLMENU.EXE", error);
}

// The installed package beside this program.
fs::path find_package(std::string& looked) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    fs::path bin = self.parent_path();
    for (const fs::path& candidate : {bin / ".." / "lib" / "quillovant", bin / ".." / "package"}) {
        fs::path dir = candidate.lexically_normal();
        if (holds_package(dir)) return dir;
        looked += looked.empty() ? dir.string() : ", " + dir.string();
    }
    return {};
}

std::string home() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// $XDG_DATA_HOME when it is an absolute path (the only kind that counts),
// else ~/.local/share.
fs::path data_home() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data == '/') return data;
    std::string dir = home();
    return dir.empty() ? fs::path() : fs::path(dir) / ".local" / "share";
}

// The directories above the copy that are missing are made private to the
// user, as the base directory rules ask.
void make_private_parents(const fs::path& dir) {
    fs::path partial;
    for (const auto& part : dir.parent_path()) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--help") return std::printf("%s", help_text) < 0;
        if (word == "--version") return std::printf("quillovant %s\n", QVL_VERSION) < 0;
        if (word == "--dir" && i + 1 < argc && *argv[i + 1] != '\0') {
            dir = fs::absolute(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "%s", help_text);
        return 2;
    }
    std::string looked;
    fs::path package = find_package(looked);
    if (package.empty()) return fail("the package is not installed beside this program (looked in " + looked + ")");
    if (dir.empty()) {
        fs::path data = data_home();
        if (data.empty()) return fail("no home directory to keep your copy in: name one with --dir DIR");
        dir = data / "quillovant";
        make_private_parents(dir);
    }
    package_copy::Report report = package_copy::install(package.string(), dir.string());
    if (!report.failure.empty()) return fail(report.failure);
    if (!report.installed.empty()) package_copy::print_install(report, dir.string());
    std::fflush(stdout);

    if (::chdir(dir.c_str()) != 0) return fail("cannot work in " + dir.string() + ": " + std::strerror(errno));
    char program[] = "./QVLMENU.EXE";
    char* menu_argv[] = {program, nullptr};
    ::execv(program, menu_argv);
    return fail("cannot start QVLMENU.EXE in " + dir.string() + ": " + std::strerror(errno));
}
