// The small demonstration slideset ABC (ABC.QVL, ABC.SET, ABC.QPL, ABC.TUT)
// that `make demo` installs and the tests start from.
#pragma once

#include <filesystem>
#include <string>

#include "slideset.h"

namespace demo_slideset {

// The marker file's record: settings ABC.SET, tutorial ABC.TUT with the
// tutorial flag set, and something in every carried field, so that a copy
// that is not byte for byte shows.
slideset::Record record();

// The file contents, one function each.
std::string marker_bytes();    // ABC.QVL: the record and a few bytes after it
std::string settings_bytes();  // ABC.SET: two 49-byte records
std::string library_bytes();   // ABC.QPL: a 606-byte directory and one small picture
std::string tutorial_bytes();  // ABC.TUT: 400 records of 86 bytes

// Writes the four files into `dir`; false when one cannot be written.
bool write(const std::filesystem::path& dir);

}  // namespace demo_slideset
