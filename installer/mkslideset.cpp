// mkslideset DIR: writes the demonstration slideset ABC into DIR.
#include <cstdio>
#include <filesystem>

#include "demo_slideset.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkslideset DIR\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (!demo_slideset::write(argv[1])) {
        std::fprintf(stderr, "mkslideset: cannot write the slideset into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
