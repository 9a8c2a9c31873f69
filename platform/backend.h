// The narrow edge between the platform and what shows the screen and
// delivers the keys. Three back ends exist: headless (no window; tests,
// automation), the SDL2 window, a module of its own that is loaded when a
// window is opened, and, in the page's build, the canvas of a browser tab.
// Program code never sees this.
//
// A back end is a table of functions, chosen once at start by QVL_DISPLAY
// (window|headless; default window when DISPLAY or WAYLAND_DISPLAY is set).
// Back-end types never pass this edge: keys arrive as BIOS keys through
// keyboard::post_key, the screen leaves as vga::indices/vga::rgb.
#pragma once

#include <string>
#include <string_view>

namespace backend {

struct Backend {
    const char* name;
    // Has a real keyboard that takes over when the key script is used up.
    bool interactive;
    // Opens the window (or nothing). False when it cannot: the platform then
    // falls back to headless.
    bool (*open)();
    // Shows the emulated screen if it changed since the last call
    // (vga::generation()).
    void (*present)();
    // Delivers pending real keys with keyboard::post_key, waiting up to
    // `seconds` of real time for one to come (0: just look). Closing the
    // window is reported with keyboard::request_end: the program ends at
    // its next wait for a key.
    void (*pump)(double seconds);
    void (*bell)();
    // Settings to hand to the next program on a start in place, as
    // environment "NAME=VALUE" lines (the window's place and size).
    std::string (*handoff)();
    void (*close)();
    // A read of the keyboard found nothing: waits for the next real key or
    // the next frame, whichever comes first, and shows the screen at that
    // frame if it changed. Headless: returns at once.
    void (*next_frame)();
};

const Backend& headless();
// The window back end, loaded at its first use from the module beside the
// running program; nullptr when built without SDL2 or the module cannot be
// loaded (said on stderr).
const Backend* window();

// The window module: a shared object in the program's own directory, and
// the function in it that gives its back end.
inline constexpr const char* window_module_name = "qvlwindow.so";
inline constexpr const char* window_module_entry = "qvl_window_backend";

const Backend* canvas();  // the page's canvas; nullptr outside the page's build

// The waits of the back end in use (its pump and next_frame). The platform
// waits through these, not through the table: called by name, every path
// to a wait can be seen in the code itself, which the page's build needs
// (only what can reach a wait is made able to hand the tab back).
void pump(double seconds);
void next_frame();

// A snap was just written (automation): the canvas shows the screen as it
// is at that point and the page keeps that picture under the snap's name.
void snap_taken(std::string_view name);

// What the window is titled: the program's own name for itself, set by
// programs::start before the back end opens.
void set_title(std::string title);
const std::string& title();

// The one in use, chosen by programs::start; headless until then.
const Backend& current();
void use(const Backend& backend);

}  // namespace backend
