// mkslideset DIR: writes the demonstration slideset ABC into DIR.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "demo_slideset.h"

namespace {
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: mkslideset DIR\n"
                 "  writes the demonstration slideset ABC (ABC.QVL, ABC.SET, ABC.QPL, ABC.TUT)\n"
                 "  into DIR, which is made when it does not exist\n");
}
}  // namespace

int main(int argc, char** argv) {
    // Help that was asked for goes to stdout with exit code 0; wrong usage goes to stderr with 2.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        usage(stdout);
        return 0;
    }
    // The count is tested first, so argv[1] exists when its first character is read.
    if (argc != 2 || argv[1][0] == '-') {
        usage(stderr);
        return 2;
    }
    std::error_code error;
    // This overload reports through the error code instead of throwing. The code is not looked at:
    // the result of the write below decides between exit 0 and 1.
    std::filesystem::create_directories(argv[1], error);
    if (!demo_slideset::write(argv[1])) {
        std::fprintf(stderr, "mkslideset: cannot write the slideset into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
