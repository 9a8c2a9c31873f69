// qvltext IN OUT: a UTF-8 text source as a code page 437 text file with
// carriage return and line feed after each line, as DOS programs read it.
// Fails, writing nothing, on a character the code page lacks.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cp437.h"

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
    std::string bytes, error;
    if (!cp437::from_utf8(all.str(), bytes, error)) {
        std::fprintf(stderr, "qvltext: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string out;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
    }
    const std::string temporary = std::string(argv[2]) + ".new";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "qvltext: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
