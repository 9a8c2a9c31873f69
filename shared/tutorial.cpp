/*
 * Converts tutorial text between fixed-size records, plain lines and a text divided by slides.
 * Reading bytes gives lines, which are then sorted under the slide whose heading came last; that
 * grouped text can be queried for one slide or flattened to lines, ready to be written as records.
 * No state is kept between calls, and both directions share the same limits on line length and
 * record count.
 */
#include "shared/tutorial.h"

#include <algorithm>

namespace tutorial {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void drop_blank_end(Lines& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

}  // namespace

Lines lines_of(std::string_view bytes) {
    Lines lines;
    // Steps by whole records, so an early line end never shifts where the next one starts.
    for (size_t at = 0; at < bytes.size() && lines.size() < size_t(records); at += record_length) {
        std::string line(bytes.substr(at, line_length));
        // A record ends at its line end, also one that came early.
        size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos) line.resize(end);
        // Zero bytes must become blanks before the trimming below, or a zero-filled tail would
        // stay on the line.
        std::replace(line.begin(), line.end(), '\0', ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    drop_blank_end(lines);
    return lines;
}

bool file_of(const Lines& lines, std::string& bytes, std::string& error) {
    if (lines.size() > size_t(records)) {
        error = std::to_string(lines.size()) + " lines, " + std::to_string(lines.size() - size_t(records)) +
                " more than the " + std::to_string(records) + " a tutorial file holds";
        return false;
    }
    // From here on a failure leaves the records before the overlong line in `bytes`, so the result
    // counts only on true.
    bytes.clear();
    bytes.reserve(size_t(file_bytes));
    for (size_t i = 0; i < size_t(records); ++i) {
        std::string line = i < lines.size() ? lines[i] : std::string();
        if (line.size() > size_t(line_length)) {
            error = "line " + std::to_string(i + 1) + " is longer than " + std::to_string(line_length) + " characters";
            return false;
        }
        line.resize(size_t(line_length), ' ');
        bytes += line;
        bytes += "\r\n";
    }
    return true;
}

int slide_number(std::string_view line) {
    if (!line.starts_with("SLIDE")) return 0;
    size_t at = 5;
    while (at < line.size() && line[at] == ' ') ++at;
    // Stopping at three digits keeps the number small enough for std::stoi, however long the run
    // of digits.
    size_t digits = at;
    while (digits < line.size() && is_digit(line[digits]) && digits - at < 3) ++digits;
    if (digits == at) return 0;
    if (digits < line.size() && (is_digit(line[digits]) || is_letter(line[digits]))) return 0;
    int n = std::stoi(std::string(line.substr(at, digits - at)));
    return n >= 1 && n <= highest_slide ? n : 0;
}

Text text_of(const Lines& lines) {
    Text text;
    Lines* into = &text.introduction;
    for (const std::string& line : lines) {
        if (int n = slide_number(line); n != 0) {
            text.by_slides = true;
            // Creates the slide's entry or finds the earlier one, so a repeated number appends to
            // it. The pointer stays valid because std::map does not move its elements on
            // insertion.
            into = &text.slides[n];
        }
        into->push_back(line);
    }
    return text;
}

Lines lines_for_slide(const Text& text, int n) {
    Lines shown;
    if (!text.by_slides || n == 1) shown = text.introduction;
    if (text.by_slides) {
        drop_blank_end(shown);
        if (!shown.empty()) shown.emplace_back();  // the introduction stands apart
        auto slide = text.slides.find(n);
        if (slide != text.slides.end()) shown.insert(shown.end(), slide->second.begin(), slide->second.end());
        // Without an entry for n, the separator just added has nothing to separate.
        if (slide == text.slides.end()) drop_blank_end(shown);
    }
    drop_blank_end(shown);
    return shown;
}

Lines lines_of(const Text& text) {
    Lines lines = text.introduction;
    // The map iterates by ascending number, so slides come out sorted whatever their order in the
    // input.
    for (const auto& [n, slide] : text.slides) lines.insert(lines.end(), slide.begin(), slide.end());
    return lines;
}

}  // namespace tutorial
