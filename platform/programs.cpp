#include "platform/programs.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/snap.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace programs {
namespace {

struct ProgramState {
    std::string name;
    std::string tail;
};
ProgramState state;

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

double speed_setting() {
    const char* text = setting("QVL_SPEED");
    if (*text == '\0') return 1.0;
    char* end = nullptr;
    double pace = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(pace >= 0) || !std::isfinite(pace)) {
        std::fprintf(stderr, "QVL_SPEED must be a number of 0 or more, not \"%s\"; using 1\n", text);
        return 1.0;
    }
    return pace;
}

// A snap name from a setting follows the rule of {snap NAME}: one that
// would lead out of the snap directory is said once and no snap is taken.
std::string snap_setting(const char* name, const char* without) {
    std::string value = setting(name);
    if (value.empty() || snap::plain_name(value)) return value;
    std::fprintf(stderr, "%s must be a plain file name, not \"%s\"; %s\n", name, value.c_str(), without);
    return "";
}

const backend::Backend& choose_backend() {
    // In the page there is one screen to show: its canvas.
    if (const backend::Backend* canvas = backend::canvas(); canvas != nullptr) {
        if (canvas->open()) return *canvas;
        return backend::headless();
    }
    std::string display = setting("QVL_DISPLAY");
    bool have_display = *setting("DISPLAY") != '\0' || *setting("WAYLAND_DISPLAY") != '\0';
    if (display.empty()) display = have_display ? "window" : "headless";
    if (display != "window" && display != "headless") {
        std::fprintf(stderr, "QVL_DISPLAY must be window or headless, not \"%s\"; using headless\n", display.c_str());
        display = "headless";
    }
    if (display == "window") {
        const backend::Backend* window = backend::window();
        if (window != nullptr && window->open()) return *window;
        std::fprintf(stderr, "no window could be opened; running headless\n");
    }
    return backend::headless();
}

#ifdef __EMSCRIPTEN__
extern "C" {
// The page's side (web/page_library.js): drops the stack of the program
// that runs, without coming back; the page then enters the next program
// (qvl_enter_next).
void qvl_page_switch();
}

// The programs the module holds, and the one a start in place chose.
struct ResidentState {
    std::vector<Resident> list;
    const Resident* next = nullptr;
    std::string next_tail;
};
ResidentState residents;

const Resident* resident_named(std::string_view file) {
    for (const Resident& program : residents.list)
        if (dos_text::upper(program.file) == dos_text::upper(file)) return &program;
    return nullptr;
}

#endif

[[noreturn]] void fail_start(std::string_view target, const char* cause) {
    std::fprintf(stderr, "%s: cannot start %.*s: %s\n", state.name.c_str(), static_cast<int>(target.size()),
                 target.data(), cause);
    screen::print("");
    screen::print("Cannot start " + std::string(target) + ": " + cause);
    keyboard::wait_for_key(3);
    end_program(255);
}

// Keys typed ahead were still in the BIOS buffer when the next program
// started: they go over as its buffer, not as keys of the script, so that
// a flush there discards them as it did on the PC.
constexpr const char* typed_ahead_setting = "QVL_TYPED_AHEAD";

void take_typed_ahead() {
    keyboard::load_typed_ahead(setting(typed_ahead_setting));
    unsetenv(typed_ahead_setting);
}

const char* cause_of(int error) {
    switch (error) {
        case ENOENT: return "file not found";
        case ENOMEM:
        case E2BIG: return "not enough memory";
        case ENOEXEC:
        case EACCES:
        case EISDIR:
        case ELIBBAD: return "bad format";
        default: return "bad environment";
    }
}

}  // namespace

void start(int argc, char** argv, std::string_view program_name, std::string_view title) {
    state = ProgramState{};
    state.name = std::string(program_name);
    for (int i = 1; i < argc; ++i) {
        if (i > 1) state.tail += ' ';
        state.tail += argv[i];
    }
    // Every setting is read here, once; the modules are given what they use.
    // A program started in place goes on with the clock of the one before.
    double start_clock = std::strtod(setting("QVL_CLOCK"), nullptr);
    timer::reset(start_clock > 0 && std::isfinite(start_clock) ? start_clock : 0.0, speed_setting());
    keyboard::reset();
    take_typed_ahead();  // before the trace opens: these keys were traced when typed
    trace::open(setting("QVL_TRACE"));
    files::reset();
    files::set_faults(setting("QVL_FAULTS"));
    snap::set_directory(setting("QVL_SNAP_DIR"));
    snap::snap_each_beep(snap_setting("QVL_SNAP_AT_BEEP", "no snaps at the beeps"));
    set_exit_snap(snap_setting("QVL_SNAP_AT_EXIT", "no snap at the end"));
    std::string error;
    if (!keyboard::load_script(setting("QVL_KEYS"), error)) {
        std::fprintf(stderr, "%s: QVL_KEYS: %s\n", state.name.c_str(), error.c_str());
        leave(2);
    }
    backend::set_title(std::string(title));
    backend::use(choose_backend());
    trace::event("start " + state.name);
}

std::string command_tail() { return state.tail; }

namespace {

const char* start_failed(std::string_view name, const char* cause) {
    trace::event("start-failed " + std::string(name) + ": " + cause);
    return cause;
}

// Replaces this process with the named program; returns only when that
// fails, with the cause.
const char* exec_in_place(std::string_view name) {
    // The run was ended on the way here (the window closed while the
    // program drew or wrote): nothing more is started.
    if (keyboard::end_requested()) end_run(keyboard::requested_end_code());
    trace::event("start-in-place " + std::string(name));
    std::string file = files::find(name);
    if (file.empty()) return start_failed(name, "file not found");
    files::close_all();

    // What carries over: the keys typed ahead, the rest of the key script,
    // the clock, the window.
    setenv(typed_ahead_setting, keyboard::typed_ahead().c_str(), 1);
    setenv("QVL_KEYS", keyboard::script_remainder().c_str(), 1);
    char clock[40];
    std::snprintf(clock, sizeof clock, "%.6f", timer::now());
    setenv("QVL_CLOCK", clock, 1);
    std::string handoff = backend::current().handoff();
    for (size_t at = 0; at < handoff.size();) {
        size_t end = handoff.find('\n', at);
        if (end == std::string::npos) end = handoff.size();
        std::string line = handoff.substr(at, end - at);
        size_t equals = line.find('=');
        if (equals != std::string::npos) setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
        at = end + 1;
    }

#ifdef __EMSCRIPTEN__
    // The module holds the programs: the next one is entered in this one's
    // place, its state as at a fresh start.
    const Resident* next = resident_named(file);
    if (next == nullptr) return start_failed(name, "bad format");
    residents.next = next;
    residents.next_tail.clear();
    qvl_page_switch();
    __builtin_unreachable();
#endif
    // The window stays open up to the exec, so that a failure is shown in
    // it; the next program opens its own where this one was.
    std::string path = "./" + file;
    char* argv[] = {path.data(), nullptr};
    execv(path.c_str(), argv);
    return start_failed(name, cause_of(errno));
}

}  // namespace

void start_in_place(std::string_view name) { fail_start(name, exec_in_place(name)); }

bool try_start_in_place(std::string_view name) {
    exec_in_place(name);
    return false;
}

#ifdef __EMSCRIPTEN__
void set_residents(std::span<const Resident> list) { residents.list.assign(list.begin(), list.end()); }

void enter(std::string_view file, std::string_view tail) {
    residents.next = resident_named(file);
    residents.next_tail = std::string(tail);
}
#endif

void release_memory(long bytes) { trace::event("memory-release " + std::to_string(bytes)); }
void take_back_memory(long bytes) { trace::event("memory-take-back " + std::to_string(bytes)); }

}  // namespace programs

#ifdef __EMSCRIPTEN__
// The page enters the program chosen last (programs::enter, or a start in
// place) on a fresh stack: every state as when a process starts.
extern "C" __attribute__((used, visibility("default"))) void qvl_enter_next() {
    const programs::Resident* program = programs::residents.next;
    if (program == nullptr) programs::leave(255);
    std::string path = std::string("./") + program->file;
    std::vector<std::string> words{path};
    std::string tail = programs::residents.next_tail;
    for (size_t at = 0; at < tail.size();) {
        size_t end = tail.find(' ', at);
        if (end == std::string::npos) end = tail.size();
        if (end > at) words.push_back(tail.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    vga::reset();
    screen::reset();
    programs::when_run_ends(nullptr);
    for (const programs::Resident& each : programs::residents.list) each.reset();
    programs::end_program(program->entry(static_cast<int>(words.size()), argv.data()));
}
#endif
