// The manifest of a copy of the package: which files in the directory the
// package gave it and the SHA-256 of each as it was given. A file whose
// checksum still matches is the package's, unchanged, and an update may
// replace it; any other file is the user's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace manifest {

// The manifest's own name in the directory: a hidden file, which no DOS
// program sees (it is no 8.3 name).
inline constexpr const char* file_name = ".quillovant-manifest";

// Package file name -> checksum (64 lower-case hex digits).
using Entries = std::map<std::string, std::string>;

std::string format(const Entries& entries);
// Lines that are not "CHECKSUM  NAME" (notes, damage) are skipped.
Entries parse(std::string_view text);

std::string checksum(std::string_view bytes);
// The checksum of what an open file holds from its current position to its
// end; nothing when it cannot be read. With `copy_to`, what is read is
// written there too (nothing when that fails), so that a copy's checksum is
// that of the bytes it got.
std::optional<std::string> checksum_of(int fd, int copy_to = -1);

}  // namespace manifest
