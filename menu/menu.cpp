// Start-up: the screen, the picture library, the setup file and its
// warning, the tutorial mode; and the way out.
#include "menu/menu_internal.h"

#include <array>
#include <cstdint>
#include <span>

#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/programs.h"
#include "shared/error_trap.h"

namespace menu {

State state;

void reset() { state = State{}; }

namespace {

using namespace std::string_view_literals;

const std::string setup_file_name = std::string(path_prefix) + setup::file_name;

// What the menu gives back to the system for the parcel buffer at start,
// and takes back before it ends.
constexpr long memory_taken_back = 40000;

// The sv suffix makes each line a string_view, from which std::array deduces its type and its
// length.
constexpr std::array setup_warning{
    "WARNING - CANT ESTABLISH SETUP CONDITIONS VIA FILE : qvlsetup.ini"sv,
    ""sv,
    "    Possible causes:-"sv,
    "    ------------------"sv,
    "    qvlsetup.ini MISSING from Current Directory."sv,
    "    qvlsetup.ini is CORRUPT."sv,
    "    qvlsetup.ini is WRITE-PROTECTED."sv,
    "    qvlsetup.ini RESIDES on a WRITE-PROTECTED disc."sv,
    ""sv,
    "Quillovant will now open in default mode. User created Tutorial Files"sv,
    "can not be created or used (CREATE & TEACH modes) in default mode!"sv,
    "Please fix the problem later - refer to User Manual for more info."sv,
    ""sv,
    "Press any key to continue..."sv,
};

}  // namespace

// Spins until read_key gives something; an empty key means that none was pressed.
keyboard::Key poll_for_key() {
    keyboard::Key key;
    while ((key = keyboard::read_key()).empty()) {}
    return key;
}

// Finds out whether the setup file can be used by opening and writing it, and leaves the answer in
// state.setup_failed for start_up.
void prepare_setup_file() {
    // Every step runs; any failure marks the setup file unusable.
    bool& failed = state.setup_failed;
    const int file = setup::file_number;
    error_trap::step(failed, files::open_random(file, setup_file_name, setup::record_length));
    if (!failed) {
        const int64_t bytes = files::length(file);
        error_trap::step(failed, bytes >= 0);
        // Only whole records count, so a length of two and a half records gives 2. A negative
        // length has already been marked as a failure and counts as none.
        const int64_t count = bytes < 0 ? 0 : bytes / setup::record_length;
        error_trap::step(failed, files::close(file));
        error_trap::step(failed, files::open_random(file, setup_file_name, setup::record_length));
        // With exactly three records the user's second and third are kept, and only the caller in
        // record 1 is reset. Any other count, such as 0 for an empty file, gets all three
        // defaults.
        if (count == 3) {
            error_trap::step(failed,
                             files::write_record(file, 1, files::bytes_of(setup::field(setup::called_from_self))));
        } else {
            // Records beyond the third stay as they were: the file is
            // never shortened.
            const setup::Records defaults = setup::default_records();
            for (int n = 0; n < 3; ++n)
                error_trap::step(failed,
                                 files::write_record(file, n + 1, files::bytes_of(defaults[static_cast<size_t>(n)])));
        }
        error_trap::step(failed, files::close(file));
    }
    // This close is outside the trap, so its result does not change setup_failed.
    files::close(file);
}

// Passes the flag in and takes it back with the reader's own result. start_up has chosen its
// branch by then, so a failure found here shows no warning, but it does keep mark_menu_as_caller
// from writing.
void read_setup_file() {
    bool unusable = state.setup_failed;
    setup::read_setup_file(state.setup_records, unusable);
    state.setup_failed = unusable;
}

void show_setup_warning() {
    for (std::string_view line : setup_warning) screen::print(line);
}

// reset has to come first, because prepare_setup_file puts its result in state. The graphics mode
// is chosen before the setup file is tried, so the screen is ready for the warning.
void start_up() {
    reset();
    pictures::use_program(pictures::menu_pictures);
    screen::select_graphics_mode();
    pictures::qpl_set_mode(12);
    screen::clear();
    prepare_setup_file();
    if (state.setup_failed) {
        show_setup_warning();
        // The records in memory must be filled on this path too, as the menu mode is taken from
        // them below.
        state.setup_records = setup::default_records();
        poll_for_key();
        screen::clear();
    } else {
        read_setup_file();
    }
    // Index 1 is the second record of the file.
    state.menu_mode = setup::mode_of_record(state.setup_records[1]);
    pictures::open_picture_library(library_name);
}

// The way out for a confirmed quit and for missing slide-management software. The picture buffer
// is freed before the memory is taken back, and the files are closed before the program ends.
void leave_program() {
    pictures::qpl_free_buffer();
    programs::take_back_memory(memory_taken_back);
    files::close_all();
    programs::end_program(0);
}

// main_loop does not return. A run ends in leave_program, in missing_files_notice or by starting
// another program.
void run() {
    start_up();
    play_opening_sequence();
    main_loop();
}

}  // namespace menu
