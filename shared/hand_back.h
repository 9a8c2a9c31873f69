// What the companion programs share: they read the setup file and the
// control database without ever writing or creating them, show a notice
// that waits for a key, and hand back to the menu when it started them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/setup_file.h"

namespace hand_back {

// The whole of an existing file, found as DOS finds names. False when there
// is no such file or it cannot be read; nothing is created.
bool read_existing_file(std::string_view name, std::string& bytes);
// The same for the first `limit` bytes at most: a program reads only the
// records it uses, so a huge file costs no more than a small one.
bool read_existing_start(std::string_view name, int64_t limit, std::string& bytes);

// The setup file by the shared reading rule, but a missing file stays
// missing: the defaults when it is absent, unreadable or not 3 records.
setup::Records read_setup_records();

// A notice on the cleared text screen: the lines in colour 12, then a blank
// line and "Press any key to return to the menu" or "Press any key to
// leave" in colour 15; waits for a key and uses it up.
void notice(std::span<const std::string_view> lines, bool to_menu);
// The same with a last line of the program's own ("Press any key to see ...").
void notice_then(std::span<const std::string_view> lines, std::string_view prompt);

// The end of a companion: every file closed, then QVLMENU.EXE in its place
// when the menu started it and is there; otherwise the text screen cleared
// in colour 7 and exit code 0, back to the prompt.
[[noreturn]] void leave(const setup::Records& records);

}  // namespace hand_back
