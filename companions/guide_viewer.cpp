#include "companions/guide_viewer_internal.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/dos_text.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shared/hand_back.h"

namespace guide_viewer {

State state;

void reset() { state = State{}; }

namespace {

constexpr int width = 80;
constexpr int text_colour = 7, heading_colour = 14, frame_colour = 3, title_colour = 15;

bool is_underline(const std::string& line) {
    if (line.empty()) return false;
    // "=", "-", and the code page's single and double horizontal lines.
    return std::all_of(line.begin(), line.end(), [](char c) {
        auto u = static_cast<uint8_t>(c);
        return u == '=' || u == '-' || u == 0xC4 || u == 0xCD;
    });
}

std::string expanded(std::string_view raw) {
    std::string line;
    if (raw.find('\t') == std::string_view::npos) {
        line.assign(raw);
        raw = {};
    }
    for (char c : raw) {
        if (c == '\t')
            line.append(8 - line.size() % 8, ' ');
        else
            line.push_back(c);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A line longer than the screen is broken at the last blank that fits, or
// cut at the last column when there is none; a continuation keeps the
// indent of the line it belongs to. Stops once `out` has more than `limit`
// rows. Each row looks back over at most one
// row's width, so a line of any length is broken in one pass.
void wrap(const std::string& line, bool heading, size_t limit, std::vector<Line>& out) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || indent >= 20) indent = 0;
    const size_t columns = static_cast<size_t>(width);
    size_t from = 0;  // the rest of the line starts here
    size_t lead = 0;  // blanks of the indent before it (none on the first row)
    while (lead + (line.size() - from) > columns && out.size() <= limit) {
        // The last blank at a column up to `columns` (counted from 0) of the
        // row made of the lead and the rest; a blank of the lead itself
        // never breaks the line.
        size_t cut = 0;
        for (size_t column = columns; column > lead; --column) {
            if (line[from + column - lead] == ' ') {
                cut = column;
                break;
            }
        }
        size_t next = cut + 1;  // the blank where the line breaks goes
        if (cut <= indent) cut = next = columns;
        std::string head = std::string(lead, ' ') + line.substr(from, cut - lead);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.push_back({std::move(head), heading});
        from += next - lead;
        lead = indent;
    }
    if (out.size() <= limit) out.push_back({std::string(lead, ' ') + line.substr(from), heading});
}

// The guide's text one line at a time, tabs expanded, without its line
// ends (CR LF, LF or CR) and without a DOS end-of-file mark as its last
// byte. False at the end; a last line without a line end counts only when
// it holds something.
bool next_line(const std::string& text, size_t& at, std::string& line) {
    size_t end = text.size();
    if (end > 0 && text[end - 1] == 0x1A) --end;
    if (at >= end) return false;
    const auto found = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                                    [](char c) { return c == '\r' || c == '\n'; });
    const size_t stop = static_cast<size_t>(found - text.begin());
    if (stop >= end) {
        line = expanded(std::string_view(text).substr(at, end - at));
        at = text.size();
        return true;
    }
    line = expanded(std::string_view(text).substr(at, stop - at));
    at = stop + 1;
    if (text[stop] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return true;
}

// A whole row: the text and blanks to the last column.
void print_row(int row, const std::string& text, int colour) {
    screen::set_colour(colour);
    screen::print_at(row, 1, dos_text::padded(text, width));
}

const std::string_view too_large_notice[] = {
    "The user guide, manual.asc, is too large to be a guide: it holds more than",
    "4 MB, or more than 100000 lines on the screen. Copy the guide from the", "distribution disc beside QVLman.EXE."};

[[noreturn]] void leave_with_notice(std::span<const std::string_view> lines, bool to_menu) {
    hand_back::notice(lines, to_menu);
    hand_back::leave(state.setup_records);
}

}  // namespace

std::vector<Line> screen_lines(const std::string& text, size_t limit) {
    // A line is a heading when the next one underlines it, and so is its
    // underline: three lines at a time are enough to tell.
    std::vector<Line> out;
    size_t at = 0;
    std::string before, line, after;
    bool have_before = false;
    bool have_line = next_line(text, at, line);
    bool have_after = have_line && next_line(text, at, after);
    while (have_line && out.size() <= limit) {
        bool underlined = have_after && is_underline(after) && !line.empty() && !is_underline(line);
        bool underline = have_before && is_underline(line) && !before.empty() && !is_underline(before);
        wrap(line, underlined || underline, limit, out);
        before.swap(line);
        have_before = true;
        line.swap(after);
        have_line = have_after;
        have_after = have_line && next_line(text, at, after);
    }
    return out;
}

int last_top() { return std::max(0, static_cast<int>(state.lines.size()) - page_rows); }

void draw_page() {
    const int total = static_cast<int>(state.lines.size());
    const int last_shown = std::min(total, state.top + page_rows);
    std::string where = "Lines " + std::to_string(total == 0 ? 0 : state.top + 1) + "-" + std::to_string(last_shown) +
                        " of " + std::to_string(total);
    std::string title = " QUILLOVANT for the PC  -  User Guide";
    print_row(1,
              title +
                  std::string(static_cast<size_t>(std::max(
                                  1, width - 1 - static_cast<int>(title.size()) - static_cast<int>(where.size()))),
                              ' ') +
                  where,
              title_colour);
    for (int row = first_text_row; row <= last_text_row; ++row) {
        int index = state.top + row - first_text_row;
        if (index < total) {
            const Line& line = state.lines[static_cast<size_t>(index)];
            print_row(row, line.text, line.heading ? heading_colour : text_colour);
        } else {
            print_row(row, "", text_colour);
        }
    }
    // Arrows: 18h and 19h are the code page's up and down arrows.
    print_row(25, " \x18 \x19 line   PgUp PgDn page   Home End   Esc leaves the guide", frame_colour);
    screen::set_cursor(25, 1);
}

void run() {
    reset();
    state.setup_records = hand_back::read_setup_records();
    const bool to_menu = setup::called_by_menu(state.setup_records);
    screen::select_text_mode();

    // One byte more than a guide may hold tells a guide too large to be one.
    std::string text;
    if (!hand_back::read_existing_start(guide_file, largest_guide_bytes + 1, text) || text.empty()) {
        const std::string_view lines[] = {"The user guide, manual.asc, is missing from this directory or empty.",
                                          "Copy it from the distribution disc beside QVLman.EXE."};
        leave_with_notice(lines, to_menu);
    }
    if (static_cast<int64_t>(text.size()) > largest_guide_bytes) leave_with_notice(too_large_notice, to_menu);
    state.lines = screen_lines(text, largest_guide_lines);
    if (state.lines.size() > largest_guide_lines) leave_with_notice(too_large_notice, to_menu);
    text = std::string();

    for (;;) {
        draw_page();
        keyboard::Key key = keyboard::get_key();
        namespace k = keyboard::keys;
        int top = state.top;
        if (key == "\x1B") break;
        if (key == k::down)
            top = state.top + 1;
        else if (key == k::up)
            top = state.top - 1;
        else if (key == k::page_down)
            top = state.top + page_rows;
        else if (key == k::page_up)
            top = state.top - page_rows;
        else if (key == k::home)
            top = 0;
        else if (key == k::end)
            top = last_top();
        else
            continue;
        top = std::clamp(top, 0, last_top());
        // A key that cannot move the page any further sounds the bell.
        if (top == state.top && key != k::home && key != k::end) screen::beep();
        state.top = top;
    }
    hand_back::leave(state.setup_records);
}

}  // namespace guide_viewer
