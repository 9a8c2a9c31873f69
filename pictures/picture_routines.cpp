/*
 * Opens a program's picture library, with at most one retry under a fallback name, shows pictures
 * from it and loads 16-step colour ramps. The functions share one pointer, `program`, which starts
 * at the menu's data and which use_program redirects, so a program with other data must call that
 * first. open_picture_library comes before show_picture, which does not check for an open library
 * but reports the failed show on the screen. ramp_colours works from its arguments alone, and
 * ramp_palette feeds it the current program and loads the result.
 */
#include "pictures/picture_routines.h"

#include <algorithm>
#include <string>

#include "pictures/qpl.h"
#include "platform/dos_text.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/screen.h"
#include "platform/trace.h"

namespace pictures {
namespace {

using namespace std::string_view_literals;

// Where every file name is looked for: the current directory.
constexpr std::string_view path_prefix = "";

// What the library gives back to the system so that the parcel buffer fits.
constexpr long released_bytes = 33000;

// The order counts: all three lines appear after a failed retry, but only the first when no retry
// was made.
constexpr std::array catalogue_notice{
    "The Korvan pictures file : KORVAN.QPL is missing from directory!"sv,
    "                       or "sv,
    "An error has prevented the picture library from opening!"sv,
};

const ProgramPictures* program = &menu_pictures;

// The qpl functions return -1 for success. Memory is released only then, so a failed first try
// followed by a good fallback releases it once.
bool open_and_release(std::string_view name) {
    if (qpl_open(name) != -1) return false;
    programs::release_memory(released_bytes);
    return true;
}

// An empty list leaves the screen untouched, with no beep or wait, so the menu and the viewer fail
// silently here.
void notice(std::span<const std::string_view> lines) {
    if (lines.empty()) return;
    screen::clear();
    for (std::string_view line : lines) screen::print(line);
    screen::beep();
    keyboard::pause(2);
}

}  // namespace

const ProgramPictures menu_pictures{
    "QVLMENU", false, "QVLMENU.QPL\0"sv, {}, {}, true, "PROBLEM FINDING OPENING SCREEN...", {12, 4, 2}, true,
};

const ProgramPictures catalogue_pictures{
    "KORVAN",
    true,
    "KORVAN.QPL\0"sv,
    catalogue_notice,
    std::span(catalogue_notice).first(1),
    false,
    "PROBLEM  OPENING page...",
    {9, 3, 16},
    false,
};

// The slide viewer that stands in for the simulator has no library of its
// own to fall back on, and says itself why a library cannot be used.
const ProgramPictures viewer_pictures{
    "QVLVIEW", false, ""sv, {}, {}, false, "This slide cannot be shown: ", {0, 0, 0}, false,
};

// Only the address is kept, so `chosen` must outlive its use, as the constants above do.
void use_program(const ProgramPictures& chosen) { program = &chosen; }

const ProgramPictures& current_program() { return *program; }

void open_picture_library(std::string_view name) {
    std::string full(path_prefix);
    full += name;
    if (full.empty() || full.back() != '\0') full += '\0';
    if (open_and_release(full)) return;

    bool holds_own_name = dos_text::upper(full).find(program->own_name) != std::string::npos;
    // A retry needs both flags to agree. For the menu, "qvlmenu.qpl" gives true against false, so
    // there is no retry; for the catalogue, "korvan.qpl" gives true against true and the fallback
    // is tried. The viewer's empty fallback is refused by qpl_open for want of an extension.
    if (holds_own_name != program->retry_when_own_name) {
        notice(program->notice_without_retry);
        return;
    }
    if (open_and_release(program->fallback_library)) return;
    notice(program->notice_after_retry);
}

// The buffer allocated here stays in place after the call; the next call frees it before
// allocating anew.
void show_picture(std::string_view name, int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag) {
    qpl_free_buffer();
    std::string local(name);
    if (qpl_alloc_buffer(0) != -1) {
        screen::print("Unable to allocate .QPX parcel buffer");
        programs::end_program();
    }
    int16_t shown = qpl_show(x, y, palette_flag, blanking_flag, local);
    trace::event("picture " + local.substr(0, local.find('\0')) + " " + std::to_string(x) + " " + std::to_string(y) +
                 (shown == 0 ? " failed" : " shown"));
    if (shown == 0 && program->numbers_on_failure) {
        screen::print_integer(x, false);
        screen::print_integer(y, false);
        screen::print_integer(palette_flag, false);
        screen::print_integer(blanking_flag, true);
    }
    screen::set_cursor(1, 6);
    if (shown == 0) screen::print(std::string(program->show_failure_text) + local);
}

Ramp ramp_colours(const ProgramPictures& chosen, int16_t ramp_selector) {
    Ramp ramp{};
    std::array<int, 3> colour = ramp_selector == 1 ? std::array<int, 3>{0, 0, 0} : chosen.ramp_start;
    for (int i = 0; i < 16; ++i) {
        // Skipping the step leaves the running colour at zero, so entry 1 is (4, 4, 4) and entry
        // 15 is (60, 60, 60).
        if (i == 0 && ramp_selector == 1 && chosen.dark_blue_first_entry) {
            ramp[0] = {0, 0, 24};
            continue;
        }
        // The step comes before the store: a start of (9, 3, 16) makes entry 0 (13, 7, 20). Blue
        // would reach 64 at entry 11 and is held at 63, the top of the VGA's six-bit range.
        for (int& c : colour) c = std::min(c + 4, 63);
        ramp[size_t(i)] = colour;
    }
    return ramp;
}

void ramp_palette(int16_t ramp_selector) {
    Ramp ramp = ramp_colours(*program, ramp_selector);
    for (int i = 0; i < 16; ++i) screen::set_palette(i, ramp[size_t(i)][0], ramp[size_t(i)][1], ramp[size_t(i)][2]);
}

}  // namespace pictures
