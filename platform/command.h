// The built-in command interpreter: the one command the installer gives it,
// a wide directory listing ("DIR <pattern> /W"), optionally piped into
// "MORE".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command {

// Runs the command line on the screen in use; the caller resumes
// afterwards. Anything else than the listing is "Bad command or file name".
void run(std::string_view command_line);

// The listing's lines for the entries of a directory (names as DOS shows
// them), sorted by name: the heading, one line an entry (five names a line
// when wide), the count of files and their bytes, the bytes free.
struct ListingEntry {
    std::string name;
    bool is_directory = false;
    unsigned long long size = 0;
};
std::vector<std::string> listing_lines(std::vector<ListingEntry> entries, std::string_view directory, bool wide,
                                       unsigned long long free_bytes);

}  // namespace command
