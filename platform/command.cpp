/*
 * Runs a small DOS-style command line and prints its result on the emulated screen. The line is
 * cut at each bar into stages; a leading DIR builds the complete listing in memory, and a later
 * MORE only sets a flag. Printing comes last, once all stages have been accepted, so an unknown
 * stage can still replace the listing with an error. File names are matched and shown in 8.3 form,
 * in capitals.
 */
#include "platform/command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/trace.h"

namespace command {
namespace {

using dos_text::split_83;
using dos_text::upper;

// Splits at spaces and tabs; a run of them yields no empty words, and blank text gives an empty
// list.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// DOS wildcards: "*" fills the rest of its part, "?" any one character.
bool part_matches(const std::string& pattern, const std::string& part, size_t width) {
    // Padding with spaces lets a short name be compared over the full width: AB fails against ABC
    // at the third place, while A? accepts a plain A because ? also takes the padding.
    std::string padded = part + std::string(width - std::min(width, part.size()), ' ');
    for (size_t i = 0; i < width; ++i) {
        char p = i < pattern.size() ? pattern[i] : ' ';
        if (p == '*') return true;
        if (p == '?') continue;
        if (p != padded[i]) return false;
    }
    return true;
}

// A pattern without a dot gets the extension *, so README also finds README.TXT, whereas README.
// finds only the name with a blank extension. Names that split_83 rejects never match.
bool matches(const std::string& pattern, const std::string& name) {
    std::string pattern_base, pattern_extension, base, extension;
    size_t dot = pattern.find('.');
    pattern_base = pattern.substr(0, dot);
    pattern_extension = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    if (dot == std::string::npos) pattern_extension = "*";
    if (!split_83(name, base, extension)) return false;
    return part_matches(upper(pattern_base), upper(base), 8) &&
           part_matches(upper(pattern_extension), upper(extension), 3);
}

std::string with_commas(unsigned long long value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 has 6 left at i = 1
        // and 3 left at i = 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Text already as wide as the column is returned whole, not cut.
std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Lists the current directory. Switches may stand anywhere among the arguments, and the last word
// that is not a switch becomes the pattern.
std::vector<std::string> directory_listing(const std::vector<std::string>& arguments) {
    std::string pattern = "*.*";
    bool wide = false;
    for (const auto& argument : arguments) {
        std::string word = upper(argument);
        if (word == "/W")
            wide = true;
        else if (word == "/P")
            continue;
        else
            pattern = argument;
    }
    struct Entry {
        std::string name;  // as DOS shows it
        bool is_directory;
        unsigned long long size;
        bool operator<(const Entry& other) const { return name < other.name; }
    };
    std::vector<Entry> entries;
    unsigned long long bytes = 0;
    int file_count = 0;
    if (DIR* dir = opendir(".")) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || !matches(pattern, name)) continue;
            struct stat info {};
            // An entry whose details cannot be read, such as a dangling link, is left out.
            if (stat(name.c_str(), &info) != 0) continue;
            bool is_directory = S_ISDIR(info.st_mode);
            auto size = static_cast<unsigned long long>(info.st_size);
            entries.push_back({upper(name), is_directory, size});
            // Directories are listed but count towards neither the file total nor the bytes.
            if (!is_directory) {
                bytes += size;
                ++file_count;
            }
        }
        closedir(dir);
    }
    std::sort(entries.begin(), entries.end());

    std::vector<std::string> lines;
    std::string here = upper(std::filesystem::current_path().filename().string());
    lines.push_back("");
    lines.push_back(" Volume in drive C has no label");
    lines.push_back(" Directory of C:\\" + here);
    lines.push_back("");
    if (entries.empty()) {
        lines.push_back("File not found");
        return lines;
    }
    std::string row;
    int in_row = 0;
    for (const auto& [name, is_directory, size] : entries) {
        std::string shown = is_directory ? "[" + name + "]" : name;
        if (wide) {
            // Five cells of 16 fill 80 columns; a bracketed 8.3 name needs at most 14.
            shown.resize(16, ' ');
            row += shown;
            if (++in_row == 5) {
                lines.push_back(row);
                row.clear();
                in_row = 0;
            }
        } else {
            std::string base, extension;
            split_83(name, base, extension);
            base.resize(9, ' ');
            extension.resize(4, ' ');
            // Both forms of the last column are 13 wide, so directories and files line up.
            lines.push_back(base + extension + (is_directory ? "<DIR>        " : right(with_commas(size), 13)));
        }
    }
    // Flushes a last wide row of fewer than five names.
    if (!row.empty()) lines.push_back(row);
    lines.push_back(right(std::to_string(file_count), 9) + " file(s)" + right(with_commas(bytes), 15) + " bytes");
    struct statvfs disc {};
    // Widening before the multiplication keeps large discs from overflowing a narrower type; if
    // statvfs fails, 0 is shown.
    unsigned long long free_bytes =
        statvfs(".", &disc) == 0 ? static_cast<unsigned long long>(disc.f_bavail) * disc.f_frsize : 0;
    lines.push_back(right(with_commas(free_bytes), 32) + " bytes free");
    return lines;
}

// MORE: a screen at a time, then "-- More --" and a key.
void show_lines(const std::vector<std::string>& lines, bool paged) {
    int shown = 0;
    for (const auto& line : lines) {
        // Checked before a line is printed, so no prompt follows the final line. With 30 rows, the
        // pause comes after 29 lines, leaving one row for the prompt.
        if (paged && shown == screen::rows() - 1) {
            screen::print("-- More --", false);
            keyboard::get_key();
            screen::print("");
            shown = 0;
        }
        screen::print(line);
        ++shown;
    }
}

}  // namespace

void run(std::string_view command_line) {
    trace::event("command " + std::string(command_line));
    std::vector<std::string> stages;
    std::string stage;
    for (char c : command_line) {
        if (c == '|') {
            stages.push_back(stage);
            stage.clear();
        } else {
            stage += c;
        }
    }
    // The last stage has no bar after it. An empty command line becomes one empty stage, which
    // prints nothing.
    stages.push_back(stage);

    std::vector<std::string> output;
    bool paged = false;
    for (size_t i = 0; i < stages.size(); ++i) {
        std::vector<std::string> words = words_of(stages[i]);
        std::string verb = words.empty() ? "" : upper(words[0]);
        // DIR counts only as the first stage and MORE only after it; either one elsewhere is
        // reported as a bad command.
        if (i == 0 && verb == "DIR") {
            output = directory_listing({words.begin() + 1, words.end()});
        } else if (i > 0 && verb == "MORE") {
            paged = true;
        } else if (!verb.empty()) {
            output = {"Bad command or file name"};
            // Paging is switched off too, so the error replaces everything earlier stages set up.
            paged = false;
            break;
        }
    }
    show_lines(output, paged);
}

}  // namespace command
