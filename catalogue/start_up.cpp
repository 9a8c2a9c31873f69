// Start-up: the setup file, the check of the catalogue's two files with its
// notices, the picture library; and show_text_block, which shows one block
// of the catalogue text straight from the open file.
#include <array>
#include <span>
#include <string_view>

#include "catalogue/catalogue_internal.h"
#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shared/error_trap.h"

namespace catalogue {

State state;

void reset() { state = State{}; }

namespace {

using error_trap::step;

// The record count of the open text file: whole records only.
int64_t record_count() {
    int64_t bytes = files::length(text_file);
    return bytes < 0 ? 0 : bytes / record_length;
}

void incorrect_length_notice() {
    screen::clear();
    screen::set_colour(12);
    screen::print(state.text_name + " has incorrect number of lines...");
    screen::print("Only pictures can be displayed !");
    screen::print("");
}

}  // namespace

void start_up() {
    reset();
    pictures::use_program(pictures::catalogue_pictures);
    screen::clear();
    screen::select_graphics_mode();
    pictures::qpl_set_mode(12);
    screen::clear();

    // The setup file is only read, never written.
    setup::read_without_writing(state.setup_records, state.setup_unusable);

    state.library_name = state.path_prefix + "korvan.qpl";
    state.text_name = state.path_prefix + "KORVAN.CAT";

    check_catalogue_files();
    if (state.text_status != text_available) {
        catalogue_files_notice();
        if (state.text_status == check_failed) leave_catalogue();
    }
    pictures::open_picture_library("korvan.qpl");
}

void check_catalogue_files() {
    // Under the error trap every step runs, in this order, whatever failed
    // before it; a failure sets text_status to 1. What the check's own
    // opens create for a missing file it deletes again.
    int16_t& status = state.text_status;
    if (step(status, files::open_binary(library_file, state.library_name))) {
        int64_t bytes = files::length(library_file);
        if (step(status, bytes >= 0) && bytes == 0) {
            status = pictures_only;
            step(status, files::close(library_file));
            step(status, files::remove(state.library_name));
        }
    }
    if (status == text_available) {
        step(status, files::close(library_file));
        if (step(status, files::open_random(text_file, state.text_name, record_length))) {
            int64_t bytes = files::length(text_file);
            step(status, bytes >= 0);
            if (bytes == 0) {
                step(status, files::close(text_file));
                step(status, files::remove(state.text_name));
                status = pictures_only;
            } else if (record_count() < state.required_lines) {
                step(status, files::close(text_file));
                incorrect_length_notice();
                status = pictures_only;
                screen::beep();
                keyboard::pause(3);
            }
        }
    }
    step(status, files::close(library_file));
    if (status != text_available) step(status, files::close(text_file));
}

void catalogue_files_notice() {
    screen::clear();
    screen::set_colour(12);
    screen::print("A FILE IS MISSING FROM THE CURRENT DIRECTORY OR HAS BEEN CORRUPTED:-");
    screen::print("");
    screen::print("PLEASE COPY THE 2 FILES:   KORVAN.QPL & KORVAN.CAT");
    screen::print("FROM THE DISTRIBUTION DISC INTO THE CURRENT DIRECTORY - " + state.path_prefix);
    screen::beep();
    if (state.text_status == pictures_only) {
        screen::print("You will not be able to see written details of the catalogue until");
        screen::print("this is done. You can continue for now but you can only see pictures");
        screen::print("of Korvan Zivevazedas & Equipment.");
    }
    screen::print("");
    screen::print("Press any key...");
    keyboard::get_key();
}

void show_text_block(int16_t& start) {
    ++start;
    if (start == 1) show_notice_header();
    int row = state.item_number < 5 ? 15 : 2;
    const int64_t count = record_count();
    // Read when shown, never kept: record by record from the open file.
    std::array<uint8_t, record_length> record{};
    for (int64_t r = start; r <= start + shown_records - 1 && r <= count; ++r, ++row) {
        record.fill(' ');
        if (!files::read_record(text_file, static_cast<long>(r), record)) continue;
        screen::set_cursor(row, 6);
        // As stored: blanks, zero bytes and control bytes are glyphs too.
        screen::print(std::string_view(reinterpret_cast<const char*>(record.data()), shown_length), false);
    }
    if (start > 1 && state.item_number < 5) {
        screen::print_at(2, 2, " Press anykey to clear! ", true);
    } else if (start > 1) {
        screen::fill_box(136, 400, 496, 476, 15);
        screen::print_at(28, 30, " Press anykey to clear! ", true);
    }
}

}  // namespace catalogue
