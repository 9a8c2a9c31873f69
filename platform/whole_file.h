// Files written whole or not at all: the bytes go to a file beside the
// target and are renamed into its place, so a full disc or a failing write
// never leaves a half-written file where the old one was.
#pragma once

#include <string>
#include <string_view>

namespace whole_file {

// False, with the reason in `error`, when the file could not be written;
// the target is then as it was.
bool write(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace whole_file
