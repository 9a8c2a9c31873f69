// QVLman.EXE, the user guide viewer: pages through manual.asc on the text
// screen and hands back to the menu when it started it.
// Inside the program: its state and its steps, for its own sources and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "companions/guide_viewer.h"
#include "shared/setup_file.h"

namespace guide_viewer {

inline constexpr const char* guide_file = "manual.asc";
inline constexpr int first_text_row = 2;
inline constexpr int last_text_row = 24;
inline constexpr int page_rows = last_text_row - first_text_row + 1;

struct Line {
    std::string text;  // code page 437, at most 80 characters
    bool heading = false;
};

struct State {
    setup::Records setup_records = setup::default_records();
    std::vector<Line> lines;  // the guide, wrapped to the screen's width
    int top = 0;              // index of the line on the first text row
};
extern State state;
void reset();

// A guide is at most this large: a longer manual.asc is no guide, and is
// refused with a notice, and only its first bytes are read.
inline constexpr int64_t largest_guide_bytes = 4 * 1024 * 1024;
inline constexpr size_t largest_guide_lines = 100000;

// The guide's text as screen lines: tabs expanded, lines longer than 80
// columns broken at the last blank that fits (or cut when there is none),
// control characters other than tabs shown as their glyphs. A line that is
// underlined by the next one (only "=", "-" or box lines) is a heading, and
// so is its underline. Stops once it has more than `limit` lines. Takes
// time in proportion to the text, however long its lines.
std::vector<Line> screen_lines(const std::string& text, size_t limit = SIZE_MAX);

// The top line of the last page: the guide's end on the last text row.
int last_top();

void draw_page();

}  // namespace guide_viewer
