// The title page, the introductory notice and the page loop: PgUp and
// PgDn page through pages 1 and 2, the keys 1 to 6 show an item's text,
// Esc leaves through the order form.
#include <string>

#include "catalogue/catalogue_internal.h"
#include "pictures/picture_routines.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace catalogue {
namespace {

constexpr char key_escape = 27;
constexpr char scan_page_up = 73, scan_page_down = 81;

void form_picture_name() { state.picture_name = "page" + std::to_string(state.current_page); }

// PgUp on the first page or PgDn on the last: the label says so while
// the bell sounds, then shows the page number again.
void refuse_page(std::string_view label) {
    screen::print_at(1, 32, label, true);
    screen::beep();
    keyboard::flush_keys(10);
    print_page_label();
}

void turn_page(int by) {
    state.current_page = static_cast<int16_t>(state.current_page + by);
    form_picture_name();
    show_page();
    print_page_label();
}

void show_item(char key) {
    state.item_number = static_cast<int16_t>(key - '0');
    if (state.text_status != text_available) {
        text_unavailable_notice();
        return;
    }
    int16_t start = static_cast<int16_t>(96 * state.current_page + 16 * state.item_number - 96);
    show_text_block(start);
    keyboard::get_key();
    show_page();
}

}  // namespace

void show_page() { pictures::show_picture(state.picture_name + '\0', 0, 0, 0, 0); }

void print_page_label() {
    screen::print_at(1, 32, " Page:       ", true);
    screen::set_cursor(1, 39);
    screen::print_integer(state.current_page, true);
}

void show_title_and_first_page() {
    screen::clear();
    state.current_page = 0;
    form_picture_name();
    state.ramp_selector = 0;
    pictures::ramp_palette(state.ramp_selector);
    pictures::show_picture(state.picture_name + '\0', 32, 16, 0, 0);
    screen::box(24, 16, 632, 478, 15);
    keyboard::wait_for_key(3);
    keyboard::flush_keys(10);

    state.ramp_selector = 1;
    state.current_page = 1;
    form_picture_name();
    if (state.text_status == text_available) {
        // Drawn under the title's ramp; the pages' ramp comes in at once.
        int16_t start = 0;
        show_text_block(start);
    }
    pictures::ramp_palette(state.ramp_selector);
    keyboard::get_key();
    show_page();
    print_page_label();
}

void page_loop() {
    for (;;) {
        keyboard::flush_keys(20);
        const keyboard::Key key = keyboard::get_key();
        if (key.size() == 2) {
            if (key[1] == scan_page_up) {
                if (state.current_page > 1)
                    turn_page(-1);
                else
                    refuse_page(" Page: FIRST!");
            } else if (key[1] == scan_page_down) {
                if (state.current_page < last_page)
                    turn_page(+1);
                else
                    refuse_page(" Page:  LAST!");
            }
        } else if (key.size() == 1) {
            if (key[0] == key_escape) leave_catalogue();
            if (key[0] >= '1' && key[0] <= '6') show_item(key[0]);
        }
    }
}

void text_unavailable_notice() {
    screen::clear();
    screen::print("The text file KORVAN.CAT is incomplete or missing - therefore no text is");
    screen::print("available! You should reload this file into the current directory from the");
    screen::print("distribution disc after you quit using the catalogue. ");
    screen::print("");
    screen::print("You can still continue to view the pictures of Zivevazedas now.");
    screen::print("");
    screen::print("Press any key to return to page 1...");
    keyboard::flush_keys(20);
    keyboard::get_key();
    show_page();
}

void run() {
    start_up();
    show_title_and_first_page();
    page_loop();
}

}  // namespace catalogue
