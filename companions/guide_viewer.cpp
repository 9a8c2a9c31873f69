#include "companions/guide_viewer_internal.h"

#include <algorithm>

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

std::string expanded(const std::string& raw) {
    std::string line;
    for (char c : raw) {
        if (c == '\t')
            line.append(8 - line.size() % 8, ' ');
        else
            line.push_back(c);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

void wrap(const std::string& line, bool heading, std::vector<Line>& out) {
    // A continuation keeps the indent of the line it belongs to.
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || indent >= 20) indent = 0;
    std::string rest = line;
    while (rest.size() > static_cast<size_t>(width)) {
        size_t cut = rest.rfind(' ', width);
        size_t next = cut + 1;  // the blank where the line breaks goes
        if (cut == std::string::npos || cut <= indent) cut = next = width;
        std::string head = rest.substr(0, cut);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.push_back({head, heading});
        rest = std::string(indent, ' ') + rest.substr(next);
    }
    out.push_back({rest, heading});
}

// A whole row: the text and blanks to the last column.
void print_row(int row, const std::string& text, int colour) {
    screen::set_colour(colour);
    screen::print_at(row, 1, dos_text::padded(text, width));
}

}  // namespace

std::vector<Line> screen_lines(const std::string& text) {
    std::vector<std::string> raw;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            raw.push_back(expanded(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == 0x1A && i + 1 == text.size()) {
            // The DOS end-of-file mark.
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) raw.push_back(expanded(current));

    std::vector<Line> out;
    for (size_t i = 0; i < raw.size(); ++i) {
        bool underlined = i + 1 < raw.size() && is_underline(raw[i + 1]) && !raw[i].empty() && !is_underline(raw[i]);
        bool underline = i > 0 && is_underline(raw[i]) && !raw[i - 1].empty() && !is_underline(raw[i - 1]);
        wrap(raw[i], underlined || underline, out);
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

    std::string text;
    if (!hand_back::read_existing_file(guide_file, text) || text.empty()) {
        const std::string_view lines[] = {"The user guide, manual.asc, is missing from this directory or empty.",
                                          "Copy it from the distribution disc beside QVLman.EXE."};
        hand_back::notice(lines, to_menu);
        hand_back::leave(state.setup_records);
    }
    state.lines = screen_lines(text);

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
