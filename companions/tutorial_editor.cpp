// CREATE: the teacher writes each slide's text over the slide, and the
// whole text is saved as NAME.TCH in the tutorial file's format.
#include <algorithm>

#include "companions/slide_viewer_internal.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace slide_viewer {
namespace {

namespace k = keyboard::keys;
using tutorial::Lines;

// The editor's rows over the slide: a heading row, the text, a key row,
// each apart from the next by a blank row.
constexpr int heading_row = 1, first_edit_row = 3, last_edit_row = 27;
constexpr int edit_rows = last_edit_row - first_edit_row + 1;
constexpr int screen_columns = 80;
constexpr size_t heading_room = 78;

struct Editor {
    int slide = 1;  // from 1
    Lines lines;
    size_t outside = 0;  // lines of the file that are not this slide's
    int row = 0, column = 0, top = 0;
    std::string message;             // why the last key was refused, or what it did
    std::vector<std::string> shown;  // what each screen row shows; empty: nothing yet
    bool status_unsaved = false;     // what the status row says
};

size_t file_lines(const tutorial::Text& text) { return tutorial::lines_of(text).size(); }

int lines_left(const Editor& e) { return tutorial::records - static_cast<int>(e.outside + e.lines.size()); }

std::vector<int> slide_lines(const Lines& lines) {
    std::vector<int> numbers;
    for (const std::string& line : lines)
        if (int n = tutorial::slide_number(line); n != 0) numbers.push_back(n);
    return numbers;
}

// The slide's text back into the teacher's text: on slide 1 what stands
// before its SLIDE line is the introduction.
void store(const Editor& e) {
    auto first = std::find_if(e.lines.begin(), e.lines.end(),
                              [](const std::string& line) { return tutorial::slide_number(line) != 0; });
    if (e.slide == 1) state.text.introduction.assign(e.lines.begin(), first);
    state.text.slides[e.slide].assign(e.slide == 1 ? first : e.lines.begin(), e.lines.end());
    state.unsaved = true;
}

// Takes an edit when it keeps the limits and the SLIDE lines as they are.
bool take(Editor& e, Lines changed, int row, int column) {
    e.message.clear();
    for (const std::string& line : changed)
        if (line.size() > size_t(tutorial::line_length)) {
            e.message = "A line holds 84 characters at most.";
            return false;
        }
    if (changed.size() > e.lines.size() && e.outside + changed.size() > size_t(tutorial::records)) {
        e.message = "The file holds 400 lines at most.";
        return false;
    }
    const bool first_is_slide_line = !changed.empty() && tutorial::slide_number(changed[0]) == e.slide;
    if (slide_lines(changed) != slide_lines(e.lines) || (e.slide != 1 && !first_is_slide_line)) {
        e.message = "The SLIDE line stays as it is: it starts the slide's text.";
        return false;
    }
    e.lines = std::move(changed);
    e.row = row;
    e.column = column;
    store(e);
    return true;
}

int line_size(const Editor& e, int row) { return static_cast<int>(e.lines[size_t(row)].size()); }

// Backspace, Del, Enter and typing; false when the key is none of them
// or was refused.
bool change(Editor& e, const keyboard::Key& key) {
    Lines changed = e.lines;
    std::string& line = changed[size_t(e.row)];
    const size_t at = size_t(e.column);
    if (key == "\r") {
        changed.insert(changed.begin() + e.row + 1, line.substr(at));
        changed[size_t(e.row)].resize(at);
        return take(e, std::move(changed), e.row + 1, 0);
    }
    if (key == "\b") {
        if (e.column > 0) return take(e, (line.erase(at - 1, 1), std::move(changed)), e.row, e.column - 1);
        if (e.row == 0) return false;
        const int joined = line_size(e, e.row - 1);
        changed[size_t(e.row - 1)] += line;
        changed.erase(changed.begin() + e.row);
        return take(e, std::move(changed), e.row - 1, joined);
    }
    if (key == k::del) {
        if (at < line.size()) return take(e, (line.erase(at, 1), std::move(changed)), e.row, e.column);
        if (size_t(e.row) + 1 >= changed.size()) return false;
        line += changed[size_t(e.row) + 1];
        changed.erase(changed.begin() + e.row + 1);
        return take(e, std::move(changed), e.row, e.column);
    }
    const unsigned char c = key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
    if (c < 32 || c == 127) return false;
    line.insert(at, 1, key[0]);
    return take(e, std::move(changed), e.row, e.column + 1);
}

bool move_cursor(Editor& e, const keyboard::Key& key) {
    const int last = static_cast<int>(e.lines.size()) - 1;
    if (key == k::left) {
        if (e.column > 0)
            --e.column;
        else if (e.row > 0)
            e.column = line_size(e, --e.row);
    } else if (key == k::right) {
        if (e.column < line_size(e, e.row))
            ++e.column;
        else if (e.row < last)
            ++e.row, e.column = 0;
    } else if (key == k::up || key == k::down || key == k::page_up || key == k::page_down) {
        const int step = key == k::up || key == k::down ? 1 : edit_rows - 1;
        e.row = std::clamp(e.row + (key == k::up || key == k::page_up ? -step : step), 0, last);
        e.column = std::min(e.column, line_size(e, e.row));
    } else if (key == k::home) {
        e.column = 0;
    } else if (key == k::end) {
        e.column = line_size(e, e.row);
    } else {
        return false;
    }
    return true;
}

void print_cell(int row, int column, const std::string& text, bool cursor) {
    screen::set_colour(cursor ? state.darkest : state.lightest);
    screen::set_background(cursor ? state.lightest : state.darkest);
    screen::print_at(row, column, text);
    screen::set_background(0);
}

// A whole row, its cursor cell (a column from 1) inverted. Drawing costs
// program time as on the PC, so a row is drawn only when it changes, and
// typing stays quick.
void put_row(Editor& e, int row, const std::string& text, int cursor = 0) {
    const std::string cells = dos_text::padded(text, screen_columns);
    std::string& shown = e.shown[size_t(row)];
    if (shown == cells + std::to_string(cursor)) return;
    shown = cells + std::to_string(cursor);
    print_cell(row, 1, cells, false);
    if (cursor > 0) print_cell(row, cursor, cells.substr(size_t(cursor - 1), 1), true);
}

void draw(Editor& e) {
    if (e.shown.empty()) {
        screen::fill_box(0, 0, slide_width - 1, slide_height - 1, state.darkest);
        e.shown.assign(size_t(status_row), std::string());
        e.status_unsaved = !state.unsaved;
    }
    e.top = std::clamp(e.top, e.row - edit_rows + 1, e.row);
    // Lines of 84 characters on 80 columns: the view moves with the cursor.
    const int shift = std::max(0, e.column - (screen_columns - 1));
    const std::string where = "line " + std::to_string(e.row + 1) + ", column " + std::to_string(e.column + 1) + "   " +
                              std::to_string(lines_left(e)) + " lines left";
    std::string heading =
        e.message.empty() ? "Slide " + std::to_string(e.slide) + ": your text for " + state.own_file : e.message;
    heading = dos_text::padded(heading, heading_room - std::min(where.size(), heading_room));
    put_row(e, heading_row, heading + std::string(screen_columns - 1 - heading.size() - where.size(), ' ') + where);
    for (int r = 0; r < edit_rows; ++r) {
        const size_t at = size_t(e.top + r);
        const std::string line = at < e.lines.size() ? e.lines[at] : "";
        const int cursor = e.top + r == e.row ? e.column - shift + 1 : 0;
        put_row(e, first_edit_row + r, size_t(shift) < line.size() ? line.substr(size_t(shift)) : "", cursor);
    }
    put_row(e, hint_row, "Esc: back to the slide   F2: save   Enter: new line   Bksp Del: delete");
    if (e.status_unsaved != state.unsaved) draw_status();
    e.status_unsaved = state.unsaved;
}

}  // namespace

EditStart edit_start(int slide) {
    const int n = slide + 1;
    EditStart start;
    if (n == 1) start.lines = state.text.introduction;
    auto it = state.text.slides.find(n);
    if (it != state.text.slides.end() && !it->second.empty())
        start.lines.insert(start.lines.end(), it->second.begin(), it->second.end());
    else
        start.lines.push_back("SLIDE " + std::to_string(n));
    const size_t whole = file_lines(state.text);
    const size_t own = n == 1 ? state.text.introduction.size() : 0;
    const size_t slide_own = it != state.text.slides.end() ? it->second.size() : 0;
    start.outside = whole - own - slide_own;
    return start;
}

void edit_slide() {
    if (state.current >= tutorial::highest_slide) {
        state.message = "Texts go with slides 1 to 50 only";
        return draw_status();
    }
    Editor e;
    e.slide = state.current + 1;
    EditStart start = edit_start(state.current);
    e.lines = std::move(start.lines);
    e.outside = start.outside;
    // The cursor starts on the slide's first own line, a new one when it
    // has none yet.
    if (tutorial::slide_number(e.lines.back()) == e.slide && lines_left(e) > 0) e.lines.emplace_back();
    for (size_t i = 0; i < e.lines.size(); ++i)
        if (tutorial::slide_number(e.lines[i]) == e.slide) e.row = std::min(int(i) + 1, int(e.lines.size()) - 1);
    for (;;) {
        draw(e);
        keyboard::Key key = keyboard::get_key();
        if (key == "\x1B") break;
        if (key == k::f2) {
            const bool saved = save_own_text();
            e.message = saved ? "Saved in " + state.own_file : "";
            if (!saved) e.shown.clear();  // the notice stood over it
            continue;
        }
        if (move_cursor(e, key)) {
            e.message.clear();
            continue;
        }
        if (!change(e, key) && !e.message.empty()) screen::beep();
    }
    draw_view();
}

bool save_own_text() {
    std::string bytes, error, reason;
    if (!tutorial::file_of(tutorial::lines_of(state.text), bytes, error)) {
        panel_notice({"Your text cannot be saved in " + state.own_file + ": " + error + ".", "",
                      "Your text is kept while the viewer runs: shorten it and press F2 to save again."});
        return false;
    }
    // A file that could not be read at the start is not written over.
    if (state.own_file_unreadable)
        reason = "it cannot be read, so it is kept as it is";
    else if (!files::write_whole(state.own_file, bytes))
        reason = files::error_text(files::last_error());
    if (!reason.empty()) {
        panel_notice({state.own_file + " cannot be written: " + reason + ".", "",
                      "Your text is kept while the viewer runs. Make the file or its directory writable",
                      "(or make room on the disc) and press F2 to save again."});
        return false;
    }
    state.unsaved = false;
    return true;
}

}  // namespace slide_viewer
