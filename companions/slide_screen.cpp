// What the slide viewer shows: the slide (whole or magnified), the status
// row below it, the text panel over it, and the blanked screen.
#include <algorithm>

#include "companions/slide_viewer_internal.h"
#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/vga.h"

namespace slide_viewer {
namespace {

// The picture routines are handed names with the closing zero inside the string, so its size is
// one more than the name's.
std::string zero_ended(const std::string& name) { return name + '\0'; }

// The status row and the text stand in the slide's own darkest and
// lightest colours, so that they read whatever palette the slide brings.
void choose_colours() {
    // Weighted sum in thousandths: the weights add up to 1000, so full white gives 255000.
    auto brightness = [](int colour) {
        const uint32_t rgb = vga::rgb_of(static_cast<uint8_t>(colour));
        return 299 * ((rgb >> 16) & 255) + 587 * ((rgb >> 8) & 255) + 114 * (rgb & 255);
    };
    int darkest = 0, lightest = 0;
    // Colour 0 is the starting value of both, and the strict comparisons keep the lower number
    // when two colours are equally bright.
    for (int c = 1; c < 16; ++c) {
        if (brightness(c) < brightness(darkest)) darkest = c;
        if (brightness(c) > brightness(lightest)) lightest = c;
    }
    // A palette of one colour has nothing that reads: the standard pair.
    if (brightness(darkest) == brightness(lightest)) darkest = 0, lightest = 15;
    state.darkest = darkest;
    state.lightest = lightest;
}

// Leaves the background at 0 again, but the text colour stays at the lightest one.
void print_plain(int row, int column, const std::string& text) {
    screen::set_colour(state.lightest);
    screen::set_background(state.darkest);
    screen::print_at(row, column, text);
    screen::set_background(0);
}

std::string status_text() {
    std::string status = state.slideset_name + "  Slide " + std::to_string(state.current + 1) + " of " +
                         std::to_string(state.slides.size()) + "  " + mode_label();
    if (state.zoom > 1) status += "  x" + std::to_string(state.zoom);
    if (state.mode == Mode::create && state.unsaved) status += "  not saved";
    // draw_status() starts this text at column 80 less its length, so 78 characters at most keep
    // it from beginning left of column 2.
    return status.substr(0, 78);
}

}  // namespace

void show_slide() {
    const Slide& slide = state.slides[static_cast<size_t>(state.current)];
    screen::set_background(0);
    screen::clear();
    // A picture whose parcels cannot be read closes the library; the next
    // slide opens it again.
    if (!pictures::library_state().library_open) pictures::qpl_open(zero_ended(state.library_name));
    // The slide brings its own colours when it was made with them.
    pictures::show_picture(zero_ended(slide.name), 0, 0, -1, 0);
    // Kept before the panel can cover the slide: draw_slide_area() draws from this copy, so
    // magnifying, panning or putting the text away needs no second reading of the library.
    state.picture = screen::save_block(0, 0, slide_width - 1, slide_height - 1);
    // Has to follow show_picture(), because the slide may have changed the palette that the
    // brightness is measured in.
    choose_colours();
    state.zoom = 1;
    state.centre_x = slide_width / 2;
    state.centre_y = slide_height / 2;
    state.text_top = 0;
    // draw_view() draws the status row too, so nothing is left to do after it.
    if (state.text_shown) return draw_view();
    draw_status();
}

void draw_status() {
    screen::fill_box(0, slide_height, slide_width - 1, slide_height + 15, state.darkest);
    const std::string status = status_text();
    std::string left = state.slides[static_cast<size_t>(state.current)].caption;
    // A slide number being typed goes before a message, and a message before the caption.
    if (!state.message.empty()) left = state.message;
    if (!state.number.empty()) left = "Go to slide " + state.number + "_";
    // Leaves four blank columns between the two texts: a status of 30 characters starts at column
    // 50, and the left text gets 44, columns 2 to 45. The test comes first because the sizes are
    // unsigned and would wrap round.
    const size_t room = status.size() + 4 < 78 ? 78 - status.size() - 4 : 0;
    print_plain(status_row, 2, left.substr(0, room));
    print_plain(status_row, 80 - static_cast<int>(status.size()), status);
}

void draw_slide_area() {
    if (state.zoom <= 1) return screen::draw_block(state.picture, 0, 0);
    // Whole pixels, each `zoom` by `zoom`, around the centre.
    const int zoom = state.zoom;
    // At x2 the part shown is 320 by 232 pixels, so the centre 320, 232 gives left 160 and top
    // 116. The centre must have been through clamp_centre(), or the copy below would read outside
    // the picture.
    const int left = state.centre_x - slide_width / (2 * zoom), top = state.centre_y - slide_height / (2 * zoom);
    screen::Block shown;
    shown.width = slide_width;
    shown.height = slide_height;
    shown.pixels.resize(size_t(slide_width) * size_t(slide_height));
    for (int y = 0; y < slide_height; ++y) {
        // Dividing by the zoom repeats a source row for that many screen rows; the inner loop does
        // the same with columns.
        const size_t from = size_t(top + y / zoom) * size_t(slide_width);
        for (int x = 0; x < slide_width; ++x)
            shown.pixels[size_t(y) * size_t(slide_width) + size_t(x)] =
                state.picture.pixels[from + size_t(left + x / zoom)];
    }
    screen::draw_block(shown, 0, 0);
}

void draw_view() {
    if (state.text_shown) {
        draw_panel(slide_text(), state.text_top, "T: back to the slide   Up Down PgUp PgDn: the rest of the text");
    } else {
        draw_slide_area();
    }
    draw_status();
}

void draw_panel(const tutorial::Lines& lines, int top, const std::string& keys) {
    screen::fill_box(0, 0, slide_width - 1, slide_height - 1, state.darkest);
    const int count = static_cast<int>(lines.size());
    for (int r = 0; r < text_rows && top + r < count; ++r)
        print_plain(first_text_row + r, text_column, lines[static_cast<size_t>(top + r)].substr(0, text_width));
    std::string where;
    if (count > text_rows) {
        const int last = std::min(count, top + text_rows);
        where = "lines " + std::to_string(top + 1) + "-" + std::to_string(last) + " of " + std::to_string(count);
    }
    // Three blanks part the first key from the scrolling keys, which are dropped when there is
    // nothing to scroll.
    std::string hint = count > text_rows ? keys : keys.substr(0, keys.find("   "));
    print_plain(hint_row, text_column, hint.substr(0, size_t(text_width) - where.size() - 1));
    if (!where.empty()) print_plain(hint_row, text_column + text_width - static_cast<int>(where.size()), where);
}

// Leaves the panel on the screen, so a caller that goes on has to redraw the view. The key is
// returned for questions such as the one in leave_viewer().
keyboard::Key panel_notice(const tutorial::Lines& lines) {
    draw_panel(screen_lines(lines, text_width), 0, "Press a key");
    keyboard::flush_keys(20);
    return keyboard::get_key();
}

void blank_screen() {
    vga::set_refresh(false);
    keyboard::get_key();
    vga::set_refresh(true);
}

tutorial::Lines screen_lines(const tutorial::Lines& lines, int width) {
    tutorial::Lines out;
    const size_t w = static_cast<size_t>(width);
    for (const std::string& line : lines) {
        // The cap at half the width leaves room for text beside the repeated indent, however deep
        // it is. An empty or blank line gets the cap as well, as the search then finds nothing.
        const size_t indent = std::min(line.find_first_not_of(' '), w / 2);
        std::string rest = line;
        while (rest.size() > w) {
            // The search takes in position w itself, so a word ending exactly in the last column
            // stays whole.
            size_t cut = rest.rfind(' ', w);
            // A blank inside the indent is no place to break: the indent is put back on the rest,
            // which would then not get shorter, and the loop would not end.
            if (cut == std::string::npos || cut <= indent) cut = w;
            out.push_back(rest.substr(0, cut));
            size_t next = rest.find_first_not_of(' ', cut);
            rest = next == std::string::npos ? "" : std::string(indent, ' ') + rest.substr(next);
        }
        out.push_back(rest);
    }
    return out;
}

tutorial::Lines slide_text() {
    const int n = state.current + 1;
    // A note in no_text goes before any text that is loaded.
    if (!state.no_text.empty()) return screen_lines({state.no_text}, text_width);
    tutorial::Lines lines = tutorial::lines_for_slide(state.text, n);
    if (lines.empty()) {
        std::string where = state.mode == Mode::teach ? " in " + state.own_file : "";
        lines = {"SLIDE " + std::to_string(n), "", "There is no text for this slide" + where + "."};
    }
    return screen_lines(lines, text_width);
}

// With 27 rows, 40 lines give 13, and a text that fits gives 0.
int last_text_top() { return std::max(0, static_cast<int>(slide_text().size()) - text_rows); }

}  // namespace slide_viewer
