// qvltext IN OUT: a UTF-8 text source as a code page 437 text file with
// carriage return and line feed after each line, as DOS programs read it.
// Fails, writing nothing, on a character the code page lacks or an input
// that is not a regular file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/whole_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvltext IN.txt OUT\n");
        return 2;
    }
    std::string text, error;
    if (!whole_file::read(argv[1], text, error)) {
        std::fprintf(stderr, "qvltext: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> lines;
    std::string bad;
    int number = 0;
    if (!cp437::lines_from_utf8(text, lines, bad, number)) {
        std::fprintf(stderr, "qvltext: %s:%d: %s is not in code page 437\n", argv[1], number, bad.c_str());
        return 1;
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    if (!whole_file::write(argv[2], out, error)) {
        std::fprintf(stderr, "qvltext: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
