// QVLMENU.EXE: the animated title, the six-panel main menu, the tutorial
// modes screen with the installed slidesets, and the start of the program
// that serves the chosen option.
// Inside the program: its state and its steps, for its own sources and tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/menu.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shared/setup_file.h"

namespace menu {

// Put in front of every file name the menu opens, deletes or starts: the
// current directory.
inline constexpr std::string_view path_prefix = "";
inline constexpr std::string_view library_name{"qvlmenu.qpl\0", 12};

// No slideset name set: eight NUL characters.
inline const std::string no_slideset_name(8, '\0');

// The whole program's state, alive for the run.
struct State {
    setup::Records setup_records = setup::default_records();
    bool setup_failed = false;
    std::string menu_mode;
    std::string slideset_name = no_slideset_name;  // always 8 characters
    bool list_shown = false;
    int list_page = 0;
    bool control_db_failed = false;
    bool manual_missing = false;
    int16_t ramp_selector = 0;

    int selected_panel = 1;
    keyboard::Key key;

    // Saved screen blocks: a panel, the thrown picture, the quit block or
    // the area under the slideset list; the part of the menu under the
    // tutorial modes panel; the strip that closes that panel.
    screen::Block panel_buffer;
    screen::Block tutorial_buffer;
    screen::Block strip_buffer;
};
extern State state;
void reset();  // everything as at program start

// Start-up.
void start_up();
void prepare_setup_file();
void read_setup_file();
void show_setup_warning();

// Leaving after a confirmed quit or the no-slide-management screen.
[[noreturn]] void leave_program();

// Reads the keyboard without waiting, again and again, until a key comes.
keyboard::Key poll_for_key();

// The opening sequence, then the main menu screen.
void play_opening_sequence();
std::string picture_name(std::string_view stem, int number = -1);  // with its NUL
void show_picture(std::string_view stem, int x, int y, int number = -1);

// The main menu.
struct Panel {
    std::string_view picture;
    std::string_view caption;
    int caption_row, caption_column;
    int x1, y1, x2, y2;  // highlight rectangle
};
extern const Panel panels[6];
inline constexpr int stored_position = 800;  // x beyond the screen: the picture's own place
void draw_main_menu();
void highlight_panel();
void restore_panel();
[[noreturn]] void main_loop();
void dispatch();
void ask_quit_question();

// The companion programs.
void mark_menu_as_caller();
[[noreturn]] void start_companion(std::string_view name);
[[noreturn]] void use_quillovant();
[[noreturn]] void show_user_guide();
[[noreturn]] void start_slide_management();
[[noreturn]] void start_catalogue();
std::vector<std::pair<int, int>> throw_positions();
void throw_animation();
void slides_animation();
[[noreturn]] void missing_files_notice();
void missing_manual_notice();

// The tutorial modes screen and the installed slidesets.
void tutorial_modes();
void show_mode_line();
void show_mode_help();
void next_mode();
void edit_name();
void edit_slideset_name();
void open_tutorial_panel();
void close_tutorial_panel();
void store_choice();
void show_slideset_page();
void list_installed_slidesets(int& page);
void wipe_list_area();
void take_list_off();

}  // namespace menu
