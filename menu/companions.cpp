// Options 1 to 4: the animations, the caller record, the probes for the
// program files and the start in place; the missing-file notices.
#include <string>

#include "menu/menu_internal.h"
#include "menu/pixel_coordinates.h"
#include "platform/files.h"
#include "platform/programs.h"
#include "platform/timer.h"
#include "shared/error_trap.h"

namespace menu {
namespace {

// The read probes use file 2, the create probes file 4.
constexpr int read_probe_file = 2;
constexpr int create_probe_file = 4;

// The prefix is the one menu.cpp puts before the setup file's name, so the probes and the starts
// look in the same place.
std::string named(std::string_view name) { return std::string(path_prefix) + std::string(name); }

// Callers rely on this not returning: what stands after a call runs only when its condition was
// false.
[[noreturn]] void start(std::string_view name) { programs::start_in_place(named(name)); }

// The create probe: opening for byte access makes a missing file empty,
// so length 0 means absent; that empty file is deleted again. A failure
// under the trap leads to the missing-files notice.
bool present_by_create_probe(std::string_view name) {
    // A failed open ends in missing_files_notice, which ends the program, so the length below is
    // asked only of an open file.
    bool failed = false;
    error_trap::step(failed, files::open_binary(create_probe_file, named(name)));
    if (failed) missing_files_notice();
    const bool present = files::length(create_probe_file) > 0;
    error_trap::step(failed, files::close(create_probe_file));
    // The file must be closed before it is removed. A file that was already there with length 0
    // counts as absent too and is deleted.
    if (!present) error_trap::step(failed, files::remove(named(name)));
    if (failed) missing_files_notice();
    return present;
}

void no_slide_management_screen() {
    screen::clear();
    screen::set_colour(12);
    screen::print("NO SLIDE-MANAGEMENT SOFTWARE CAN BE FOUND IN YOUR CURRENT DIRECTORY!");
    screen::print("PROGRAM IS QUITTING - PLEASE COPY YOUR SLIDE-MANAGEMENT SOFTWARE INTO ");
    screen::print("THE CURRENT DIRECTORY FROM THE DISTRIBUTION DISC!");
    screen::beep();
    screen::set_colour(15);
    screen::print("");
    screen::print("Press any key to quit");
    poll_for_key();
    // start_slide_management marked the menu as caller before its probes. Nothing was started, so
    // record 1 goes back to called_from_self.
    state.setup_records[0] = setup::field(setup::called_from_self);
    setup::write_record(1, state.setup_records[0]);
}

}  // namespace

// Tells the next program, through record 1 of the setup file, that the menu started it. Index 0 in
// memory is record 1 in the file, and both are changed together. With an unusable setup file
// neither is touched.
void mark_menu_as_caller() {
    if (state.setup_failed) return;
    state.setup_records[0] = setup::field(setup::called_from_menu);
    setup::write_record(1, state.setup_records[0]);
}

// Does not return: it ends in the named program or in missing_files_notice. The probe opens for
// input, so it needs no clean-up of an empty file as the create probe does. If the open fails, the
// || skips the length test; a file of length 0 counts as missing.
void start_companion(std::string_view name) {
    bool failed = false;
    error_trap::step(failed, files::open_input(read_probe_file, named(name)));
    if (failed || files::length(read_probe_file) == 0) missing_files_notice();
    files::close(read_probe_file);
    start(name);
}

// Works out the path of the thrown picture as top left corners, falling to x = 220 and rising
// after it. Each loop fixes its x step from v before it starts, while v goes on growing, so only
// the vertical movement speeds up. With a first step of 8 the path begins (17,156), (25,160) and
// the first loop ends at x = 217 after 26 points.
std::vector<std::pair<int, int>> throw_positions() {
    using pixel_coordinates::to_pixel;
    std::vector<std::pair<int, int>> positions;
    float v = 8;
    int y = 156;
    const int first_step = to_pixel(v);
    for (int x = 17; x <= 220; x += first_step) {
        positions.emplace_back(x, y);
        y += to_pixel(v / 2);
        v += 0.6f;
    }
    const int second_step = to_pixel(v);
    // The second half starts at 220 wherever the first one stopped. By now v has grown from 8 to
    // about 23.6, so the points lie much further apart.
    for (int x = 220; x <= 480; x += second_step) {
        positions.emplace_back(x, y);
        // y shrinks from here on, which moves the picture up again.
        y -= to_pixel(v / 2);
        v += 0.8f;
    }
    return positions;
}

void throw_animation() {
    // This is the rectangle of panel 1 in `panels`, and the first position is its own corner, so
    // the throw starts from the picture at rest. The panel must be unlit by now, or the lit
    // picture would be thrown.
    state.panel_buffer = screen::save_block(17, 156, 176, 275);
    // Copies are never erased: the picture leaves a trail.
    for (auto [x, y] : throw_positions()) screen::draw_block(state.panel_buffer, x, y);
}

void slides_animation() {
    int x = 320, d = 0;
    auto with_box = [](int px, int py) { screen::box(px, py, px + 100, py + 104, 15); };
    auto show = [&](int number, int px, int py, bool boxed) {
        show_picture("menslid", px, py, number);
        if (boxed) with_box(px, py);
    };
    // Both copies of a slide are placed from x and d: one at 640 - x going left, one at x - 60
    // going right. The first call gives x = 342 and d = 16, so the copies stand at 298 and 282, in
    // row 152.
    auto advance = [&] {
        x += 22;
        d += 16;
    };
    auto pause = [] { timer::count_pause(20); };
    show_picture("menslid", 320, 136, 1);
    screen::box(320, 136, 420, 240, 15);
    for (int pass = 0; pass < 3; ++pass) {
        // The slides fan out to both sides while they move down.
        advance();
        show(1, 640 - x, d + 136, true);
        show(1, x - 60, d + 136, true);
        pause();
        advance();
        show(2, x - 60, d + 136, true);
        show(2, 640 - x, d + 136, true);
        pause();
        advance();
        show(3, x - 60, d + 136, true);
        show(3, 640 - x, d + 136, true);
        advance();
        pause();
        show(4, 640 - x, d + 136, true);
        show(4, x - 60, d + 136, false);
        // A fifth advance with nothing drawn widens the gap before the next pass. One pass adds
        // 110 to x and 80 to d.
        advance();
        pause();
    }
}

void use_quillovant() {
    mark_menu_as_caller();
    // Has to come before throw_animation, which saves the panel from the screen and overwrites
    // panel_buffer.
    restore_panel();
    throw_animation();
    start_companion("QVLVIEW.EXE");
}

void show_user_guide() {
    state.manual_missing = false;
    mark_menu_as_caller();
    restore_panel();
    // A failing open shows the notice, and the steps go on after it.
    bool failed = false;
    error_trap::step(failed, files::open_input(read_probe_file, named("manual.asc")));
    if (failed) missing_manual_notice();
    // missing_manual_notice returns after setting this flag, and the menu then starts itself
    // afresh instead of going back to its loop.
    if (state.manual_missing) start("qvlmenu.exe");
    // An empty manual is treated like a missing one, but here the file is open and must be closed
    // before the restart.
    if (files::length(read_probe_file) == 0) {
        missing_manual_notice();
        files::close(read_probe_file);
        start("qvlmenu.exe");
    }
    // start_companion opens its own probe under the same file number, so the manual has to be
    // closed first.
    files::close(read_probe_file);
    start_companion("QVLman.EXE");
}

// Tries QVL_CTRL.EXE first and SLIDEINS.EXE only when that is absent. With neither there, the
// screen explains it and the program ends, so control does not return to the menu.
void start_slide_management() {
    restore_panel();
    slides_animation();
    mark_menu_as_caller();
    if (present_by_create_probe("QVL_CTRL.EXE")) start("QVL_CTRL.EXE");
    if (present_by_create_probe("SLIDEINS.EXE")) start("SLIDEINS.EXE");
    no_slide_management_screen();
    leave_program();
}

void start_catalogue() {
    restore_panel();
    mark_menu_as_caller();
    start_companion("KORVAN.EXE");
}

// Ends the program instead of returning, and the probes count on that: they go on as if the file
// were there.
void missing_files_notice() {
    screen::clear();
    screen::set_colour(12);
    screen::print("YOU HAVE SOME FILES MISSING FROM THE CURRENT DIRECTORY!");
    screen::print("PLEASE RE-INSTALL FROM THE DISTRIBUTION DISC!");
    screen::beep();
    keyboard::wait_for_key(5);
    screen::clear();
    // A probe may have left its file open, as start_companion does when it finds length 0.
    files::close_all();
    programs::end_program(0);
}

// Unlike missing_files_notice this one returns. It leaves manual_missing set, and show_user_guide
// decides what to do next.
void missing_manual_notice() {
    screen::clear();
    screen::set_colour(12);
    screen::print("No User Manual can be found in the current directory!");
    screen::print("");
    screen::print("a problem exists. The manual is missing from your directory.");
    screen::print("please re-instate the file: MANUAL.ASC  from the distribution disc! ");
    screen::beep();
    screen::print("");
    screen::print("Press any key...");
    keyboard::get_key();
    screen::clear();
    state.manual_missing = true;
}

}  // namespace menu
