// The opening sequence, the main menu screen and its key loop, the panel
// highlight and the quit question.
#include <iterator>
#include <string>

#include "menu/menu_internal.h"
#include "pictures/picture_routines.h"
#include "platform/dos_text.h"
#include "platform/timer.h"

namespace menu {

// The order is the panel number less one. After the caption come its row and column, then the
// rectangle x1, y1, x2, y2 that is saved and redrawn when the panel is lit.
const Panel panels[6] = {
    {"menuqvl", "(1) Use Quillovant", 19, 2, 17, 156, 176, 275},
    {"menuuser", "(2) User-Guide", 19, 23, 211, 136, 287, 276},
    {"menuslid", "(3) Slide Management", 19, 39, 320, 136, 458, 276},
    {"menukorv", "(4) Korvan Catalogue", 19, 60, 484, 134, 604, 278},
    {"menutut", "(5) Tutorial Modes", 29, 4, 17, 354, 136, 430},
    {"menuquit", "(6)   Quit ", 29, 61, 484, 330, 600, 430},
};

namespace {

constexpr const char* welcome_lines[] = {
    "QUILLOVANT VER 1.0 - MENU ", "Welcome to the tiny World ", "of Quillovant. To Select  ",
    "option: use left & right  ", "Arrow keys to light a     ", "panel, then press <ENTER>.",
};

// selected_panel must be 1 to 6 here. draw_main_menu sets it to 1 and the key loop keeps it in
// range.
const Panel& lit_panel() { return panels[state.selected_panel - 1]; }

// The quit panel's place and the block that climbs with it.
constexpr int quit_picture_x = 480, quit_picture_y = 330;
// Slightly larger than panel 6's rectangle (484,330 to 600,430). The 4 pixels of margin on the
// right match one step to the left, so a step leaves margin behind, not a strip of the panel.
constexpr int block_x1 = 476, block_y1 = 324, block_x2 = 604, block_y2 = 431;

void draw_quit_block(int x, int y) { screen::draw_block(state.panel_buffer, x, y); }

}  // namespace

// Joins stem and number: "menslid" and 1 give "menslid1", while a negative number adds nothing.
// The closing zero byte is part of the string and counts in its length.
std::string picture_name(std::string_view stem, int number) {
    std::string name(stem);
    if (number >= 0) name += std::to_string(number);
    name += '\0';
    return name;
}

void show_picture(std::string_view stem, int x, int y, int number) {
    pictures::show_picture(picture_name(stem, number), static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0);
}

void play_opening_sequence() {
    int counter = 0;  // the sweep row, then the title picture number
    pictures::ramp_palette(state.ramp_selector);
    show_picture("qvlfront", 8, 10, counter);
    screen::box(8, 6, 632, 478, 15);
    keyboard::wait_for_key(1);
    keyboard::flush_keys(10);

    // Four sweeps of black lines; row 479 is left as it was.
    struct Sweep {
        int first, last, step;
    };
    // The first three sweeps together blacken rows 0 to 478: the multiples of 4, the odd rows,
    // then 2, 6, 10 and so on. The fourth goes over the even rows from 4 again.
    constexpr Sweep sweeps[] = {{0, 476, 4}, {1, 477, 2}, {2, 478, 4}, {4, 478, 2}};
    for (size_t s = 0; s < std::size(sweeps); ++s) {
        if (s > 0) timer::count_pause(2000);
        for (counter = sweeps[s].first; counter <= sweeps[s].last; counter += sweeps[s].step)
            screen::line(0, counter, 639, counter, 0);
    }

    counter = 0;
    state.ramp_selector = 1;
    pictures::ramp_palette(state.ramp_selector);
    show_picture("qvltit", 120, 70, counter);
    // The title climbs from y = 70 to 25 in steps of 5, while the pause falls from 3000 to 1200,
    // so it gathers speed.
    for (counter = 0; counter <= 9; ++counter) {
        show_picture("qvltit", 120, 70 - 5 * counter, counter);
        timer::count_pause(3000 - 200 * counter);
    }
    // The loop has left counter at 10, which puts this last picture at y = 10.
    show_picture("qvltitle", 100, 60 - 5 * counter);
    draw_main_menu();
}

void draw_main_menu() {
    screen::set_colour(15);
    for (int n = 0; n < 5; ++n) show_picture(panels[n].picture, stored_position, 0);
    show_picture(panels[5].picture, quit_picture_x, quit_picture_y);
    screen::box(0, 0, 639, 479, 15);
    for (const Panel& panel : panels) screen::print_at(panel.caption_row, panel.caption_column, panel.caption);
    screen::box(200, 330, 420, 464, 15);
    int row = 22;
    for (const char* line : welcome_lines) screen::print_at(row++, 27, line);
    screen::line(200, 352, 420, 352, 15);
    screen::line(200, 444, 420, 444, 15);
    // Only chosen here, not lit: main_loop lights it on its first pass.
    state.selected_panel = 1;
}

// Keeps the unlit panel in panel_buffer before drawing over it. There is one buffer for all
// panels, so restore_panel must run before selected_panel changes; otherwise the old picture would
// land in the new panel's place.
void highlight_panel() {
    const Panel& p = lit_panel();
    state.panel_buffer = screen::save_block(p.x1, p.y1, p.x2, p.y2);
    screen::draw_block(state.panel_buffer, p.x1, p.y1, true);
}

void restore_panel() {
    const Panel& p = lit_panel();
    screen::draw_block(state.panel_buffer, p.x1, p.y1);
}

// The inner loop moves the light until Enter or Esc, then dispatch acts on the chosen panel. Only
// the tutorial modes and a declined quit question come back, and the mode line and the light are
// then drawn again.
void main_loop() {
    for (;;) {
        show_mode_line();
        bool redraw = true;
        for (;;) {
            if (redraw) highlight_panel();
            keyboard::flush_keys(5);
            state.key = poll_for_key();
            // A key that moves nothing must not light the panel again: highlight_panel would save
            // the lit picture, and restore_panel could no longer put the unlit one back.
            redraw = false;
            const keyboard::Key& key = state.key;
            int& panel = state.selected_panel;
            if (key == keyboard::keys::left) {
                restore_panel();
                // At either end of the row the number stays, and the same panel is restored and
                // lit again.
                if (panel > 1) --panel;
                redraw = true;
            } else if (key == keyboard::keys::right) {
                restore_panel();
                if (panel < 6) ++panel;
                redraw = true;
            } else if (key == keyboard::keys::up) {
                if (panel == 5 || panel == 6) {
                    restore_panel();
                    // Panel 1 lies above 5 and panel 4 above 6. Up and down do nothing on the
                    // other panels.
                    panel = panel == 5 ? 1 : 4;
                    redraw = true;
                }
            } else if (key == keyboard::keys::down) {
                if (panel == 1 || panel == 4) {
                    restore_panel();
                    panel = panel == 1 ? 5 : 6;
                    redraw = true;
                }
            } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '6') {
                restore_panel();
                // '3' less '0' is 3. A digit only lights the panel; Enter is still needed to
                // choose it.
                panel = key[0] - '0';
                redraw = true;
            } else if (key == "\r") {
                break;
            } else if (key == "\x1b") {
                restore_panel();
                // Esc acts as panel 6 followed by Enter, since dispatch looks only at
                // selected_panel.
                panel = 6;
                highlight_panel();
                break;
            }
        }
        dispatch();
    }
}

void dispatch() {
    // Cases 1 to 4 need no break: each ends by starting another program or by ending this one, so
    // control does not reach the next case.
    switch (state.selected_panel) {
        case 1: use_quillovant();
        case 2: show_user_guide();
        case 3: start_slide_management();
        case 4: start_catalogue();
        case 5: tutorial_modes(); break;
        default: ask_quit_question(); break;
    }
}

// Slides the quit panel aside, shows the question and waits for a key. Y or y ends the program;
// any other key slides the panel back to its place.
void ask_quit_question() {
    state.panel_buffer = screen::save_block(block_x1, block_y1, block_x2, block_y2);
    draw_quit_block(476, 324);
    draw_quit_block(472, 326);
    draw_quit_block(468, 328);
    int x = 464, y = 326;
    // Runs from (464,326) to (444,316), 4 to the left and 2 up each time.
    for (; x >= 442; x -= 4) {
        draw_quit_block(x, y);
        y -= 2;
    }
    // The loop has left x at 440 and y at 314, so the picture goes to (448,316).
    show_picture("qvlquit2", x + 8, y + 2);
    screen::beep();
    keyboard::flush_keys(20);
    state.key = poll_for_key();
    if (dos_text::upper(state.key) == "Y") leave_program();

    // y carries on from 314, so the way back goes from (442,314) to (462,324).
    for (x = 442; x <= 464; x += 4) {
        draw_quit_block(x, y);
        y += 2;
    }
    draw_quit_block(468, 328);
    // The block drawn at y = 328 reaches row 435, but the next one, at 326, only row 433. The rows
    // below are cleared here, and again after the next step, so that the panel's lower edge does
    // not stay behind.
    screen::fill_box(468, 434, 600, 436, 0);
    draw_quit_block(472, 326);
    screen::fill_box(468, 430, 600, 432, 0);
    draw_quit_block(476, 324);
    // The buffer held the larger block. main_loop will save this rectangle again in
    // highlight_panel, so what is left on the screen here is what restore_panel later puts back.
    state.panel_buffer = screen::save_block(484, 330, 600, 430);
    screen::draw_block(state.panel_buffer, 484, 330, true);
}

}  // namespace menu
