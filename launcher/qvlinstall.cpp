// qvlinstall: `make install`, `make uninstall` and scripts/install.sh.
//
//   qvlinstall PACKAGE DIR                copies the package into DIR, or brings DIR up to date
//   qvlinstall --uninstall DIR [PACKAGE]  takes the package's unchanged files out of DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/package_copy.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: qvlinstall PACKAGE DIR                (make install DIR=path)\n"
                 "       qvlinstall --uninstall DIR [PACKAGE]  (make uninstall DIR=path)\n");
    return 2;
}

int fail(const package_copy::Report& report) {
    std::fprintf(stderr, "qvlinstall: %s\n", report.failure.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        usage();
        return 0;
    }
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "--uninstall") == 0 && *argv[2] != '\0') {
        const std::string dir = argv[2];
        package_copy::Report report = package_copy::uninstall(dir, argc == 4 ? argv[3] : "");
        if (!report.failure.empty()) return fail(report);
        package_copy::print_uninstall(report, dir);
        return 0;
    }
    if (argc != 3 || *argv[1] == '\0' || *argv[2] == '\0' || *argv[1] == '-') return usage();
    const std::string dir = argv[2];
    package_copy::Report report = package_copy::install(argv[1], dir);
    if (!report.failure.empty()) return fail(report);
    package_copy::print_install(report, dir);
    std::printf("Start the package there with: cd %s && ./QVLMENU.EXE\n", package_copy::shown(dir).c_str());
    return 0;
}
