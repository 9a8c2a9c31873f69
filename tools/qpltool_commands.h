// qpltool's commands, apart from its main so that the fuzzer can run them
// in its own process as a user runs them from the shell.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qpltool {

inline constexpr int exit_ok = 0, exit_failed = 1, exit_usage = 2;

// Runs one command line (the words after the program name): what it prints
// goes to `out`, its messages to `err`. The result is the exit status.
int run(const std::vector<std::string>& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qpltool
