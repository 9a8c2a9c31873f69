// The program itself: start and end, its command line, starting another
// program in its place and memory bookkeeping.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/program_end.h"

namespace programs {

// Every program's main() calls this first: it reads the settings, chooses
// the back end, opens the trace and notes the program's name (its file
// name, as the trace and messages give it) and its title (what the user
// knows it by: a window's title).
void start(int argc, char** argv, std::string_view program_name, std::string_view title = {});

std::string command_tail();  // the arguments joined with blanks

// Starts the named program (found in the current directory as a file name
// is) in place of this one, with no arguments; the settings and what is
// left of the key script carry over. A failure shows the cause ("file not
// found", "not enough memory", "bad format", "bad environment") and ends
// with exit code 255.
[[noreturn]] void start_in_place(std::string_view name);

// The same, for a program that holds over that report (the installer going
// back to the menu): a start that fails returns false, having said nothing
// on the screen, and the caller goes on.
bool try_start_in_place(std::string_view name);

// The page: one module holds every program, each with its file name, the
// reset of its own state and its main. A start in place switches to the
// program of the file it finds (its state reset, open files closed); the
// setup file and what is left of the key script carry over as between
// processes. Only the page's build has these.
struct Resident {
    const char* file;  // "QVLMENU.EXE"
    void (*reset)();
    int (*entry)(int argc, char** argv);  // its main
};
void set_residents(std::span<const Resident> list);
// The program the page enters next, with its command line.
void enter(std::string_view file, std::string_view tail);

// Memory handed back to the system and taken back: traced, nothing more.
void release_memory(long bytes);
void take_back_memory(long bytes);

}  // namespace programs
