// The anchor of the start-up benchmark: a plain C++ program that starts
// itself in its place N times (its one argument, counted down), then ends.
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    long left = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (left <= 0) return 0;
    std::string next = std::to_string(left - 1);
    char* args[] = {argv[0], next.data(), nullptr};
    execv("/proc/self/exe", args);
    return 127;
}
