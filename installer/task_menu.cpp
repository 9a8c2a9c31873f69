// The task menu with its seven tasks, the refusals, the help screens and
// the graphics screen's slideset name prompt.
#include <string_view>
#include <vector>

#include "installer/installer_internal.h"
#include "platform/command.h"
#include "platform/dos_text.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shared/line_editor.h"

namespace installer {
namespace {

using screen::print_at;

// Both words are three characters wide, so " ON" fully covers an "OFF" already on the screen when
// an option is repainted in place.
const char* on_off(bool on) { return on ? " ON" : "OFF"; }

// The state word is printed without a position and so must directly follow the label. Colour 15 is
// put back because the menu code expects it between its own colour changes.
void show_option(int row, std::string_view label, bool on) {
    screen::set_colour(13);
    print_at(row, 10, label);
    screen::set_colour(12);
    screen::print(on_off(on));
    screen::set_colour(15);
}

constexpr std::string_view option_label = "        PROGRESS REPORT OPTION IS : ";
constexpr std::string_view delay_label = "        PROGRESS REPORT DELAY IS : ";

struct Row {
    int row;
    std::string_view text;
    int colour;
};

// Task n stands on row n + 9: task 1 on row 10, task 7 on row 16. run_task_menu places its arrow
// by that sum, so moving a task row means changing it there too. The task texts begin with blanks,
// which leaves columns 2 and 3 free for the arrow.
const Row menu_rows[] = {
    {3, "--------------------------------------------------------------------------------", 15},
    {8, "       KEY      TASK", 15},
    {9, "       ---      ----------------------------------------------------", 15},
    {10, "        1       Install a named slideset into the control database  ", 15},
    {11, "        2       Un-install a named slideset & delete it from disc   ", 15},
    {12, "        3       Install all slidesets found in current directory    ", 15},
    {13, "        4       Perform diagnostics", 15},
    {14, "        5       QUIT ", 15},
    {15, "        6       Progress report off/on", 15},
    {16, "        7       Delay on/off after progress report", 15},
    {19, "        Use UP/DOWN arrows to select task.", 14},
    {20, "        Use <ENTER> to PERFORM task  or ? for HELP on task.", 14},
};

// Tasks 2 to 4 only explain why they are not there.
const std::vector<std::string_view> refusals[] = {
    {"UNINSTALL is not possible with this basic slideset management software!",
     "Please read the HELP screen for the Uninstall option..."},
    {"INSTALL ALL is not possible with this basic slideset management software!",
     "Please read the HELP screen for the INSTALL ALL option..."},
    {"DIAGNOSTICS is LIMITED with this basic slideset management software!",
     "It is only available by setting report and delay options!",
     "Please read the HELP screen for the DIAGNOSTICS option..."},
};

// Valid for tasks 2 to 4 only, which pick entries 0 to 2 of the table; another number would read
// outside it. Clearing the task word at the end makes main_loop draw the menu again over the
// refusal.
void refuse(int task) {
    screen::clear();
    for (std::string_view line : refusals[task - 2]) screen::print(line);
    screen::print("Press any key...");
    keyboard::get_key();
    state.task_word.clear();
}

constexpr std::string_view l1 = "All slidesets to be used by Quillovant must be represented by having a filename";
constexpr std::string_view l2 = "included in a special control database: QVL_CTRL.DTA.  This database and all ";
constexpr std::string_view l3 = "files associated with a slideset must exist in the current directory on your";
constexpr std::string_view l4 = "<slideset>.QVL   <slideset>.SET   <slideset>.QPL  ";
constexpr std::string_view l5 = "                and if it exists: <slideset>.TUT";
constexpr std::string_view l6 = "...where <slideset> is the slideset name upto 8 chars .";
// The three rules are named strings with static lifetime because the help table keeps only views
// of them; a view of a temporary string would dangle once the table is built.
const std::string rule_27(27, '-');
const std::string rule_30(30, '-');
const std::string rule_31(31, '-');

// The table is built on the first call and kept, so the returned reference stays valid. The task
// must be 1 to 7, as it picks entry task - 1, and the entries have to stay in the order of the
// menu rows.
const std::vector<std::string_view>& help_lines(int task) {
    static const std::vector<std::string_view> help[7] = {
        {"Help on : INSTALL slideset.", rule_27, l1, l2, l3,
         "hard-disc. To install or re-install a slideset, ensure the following files have",
         "been copied into the current directory from the distribution discs:-", "", l4, l5, l6, "",
         "You may then use option 1 from this menu to name the <slideset> and have it",
         "installed in the control database. Several checks are performed to ensure ", "the correct files are present.",
         "IN THIS BASIC VERSION OF SLIDESET MANAGEMENT, ONLY 1 SLIDESET CAN BE HELD",
         "AND INSTALLED IN THE CONTROL DATABASE. EACH TIME YOU INSTALL A DIFFERENT ONE,",
         "THE PREVIOUS SLIDESET IS UNINSTALLED. NOTHING IS DELETED FROM THE DISC."},
        {"Help on : UN-INSTALL slideset.", rule_30,
         "Slidesets used by Quillovant are represented by a filename in a special", "control database: QVL_CTRL.DTA.",
         "IN THIS BASIC SLIDESET MANAGEMENT SOFTWARE, THE  ",
         "UNINSTALL OPTION IS NOT USED. IT IS UPTO YOU THE USER TO DELETE UNWANTED FILES.",
         "WHEN YOU USE THE INSTALL OPTION, THE PREVIOUS SLIDESET NAME IS REMOVED FROM THE",
         "CONTROL DATABASE. TO GET RID OF A SLIDESET FROM YOUR DISC SIMPLY DELETE THESE:-", "", l4, l5, "", l6, "",
         "If you have created an associated file <slideset>.CRE via the CREATE tutorial",
         "option, you can delete this also; (might be wise to back it up first!)"},
        {"Help on : INSTALL ALL", rule_27, l1, l2, l3, "hard-disc.  "},
        {"Help on : DIAGNOSTICS      ", rule_27,
         "Quillovant performs only rudimentary error checks during operation. This is to ",
         "prevent slow operation. If something appears to be going wrong then DIAGNOSTICS",
         "will perform several intelligent tests to try and indicate the problem. Some of ",
         "these tests include auto-correction solutions. The type of problems which may   ",
         "appear will probably be caused by files being deleted by you outside of         ",
         "Quillovant's environment.", "",
         "DIAGNOSTICS IS NOT AVAILABLE WITH THIS BASIC VERSION OF THE SLIDESET MANAGEMENT",
         "SOFTWARE - SWITCH ON {REPORT} & {DELAY} OPTIONS PRIOR TO USING THE {INSTALL}",
         "OPTION, THEN TRY RE-INSTALLING THE SLIDESET YOU ARE HAVING PROBLEMS WITH."},
        {"Help on : QUIT      ", rule_27, "This ends the use of QVL_CTRL.EXE operations and returns control either to ",
         "Quillovant's main menu or back to DOS - depending on how QVL_CTRL.EXE was", "invoked. "},
        {"Help on : PROGRESS REPORT ", rule_27,
         "This TOGGLES on/off the progress report option. When turned on, all attempts",
         "to INSTALL/UNINSTALL Slidesets issues progress reports to the screen. This ",
         "may assist in tracking down problems if they occur .                       "},
        {"Help on : PROGRESS REPORT DELAY", rule_31,
         "This TOGGLES on/off the progress report DELAY option. With this ON, if the  ",
         "PROGRESS REPORT OPTION IS ALSO ON, each report given during an INSTALL ",
         "attempt waits for SMALL TIME PERIOD before continuing with the operation.",
         "This will help you see error messages & understand problems better if an", "operation fails."},
    };
    return help[task - 1];
}

// Task 1: the name from the prompt goes through the same checks as a
// command line "IN:<name>".
void install_named_slideset() {
    state.slideset_file_name.clear();
    PromptResult prompt = prompt_slideset_name();
    // Escape and a name of nothing but blanks both count as giving up: the task word is emptied
    // and the menu comes back without a message.
    if (!prompt.entered || prompt.name.find_first_not_of(' ') == std::string::npos) {
        state.task_word.clear();
        return;
    }
    screen::clear();
    screen::print("Quillovant for the PC - Basic Slideset Installation software.");
    screen::print("");
    screen::print("Attempting to install Slideset...");
    // The parser sets a state only when it objects, so an abort left from an earlier attempt would
    // otherwise turn down a good name.
    state.install_state = state_normal;
    // The prefix makes task_word_of answer "INSTALL" and gives the parser its usual form. A typed
    // "abc" becomes "IN:ABC", and the parser then leaves "ABC.QVL" in the state with code 5.
    state.command_line = "IN:" + dos_text::upper(dos_text::without_trailing_blanks(prompt.name));
    state.task_word = task_word_of(state.command_line);
    // Reporting follows the menu option as it stands now, set before the parser makes its first
    // report.
    state.reporting = state.progress_option;
    state.slideset_file_name.clear();
    parse_command_line();
    // The same order as in start_up: parse, check the characters, then confirm, because each step
    // works on what the one before it left.
    if (!state.slideset_file_name.empty()) check_name_characters();
    confirm_request();
    if (state.install_state == state_abort) {
        // The key press holds the messages on the screen, since going back to the menu clears it.
        screen::print("");
        screen::print("Please press any key...");
        keyboard::get_key();
        state.task_word.clear();
        return;
    }
    if (state.report_code != 0) pause(1);
    // The install is not run from here. The function returns through run_task_menu, and
    // main_loop's next pass acts on this word.
    state.task_word = "INSTALL";
}

// The name field of the prompt, the cursor line under it.
const line_editor::Field name_field{12, 42, 195, {keyboard::keys::f10, "\x1b", "\r"}};

void draw_prompt() {
    // The mode is chosen on each call, because prompt_slideset_name goes back to text mode after
    // every edit, and the box and line below need graphics.
    screen::select_graphics_mode();
    screen::clear();
    screen::set_colour(15);
    for (std::string_view line : {"", "", "                   INPUT SLIDESET NAME FOR OPERATION SELECTED", "",
                                  "      Please enter the slideset name you wish to install !",
                                  "      Use F10 to see slideset filenames in current directory. Do NOT ",
                                  "      enter the filename extension (.QVL)!"})
        screen::print(line);
    // These are pixel positions, unlike the rows and columns of print_at: 0 to 639 by 0 to 479
    // frames a whole 640 by 480 screen.
    screen::box(0, 0, 639, 479, 12);
    screen::line(0, 60, 639, 60, 12);
    screen::set_colour(12);
    print_at(9, 20, "KEYS:  F10 -Dir   ENTER -Done   ESCAPE -Abort            ");
    // The row comes from the field itself, so the label stays beside the typed name if the field
    // is moved.
    print_at(name_field.row, 20, "SLIDESET FILENAME = ");
    screen::set_colour(13);
    print_at(18, 20, "PROGRESS REPORT IS : ");
    screen::set_colour(12);
    screen::print(on_off(state.progress_option));
    screen::set_colour(13);
    print_at(19, 20, "PROGRESS REPORT DELAY IS : ");
    screen::set_colour(12);
    screen::print(on_off(state.delay_option));
    // Colour 9 is still set on return and so is in force when the editor starts; the caller goes
    // back to 15 afterwards.
    screen::set_colour(9);
}

}  // namespace

// Draws everything except the arrow, which run_task_menu adds, so the two are called as a pair.
void show_task_menu() {
    screen::clear();
    screen::set_colour(15);
    print_at(2, 1, "                QUILLOVANT");
    screen::set_colour(12);
    screen::print(" (Basic)", false);
    screen::set_colour(15);
    screen::print(" SLIDESET CONTROL & DIAGNOSTICS     ", false);
    for (const Row& row : menu_rows) {
        screen::set_colour(row.colour);
        print_at(row.row, 1, row.text);
    }
    // These rows and labels are the ones run_task_menu uses when it repaints a switched option; a
    // change to either place must be made in both.
    show_option(23, option_label, state.progress_option);
    show_option(24, delay_label, state.delay_option);
}

void run_task_menu() {
    // Drains waiting keys first, so that a key pressed before the menu appeared does not choose a
    // task.
    keyboard::flush_keys(1);
    // Despite its name this holds a task number, not a screen row. The starting 0 makes the first
    // erase fall on row 9, under the headings, where columns 2 and 3 are blank anyway.
    int previous_row = 0;
    // A reference into the state, so the arrow is on the same task when the menu is entered again.
    int& selection = state.menu_selection;
    for (;;) {
        print_at(previous_row + 9, 2, "  ");
        screen::set_colour(14);
        print_at(selection + 9, 2, "->");
        screen::set_colour(15);

        keyboard::Key key = keyboard::get_key();
        if (key == keyboard::keys::up) {
            previous_row = selection;
            // The selection stays within 1 to 7 by wrapping. Up from task 1 goes to 7: the next
            // pass blanks row 10 and puts the arrow on row 16.
            selection = selection == 1 ? 7 : selection - 1;
        } else if (key == keyboard::keys::down) {
            previous_row = selection;
            selection = selection == 7 ? 1 : selection + 1;
        } else if (key == "?" || key == "/") {
            show_help(selection);
            // The help has covered the menu, so this returns with an empty word and main_loop
            // draws it afresh.
            state.task_word.clear();
            return;
        } else if (key == "\x1b") {
            keyboard::flush_keys(20);
            print_at(24, 1, "QUIT ...(Y/N?)");
            screen::beep();
            keyboard::Key answer = keyboard::get_key();
            if (answer == "Y" || answer == "y") {
                state.task_word = "QUIT";
                return;
            }
            // The question is 14 characters long, and as many blanks remove it. The delay option
            // shares row 24, but its visible text starts at column 18, so it is untouched and
            // needs no repaint.
            print_at(24, 1, std::string(14, ' '));
        } else if (key == "\r") {
            // Tasks 1 to 5 return so that main_loop can act or redraw. Tasks 6 and 7 change a
            // single line, so they break out of the switch only and the key loop goes on.
            switch (selection) {
                case 1: install_named_slideset(); return;
                case 2:
                case 3:
                case 4: refuse(selection); return;
                case 5: state.task_word = "QUIT"; return;
                case 6:
                    state.progress_option = !state.progress_option;
                    show_option(23, option_label, state.progress_option);
                    screen::beep();
                    break;
                case 7:
                    state.delay_option = !state.delay_option;
                    show_option(24, delay_label, state.delay_option);
                    screen::beep();
                    break;
            }
        }
        screen::set_colour(14);
        print_at(selection + 9, 2, "->");
        screen::set_colour(15);
    }
}

// Each pass draws the prompt, edits an empty field and goes back to text mode; only F10 leads to
// another pass. The result counts as entered for Enter alone: after Escape the typed text is still
// handed back, but entered is false.
PromptResult prompt_slideset_name() {
    for (;;) {
        draw_prompt();
        line_editor::Result edited = line_editor::edit(name_field, "");
        const bool listing = edited.key == keyboard::keys::f10;
        if (listing) {
            // The prompt is wiped before the listing, and the key press keeps the listing readable
            // until the next pass draws over it.
            screen::clear();
            command::run("DIR *.QVL  /W |MORE");
            screen::print("Press any key...");
            keyboard::get_key();
        }
        line_editor::erase_cursor(name_field, edited);
        screen::set_colour(15);
        // Done on every pass, before the return, because the caller goes on to print on the text
        // screen.
        screen::select_text_mode();
        // After the listing the prompt is drawn anew: what was typed is lost.
        if (!listing) return {edited.key == "\r", edited.text};
    }
}

// Takes the same task numbers as help_lines, 1 to 7. It waits for a key and leaves its text
// standing, so the caller has to see to the redraw.
void show_help(int task) {
    screen::clear();
    print_at(1, 1, "          [SLIDEINS.EXE]- Slide Management for Quillovant - HELP");
    print_at(2, 1, std::string(77, '='));
    // Lines run down from row 3. The longest help, for task 1, has 18 lines and ends on row 20;
    // more than 20 lines would run into the key message on row 23.
    int row = 3;
    for (std::string_view line : help_lines(task)) print_at(row++, 1, line);
    screen::set_colour(14);
    print_at(23, 1, "Press any key for menu...");
    screen::set_colour(15);
    keyboard::get_key();
}

}  // namespace installer
