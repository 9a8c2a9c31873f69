// SLIDEINS.EXE: makes one slideset the only one in the control database,
// from its command line or from its task menu.
// Inside the program: its state and its steps, for its own sources and tests.
#pragma once

#include <string>

#include "installer/installer.h"
#include "platform/keyboard.h"
#include "shared/setup_file.h"
#include "shared/slideset.h"

namespace installer {

// Install states.
inline constexpr int state_normal = 0;
inline constexpr int state_check_failed = 249;
inline constexpr int state_file_missing = 250;
inline constexpr int state_ask = 254;
inline constexpr int state_abort = 255;

// The whole program's state, alive for the run.
struct State {
    setup::Records setup_records = setup::default_records();
    bool setup_unusable = false;
    std::string command_line;
    std::string task_word;  // "", "MENU", "INSTALL", "UNINSTALL", "QUIT"
    bool command_line_request = false;
    std::string slideset_file_name;
    int report_code = 0;
    int install_state = state_normal;
    bool reporting = false;
    bool progress_option = false;
    bool delay_option = false;
    int menu_selection = 1;

    // The install's own items.
    slideset::Record record = slideset::empty_record();
    std::string failed_file_name;
    std::string picture_library_name;
    std::string tutorial_file_name;
    bool control_database_failed = false;
};
extern State state;
void reset();  // everything as at program start

using keyboard::pause;

// Start-up and the command line.
void start_up();
std::string task_word_of(const std::string& line);
void parse_command_line();
void check_name_characters();
void confirm_request();
[[noreturn]] void main_loop();
[[noreturn]] void leave_installer();

// The install.
void report_progress(int code);
void reset_install_state();
bool check_file_present(const std::string& name, int record_length);
void check_control_database();
void install_slideset();
void perform_install();

// The task menu.
void show_task_menu();
void run_task_menu();
struct PromptResult {
    bool entered = false;
    std::string name;
};
PromptResult prompt_slideset_name();
void show_help(int task);

}  // namespace installer
