// qvltext IN OUT: a UTF-8 text source as a code page 437 text file with
// carriage return and line feed after each line, as DOS programs read it.
// Fails, writing nothing, on a character the code page lacks.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cp437.h"
#include "whole_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvltext IN.txt OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvltext: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string out;
    std::istringstream lines(all.str());
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string bytes, bad;
        if (!cp437::from_utf8(line, bytes, bad)) {
            std::fprintf(stderr, "qvltext: %s:%d: %s is not in code page 437\n", argv[1], number, bad.c_str());
            return 1;
        }
        out += bytes + "\r\n";
    }
    std::string error;
    if (!whole_file::write(argv[2], out, error)) {
        std::fprintf(stderr, "qvltext: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
