// Files written whole or not at all: the bytes go to a fresh file beside
// the target and are renamed into its place, so a full disc or a failing
// write never leaves a half-written file where the old one was. And files
// read whole, for the tools.
#pragma once

#include <string>
#include <string_view>

namespace whole_file {

// False, with the reason in `error`, when the file could not be written;
// the target is then as it was. The temporary file is always made new
// (never an existing name, nor a link planted there) and is gone when this
// returns. A target that is a character device (/dev/null, a terminal) or
// a FIFO with a reader is written to as it is, never replaced; a FIFO
// without a reader, a directory or any other special file is refused.
bool write(const std::string& path, std::string_view bytes, std::string& error);

// The whole of a regular file; anything else (a directory, a FIFO, a
// device) is refused without waiting, with the reason in `error`.
bool read(const std::string& path, std::string& bytes, std::string& error);

// A regular file opened for reading, without waiting for a FIFO's writer:
// its descriptor, or -1 with why it was refused in `why` ("a directory",
// "not a regular file", or the system's reason).
int open_regular(const std::string& path, std::string& why);

}  // namespace whole_file
