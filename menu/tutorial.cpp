// Option 5: the tutorial modes screen, its panel animations, the name
// editor and the mode line; the installed slidesets listed from the
// control database.
#include <array>
#include <span>
#include <string>

#include "menu/menu_internal.h"
#include "menu/pixel_coordinates.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "shared/error_trap.h"
#include "shared/line_editor.h"
#include "shared/slideset.h"

namespace menu {
namespace {

using namespace std::string_view_literals;
using pixel_coordinates::to_pixel;

// Runs the tutorial modes screen: tutorial_modes opens the panel, answers keys until Enter, then
// restores the screen and saves the choice. Mode and name live in the shared state twice, as
// menu_mode and slideset_name and as the text of setup_records[2]. The mode line reads the name
// back from that record, so a change must reach the record before the line is redrawn. Screen
// areas are saved before they are drawn over, and the closing functions put those buffers back.
constexpr std::string_view key_help = "PGDN -Mode  ENTER -Done  PGUP -Change  F2 -Names";
constexpr std::string_view editor_help = "            ENTER -Done  ESC  -Abort            ";
constexpr std::string_view see_more = "F2 -See More  ";
constexpr int name_row = 27, name_column = 42;

const line_editor::Field name_field{name_row, name_column, 431, {"\x1b", "\r"}, true};

struct ModeHelp {
    std::string_view mode;
    std::array<std::string_view, 5> lines;
};
constexpr ModeHelp mode_help[] = {
    {"NORMAL",
     {" Quillovant can be used in 3 different TUTORIAL "sv, " Modes: Normal, Create, and Teach. In  NORMAL   "sv,
      " mode, tutorial text is always from a file      "sv, " distributed with the slideset. This is the     "sv,
      " default text and NORMAL is the default Mode.   "sv}},
    {"CREATE",
     {" CREATE mode enables you to create your own text"sv, " file which can be displayed instead of the     "sv,
      " NORMAL TUTORIAL file distributed with the      "sv, " Slideset. PGUP to Change or Input the slideset "sv,
      " name you wish to create a file for:            "sv}},
    {"TEACH",
     {" TEACH mode forces Quillovant to use a file     "sv, " created by you to be displayed as the TUTORIAL "sv,
      " text with a named slideset. Only the 'named'   "sv, " slideset can be used.  PGUP to Change or Input "sv,
      " the slideset name to teach:                    "sv}},
};

// A fixed 8-character field: padded with blanks or cut.
std::string name_field_of(std::string_view text) { return dos_text::padded(text, 8); }

std::string trimmed_name() { return std::string(dos_text::without_trailing_blanks(state.slideset_name)); }

// Boxes of the panel animations: corners in single precision.
void box(float x1, float y1, float x2, float y2, int colour) {
    screen::box(to_pixel(x1), to_pixel(y1), to_pixel(x2), to_pixel(y2), colour);
}

void panel_pause() { timer::count_pause(10); }

}  // namespace

// In CREATE and TEACH the name is reloaded from the record, upper-cased and padded to 8, so a
// slideset_name not yet put into the record is lost here. NORMAL shows blanks but leaves
// slideset_name alone.
void show_mode_line() {
    if (state.menu_mode == "CREATE" || state.menu_mode == "TEACH")
        state.slideset_name =
            name_field_of(dos_text::upper(setup::slideset_name_of(state.setup_records[2], state.menu_mode)));
    // The blanks clear the old mode first: TEACH printed straight over CREATE would read TEACHE.
    screen::print_at(29, 27, "MODE:                    ");
    screen::print_at(29, 33, state.menu_mode);
    screen::print_at(29, 40, state.menu_mode == "NORMAL" ? std::string(8, ' ') : state.slideset_name);
}

// The help lines are padded to equal width, so one mode's text wipes the last one's. The fifth
// falls on row 27, where its trailing blanks also clear a name left by edit_name.
void show_mode_help() {
    for (const ModeHelp& help : mode_help) {
        if (help.mode != state.menu_mode) continue;
        int row = 23;
        for (std::string_view line : help.lines) screen::print_at(row++, 4, line);
    }
    screen::box(24, 351, 408, 432, 15);
}

void next_mode() {
    std::string& record = state.setup_records[2];
    if (state.menu_mode == "NORMAL") {
        state.menu_mode = "CREATE";
        record = setup::command_line_record(state.menu_mode, trimmed_name());
    } else if (state.menu_mode == "CREATE") {
        state.menu_mode = "TEACH";
        record = setup::command_line_record(state.menu_mode, trimmed_name());
    } else if (state.menu_mode == "TEACH") {
        state.menu_mode = "NORMAL";
        // Only the record loses the name; slideset_name keeps it, so the next step to CREATE
        // writes it back.
        record = setup::command_line_record(state.menu_mode, "");
    }
}

void edit_slideset_name() {
    screen::set_colour(15);
    screen::print_at(21, 4, editor_help);
    screen::set_colour(9);
    const std::string& name = state.slideset_name;
    line_editor::Result edited = line_editor::edit(name_field, name[0] == '\0' ? std::string() : name);
    // Esc keeps the old name. Enter on an empty field stores no_slideset_name; "abc" becomes "abc"
    // and five blanks.
    if (edited.key == "\r") state.slideset_name = edited.text.empty() ? no_slideset_name : name_field_of(edited.text);
    line_editor::erase_cursor(name_field, edited);
    screen::set_colour(15);
    screen::print_at(21, 4, key_help);
    if (state.list_shown) screen::print_at(28, 61, see_more);
}

void edit_name() {
    screen::print_at(28, 61, std::string(14, ' '));
    screen::set_colour(9);
    screen::print_at(name_row, name_column, state.slideset_name);
    // Where char is signed, byte 255 would compare as -1 and never match, hence the cast.
    const auto first = static_cast<unsigned char>(state.slideset_name[0]);
    if (first == 0 || first == 255) screen::print_at(name_row, name_column, "________");
    edit_slideset_name();
    if (state.menu_mode == "CREATE" || state.menu_mode == "TEACH") {
        // This must precede show_mode_line, which would otherwise bring the old name back from the
        // record.
        state.setup_records[2] = setup::command_line_record(state.menu_mode, trimmed_name());
        screen::print_at(name_row, name_column, state.slideset_name);
    }
    screen::set_colour(15);
    show_mode_line();
}

void open_tutorial_panel() {
    state.tutorial_buffer = screen::save_block(17, 308, 420, 448);
    // The frame of panel 5 shrinks to a point...
    float a = 354;
    // The black box is exactly the frame of the step before, so one frame shows at a time. It goes
    // from (17, 354)-(136, 429) at i = 17 to about (77, 390)-(76, 393) at i = 77.
    for (int i = 17; i <= 77; ++i) {
        box(i, 708 - a, 153 - i, a + 75, 15);
        box(i - 1, 708 - a - 0.6f, 154 - i, a + 75.6f, 0);
        panel_pause();
        a -= 0.6f;
    }
    // ...grows back filled...
    a = 37;
    // Here the second box repaints the previous white frame in colour 1, and these nested rings
    // fill the panel without a fill call.
    for (int i = 60; i >= 1; --i) {
        box(i + 16, a + 354, 136 - i, 429 - a, 15);
        box(i + 17, a + 354.6f, 135 - i, 428.4f - a, 1);
        a -= 0.6f;
        panel_pause();
    }
    // ...widens, heightens, and settles.
    for (int i = 136; i <= 420; ++i) {
        screen::box(17, 354, i, 429, 15);
        screen::box(18, 355, i - 1, 428, 1);
    }
    for (int j = 0; j <= 16; ++j) {
        screen::box(17, 354 - j, 420, 429 + j, 15);
        screen::box(18, 355 - j, 419, 428 + j, 1);
        panel_pause();
    }
    for (int j = 1; j <= 8; ++j) {
        screen::box(17, 338 - j, 420, 445, 15);
        screen::box(18, 339 - j, 419, 444, 1);
        panel_pause();
    }
    // The top edge had risen to 330, beyond its place; it now drops to 336, each old edge painted
    // black.
    for (int j = 1; j <= 6; ++j) {
        screen::box(17, 330 + j, 420, 445, 15);
        screen::box(18, 329 + j, 419, 444, 0);
    }
    screen::box(17, 316, 420, 464, 15);
    screen::set_colour(15);
    screen::print_at(21, 4, key_help);
}

void close_tutorial_panel() {
    state.strip_buffer = screen::save_block(418, 312, 424, 466);
    // The right edge sweeps leftwards over the panel...
    for (int x = 418; x >= 184; x -= 4) screen::draw_block(state.strip_buffer, x, 312);
    // ...a white frame shrinks to its middle...
    int y = 316;
    for (int t = 88; t >= 2; --t) {
        screen::box(105 - t, y, 100 + t, 780 - y, 15);
        screen::box(104 - t, y - 1, 101 + t, 781 - y, 0);
        ++y;
    }
    // ...and the menu under it comes back.
    screen::draw_block(state.tutorial_buffer, 17, 308);
    // This black frame shares its right and bottom sides with the next box and its left side with
    // the one after, so both must be drawn after it.
    screen::box(17, 316, 420, 464, 0);
    screen::box(200, 330, 420, 464, 15);
    screen::box(17, 354, 136, 429, 15);
    screen::print_at(29, 4, "(5) Tutorial Modes");
}

void store_choice() {
    // No error trap is in force here: when the setup file cannot be
    // written the choice lives on in memory for this run.
    const std::string mode_record = setup::mode_record(state.menu_mode);
    const std::string name_record = setup::command_line_record(
        state.menu_mode, dos_text::upper(dos_text::without_trailing_blanks(state.slideset_name)));
    const int file = setup::file_number;
    // Records count from 1 in the file, so setup_records[2] is record 3. Record 1 is not touched.
    if (files::open_random(file, std::string(path_prefix) + setup::file_name, setup::record_length)) {
        files::write_record(file, 2, files::bytes_of(mode_record));
        files::write_record(file, 3, files::bytes_of(name_record));
    }
    files::close(file);
}

void tutorial_modes() {
    restore_panel();
    open_tutorial_panel();
    show_mode_help();
    // Enter is the only way out, so leaving always goes on to store_choice; Esc is ignored here.
    for (;;) {
        state.key = dos_text::upper(poll_for_key());
        const keyboard::Key& key = state.key;
        if (key == keyboard::keys::f2) {
            show_slideset_page();
        } else if (key == keyboard::keys::page_down) {
            next_mode();
            show_mode_line();
            show_mode_help();
        } else if (key == keyboard::keys::page_up) {
            if (state.menu_mode != "NORMAL") edit_name();
        } else if (key == "\r") {
            break;
        }
    }
    if (state.list_shown) take_list_off();
    state.list_shown = false;
    close_tutorial_panel();
    store_choice();
}

// The installed slidesets, over the quit panel.

void show_slideset_page() {
    // Saved only while the list is down: a second F2 would otherwise save the list itself, and
    // take_list_off would bring that back instead of the quit panel.
    if (!state.list_shown) state.panel_buffer = screen::save_block(484, 330, 600, 430);
    wipe_list_area();
    screen::box(484, 330, 600, 430, 15);
    list_installed_slidesets(state.list_page);
    state.list_shown = true;
}

void wipe_list_area() {
    // Four interleaved passes, 330, 334 ... 430, then 331, 335 ... 431 and so on, clear the area
    // like a blind.
    for (int first = 330; first <= 333; ++first)
        for (int y = first; y <= first + 100; y += 4) screen::line(484, y, 602, y, 0);
}

// Shows five names per call and moves page on, so repeated calls leaf through the database. A page
// cut short by corruption does not advance.
void list_installed_slidesets(int& page) {
    constexpr int file = 1;
    bool& failed = state.control_db_failed;
    failed = false;
    // The call that wraps round to page 0 arrives with this file number still open.
    files::close(file);
    const std::string name = std::string(path_prefix) + slideset::control_database;
    auto not_installed = [] {
        screen::print_at(23, 62, "No Slides are");
        screen::print_at(24, 62, "Installed, or ");
        screen::print_at(25, 62, "Qvl_ctrl.dta ");
        screen::print_at(26, 62, "is missing.");
    };
    auto finish = [&] {
        files::close(file);
        screen::set_colour(15);
    };
    error_trap::step(failed, files::open_random(file, name, slideset::record_length));
    if (failed) {
        not_installed();
        finish();
        return;
    }
    const int64_t bytes = files::length(file);
    error_trap::step(failed, bytes >= 0);
    const long count = bytes < 0 ? 0 : slideset::record_count(bytes);
    if (count == 0) {
        // Nothing in it, or made empty by the open: it goes again.
        error_trap::step(failed, files::close(file));
        error_trap::step(failed, files::remove(name));
        // Control runs on into the loop, where record 1 already exceeds the count. With failed set
        // the call ends there; otherwise it would call itself again for the same empty database.
        failed = true;
        not_installed();
    }
    screen::print_at(28, 61, see_more);
    screen::print_at(29, 61, "  Installed ");
    screen::print_at(21, 62, "[Slidesets]");
    screen::set_colour(12);
    for (int slot = 1; slot <= 5; ++slot) {
        const long r = 5L * page + slot;
        if (r > count) {
            screen::beep();
            page = 0;
            // With 10 records the third call finds r = 11 at slot 1, beeps and lists page 0
            // instead. With 7, the second call shows two names and beeps, and the next one starts
            // over.
            if (slot == 1 && !failed) list_installed_slidesets(page);
            finish();
            return;
        }
        // Zeroed, so a read that stores nothing leaves a first byte of 0 and is reported as
        // corrupt.
        slideset::Record record{};
        error_trap::step(failed, slideset::read_control_record(file, r, record));
        const uint8_t first = record[static_cast<size_t>(slideset::settings_name_field.offset)];
        if (first == 0 || first == ' ') {
            failed = true;
            screen::print_at(23, 62, "No Slides :   ");
            screen::print_at(24, 62, "Qvl_ctrl.dta  ");
            screen::print_at(25, 62, "is corrupt !  ");
            finish();
            return;
        }
        screen::print_at(21 + slot, 62, std::string(13, ' '));
        screen::print_at(21 + slot, 62, slideset::field_text(record, slideset::settings_name_field));
    }
    ++page;
    finish();
}

// Needs the panel_buffer saved by show_slideset_page. The heading strip above y = 330 lies outside
// that block and is cleared separately.
void take_list_off() {
    screen::fill_box(484, 320, 584, 330, 0);
    screen::draw_block(state.panel_buffer, 484, 330);
    screen::print_at(28, 61, std::string(14, ' '));
    screen::print_at(29, 61, "      Quit    ");
}

}  // namespace menu
