// Start-up, the command line and its checks, the main loop and the way out.
#include "installer/installer_internal.h"

#include <string_view>

#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "shared/setup_file.h"

namespace installer {

// One object holds everything the steps pass to each other; they take few arguments, so the order
// of calls decides what each one finds here.
State state;

void reset() {
    state = State{};
    reset_install_state();
}

namespace {

using dos_text::contains;
using dos_text::upper;
using dos_text::without_leading_blanks;
using dos_text::without_trailing_blanks;

// The name right-aligned in a field of 12, as the 8.3 test looks at it.
std::string right_aligned_12(const std::string& name) {
    // The cut to 12 keeps the subtraction below from wrapping round. "ABC.QVL" has 7 characters,
    // gets 5 blanks in front, and its dot lands at index 8.
    std::string cut = name.substr(0, 12);
    return std::string(12 - cut.size(), ' ') + cut;
}

bool allowed_character(char c) {
    // '*', '?' and the blank are absent, so a blank inside a name is refused;
    // check_name_characters makes its own exception for the star.
    static constexpr std::string_view punctuation = "(){}@#$%^&!-_,~.";
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           punctuation.find(c) != std::string_view::npos;
}

}  // namespace

std::string task_word_of(const std::string& line) {
    // "IN" is looked for last, so it wins over "OUT:".
    std::string word;
    if (contains(line, "OUT:")) word = "UNINSTALL";
    if (contains(line, "IN")) word = "INSTALL";
    return word;
}

void start_up() {
    reset();
    screen::select_text_mode();
    screen::set_colour(15);
    screen::clear();

    // The setup file is only read, never written.
    setup::read_without_writing(state.setup_records, state.setup_unusable);

    // Otherwise the command line stays empty from the reset, no task word is found and the main
    // loop opens the menu.
    if (setup::started_by_hand(state.setup_records))
        state.command_line = upper(without_leading_blanks(programs::command_tail()));

    if (contains(state.command_line, "?")) {
        state.report_code = 1;
        state.reporting = true;
        report_progress(1);
        // A '?' was found, so the line is not empty and front() is defined. A leading '?' ends the
        // program here; a later one, as in "IN:ABC ?", only turns reporting on.
        if (state.command_line.front() == '?') {
            state.report_code = -1;
            report_progress(-1);
            leave_installer();
        }
    }
    state.task_word = task_word_of(state.command_line);
    // Makes main_loop leave after the one install instead of going on to the menu.
    if (!state.task_word.empty()) state.command_line_request = true;
    parse_command_line();
    if (!state.slideset_file_name.empty()) check_name_characters();
    if (state.report_code != 0) pause(2);
    // This must follow both checks, since it acts on the install state they leave. It can turn a
    // question into an abort, so the abort test comes after it; whatever else remains is put back
    // to normal before the main loop.
    confirm_request();
    if (state.install_state == state_abort) leave_installer();
    state.install_state = state_normal;
}

void parse_command_line() {
    // A reference into the state: each rewrite of the name below changes what the later steps see.
    std::string& name = state.slideset_file_name;
    if (state.task_word.empty()) {
        if (state.report_code != 0) screen::print("All command line characters ignored - opening in default mode.");
        state.command_line.clear();
        return;
    }
    std::string line(without_trailing_blanks(without_leading_blanks(state.command_line)));
    if (state.task_word == "INSTALL") {
        size_t at = line.find("IN:");
        // Without "IN:" the first two characters are dropped, so "INABC" gives "ABC". The size
        // test keeps substr within the line.
        name = at != std::string::npos ? line.substr(at + 3) : line.substr(line.size() < 2 ? line.size() : 2);
        state.report_code = 2;
    } else {
        size_t at = line.find("OUT:");
        name = at != std::string::npos ? line.substr(at + 4) : std::string();
        state.report_code = 3;
    }
    report_progress(state.report_code);

    if (name.empty() || name == "?") {
        state.report_code = 4;
        report_progress(4);
        state.install_state = state_abort;
        state.command_line.clear();
        return;
    }
    // Code 5 stands when no later check applies. A check that does apply overwrites the code, and
    // mostly the state too, so the last one to apply decides and their order matters.
    state.report_code = 5;
    // The empty name has already returned, so back() is defined. One closing '?' is dropped as the
    // report switch: "ABC ?" becomes "ABC " and, after the trim below, "ABC".
    if (name.back() == '?') name.pop_back();
    if (contains(name, "?")) {
        state.report_code = 9;
        state.install_state = state_abort;
    }
    name = std::string(without_trailing_blanks(name));

    // The first dot decides. "ABC" becomes "ABC.QVL" and "ABC.TXT" also "ABC.QVL", both without a
    // question. "ABCDEFGHIJ" is cut to "ABCDEFGH.QVL" with code 6, and the user is asked because
    // the name was shortened.
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
        if (name.size() <= 8) {
            name += ".QVL";
        } else {
            name = name.substr(0, 8) + ".QVL";
            state.report_code = 6;
            state.install_state = state_ask;
        }
    } else if (dot == 0) {
        name = "*.QVL";
        state.report_code = 7;
        state.install_state = state_abort;
    } else if (dot <= 8) {
        // Any extension given is replaced without comment.
        name = name.substr(0, dot + 1) + "QVL";
    } else {
        name = name.substr(0, 8) + ".QVL";
        state.report_code = 8;
        state.install_state = state_ask;
    }

    // A star anywhere widens the whole name, so "AB*" ends as "*.QVL". The state is ask, yet
    // confirm_request turns a starred name into an abort whichever answer is given.
    if (contains(name, "*")) {
        name = "*.QVL";
        state.report_code = 7;
        state.install_state = state_ask;
    }
    if (name == "IN.QVL" || name == "OUT.QVL") {
        state.report_code = 10;
        state.install_state = state_ask;
    }
    // The field is always 12 long, so index 8 exists. A dot there means at most 8 characters
    // before it and exactly 3 after.
    if (right_aligned_12(name)[8] != '.') {
        state.report_code = 11;
        state.install_state = state_abort;
    }
    report_progress(state.report_code);
    state.command_line.clear();
}

// Runs after parse_command_line, on the finished name. The star passes only as part of exactly
// "*.QVL", which is left for confirm_request to turn down.
void check_name_characters() {
    const std::string& name = state.slideset_file_name;
    bool bad = false;
    for (char c : name) {
        if (allowed_character(c)) continue;
        if (c == '*' && name == "*.QVL") continue;
        bad = true;
    }
    if (bad) {
        state.install_state = state_abort;
        state.report_code = 15;
        report_progress(15);
    }
}

// Settles the two doubtful states and does nothing for the others. After Y to a plain name the
// state stays at ask, so callers test for state_abort alone.
void confirm_request() {
    if (state.install_state == state_ask) {
        screen::print("");
        screen::set_colour(12);
        screen::print("Unclear request made. Please check:-");
        screen::print("");
        screen::print(state.task_word + " " + state.slideset_file_name);
        screen::print("");
        screen::print("Is this what you want to do...(y/n?)");
        screen::set_colour(15);
        std::string answer;
        while (answer != "Y" && answer != "N") answer = upper(keyboard::get_key());
        if (answer == "N") {
            state.install_state = state_abort;
        } else if (contains(state.slideset_file_name, "*")) {
            state.install_state = state_abort;
            screen::print("NOT ALLOWED!");
            screen::beep();
            pause(2);
        }
    } else if (state.install_state == state_abort) {
        screen::print("");
        screen::set_colour(14);
        screen::print("Sorry - bad filename or operation failed - aborting ...");
        screen::beep();
        pause(3);
        screen::set_colour(15);
    }
}

void main_loop() {
    for (;;) {
        const std::string& task = state.task_word;
        if (task == "INSTALL") {
            perform_install();
            if (state.command_line_request) leave_installer();
            keyboard::flush_keys(5);
            // "MENU" matches none of the tasks tested here, so the next pass falls to the last
            // branch, as an empty word does.
            state.task_word = "MENU";
        } else if (task == "UNINSTALL") {
            screen::clear();
            screen::print("Uninstalling Slidesets is disabled in this BASIC slide-management system..!");
            screen::beep();
            pause(2);
            state.task_word = "MENU";
        } else if (task == "QUIT") {
            leave_installer();
        } else {
            // The menu returns with the next task in task_word, or with an empty word, which makes
            // the following pass draw it again.
            show_task_menu();
            run_task_menu();
        }
    }
}

void leave_installer() {
    files::close_all();
    screen::clear();
    if (setup::called_by_menu(state.setup_records)) {
        // A menu that cannot be started (missing, no program at all): the
        // installer just ends, without the platform's report.
        programs::try_start_in_place("QVLMENU.EXE");
        programs::end_program(0);
    }
    // Reached only when the menu was not the caller: the screen is left blank, in text mode and
    // colour 7. This function must not return, which rests on end_program.
    screen::select_text_mode();
    screen::set_colour(7);
    screen::clear();
    programs::end_program(0);
}

void run() {
    // Has to come first: it resets the state and leaves the task word that the loop's first pass
    // acts on.
    start_up();
    main_loop();
}

}  // namespace installer
