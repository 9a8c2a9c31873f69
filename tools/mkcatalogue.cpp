// mkcatalogue SOURCE OUT: builds KORVAN.CAT from the catalogue text kept in
// the repository (see catalogue_text.h). Exit 0 written, 1 refused (the
// source's fault, with its line), 2 usage. OUT is written whole or not at all.
#include <cstdio>
#include <string>
#include <string_view>

#include "catalogue/catalogue_text.h"
#include "platform/whole_file.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::puts("usage: mkcatalogue SOURCE.txt OUT.CAT");
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: mkcatalogue SOURCE.txt OUT.CAT\n", stderr);
        return 2;
    }
    std::string source, file, error;
    if (!whole_file::read(argv[1], source, error)) {
        std::fprintf(stderr, "mkcatalogue: %s\n", error.c_str());
        return 1;
    }
    if (!catalogue_text::build(source, file, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!whole_file::write(argv[2], file, error)) {
        std::fprintf(stderr, "mkcatalogue: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
