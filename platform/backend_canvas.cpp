// The canvas back end of the page: the emulated screen in a canvas of the
// browser tab, the page's keyboard events as BIOS keys through the shared
// key table, the bell as a WebAudio tone. Every wait hands the tab back to
// the browser (the program's stack is put aside until a key, the time or
// the next display frame comes), so the page never freezes and a waiting
// program costs nothing. The page's side is web/page_library.js.
#ifdef QVL_HAVE_CANVAS

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/keyboard.h"
#include "platform/vga.h"

extern "C" {
// Sleeps until a key comes, `milliseconds` pass (below 0: no limit) or,
// with `until_frame`, the next display frame has been drawn.
void qvl_page_wait(double milliseconds, int until_frame);
// Puts width x height pixels (RGBA) into the canvas at once.
void qvl_page_show(const uint8_t* rgba, int width, int height);
// The screen changed: the page asks for its next display frame.
void qvl_page_changed();
void qvl_page_bell(double hertz, double seconds);
void qvl_page_snap(const char* name);
// The tab's title: the program's name for itself.
void qvl_page_title(const char* title);
}

namespace backend {
namespace {

// The PC speaker's bell: the BIOS divisor 533h of the 1.19 MHz timer.
constexpr double bell_hertz = 1193182.0 / 0x533;
constexpr double bell_seconds = 0.2;
// A polling program whose screen stood still this many frames is looked at
// only every resting_ms (a key still wakes it at once).
constexpr int still_frames_before_resting = 30;
constexpr double resting_ms = 100;

struct CanvasState {
    bool open = false;
    bool shown_any = false;
    uint64_t shown_generation = 0;  // vga::settled_generation() of the picture shown
    uint64_t looked_at = 0;         // vga::generation() when last asked for a frame
    int still_frames = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgba;
};
CanvasState state;

// The screen as it shows now, into the canvas: the colour lookup of the
// mode (16 colours, 256 in the linear mode), all black while refresh is off.
void draw() {
    const int width = vga::width(), height = vga::height();
    if (width <= 0 || height <= 0) return;
    std::array<uint32_t, 256> lookup{};
    if (vga::refresh_on()) {
        const int colours = vga::mode().layout == vga::Layout::linear ? 256 : 16;
        for (int c = 0; c < colours; ++c) lookup[static_cast<size_t>(c)] = vga::rgb_of(static_cast<uint8_t>(c));
    }
    vga::indices(state.indices);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (state.indices.size() < pixels) return;
    state.rgba.resize(pixels * 4);
    uint8_t* out = state.rgba.data();
    for (size_t i = 0; i < pixels; ++i, out += 4) {
        const uint32_t c = lookup[state.indices[i]];
        out[0] = static_cast<uint8_t>(c >> 16);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c);
        out[3] = 255;
    }
    qvl_page_show(state.rgba.data(), width, height);
    state.shown_any = true;
    state.shown_generation = vga::settled_generation();
    state.looked_at = vga::generation();
}

bool canvas_open() {
    state = CanvasState{};
    state.open = true;
    qvl_page_title(title().c_str());
    qvl_page_changed();
    return true;
}

void canvas_present() {
    if (!state.open || (state.shown_any && vga::generation() == state.looked_at)) return;
    state.looked_at = vga::generation();
    qvl_page_changed();
}

void canvas_pump(double seconds) {
    if (!state.open) return;
    qvl_page_wait(std::isfinite(seconds) ? std::max(seconds, 0.0) * 1000.0 : -1.0, 0);
}

void canvas_next_frame() {
    if (!state.open) return;
    if (state.still_frames >= still_frames_before_resting) {
        qvl_page_wait(resting_ms, 0);
        return;
    }
    qvl_page_wait(-1.0, 1);
}

void canvas_bell() {
    if (state.open) qvl_page_bell(bell_hertz, bell_seconds);
}

std::string canvas_handoff() { return {}; }

void canvas_close() { state.open = false; }

const Backend canvas_backend{
    "canvas",    true,           canvas_open,  canvas_present,    canvas_pump,
    canvas_bell, canvas_handoff, canvas_close, canvas_next_frame,
};

// The page's names of the keys of the shared table (KeyboardEvent.code).
struct Named {
    const char* code;
    key_table::Physical key;
};
using key_table::Physical;
constexpr std::array<Named, 38> named_keys{{
    {"Home", Physical::home},
    {"ArrowUp", Physical::up},
    {"PageUp", Physical::page_up},
    {"ArrowLeft", Physical::left},
    {"ArrowRight", Physical::right},
    {"End", Physical::end},
    {"ArrowDown", Physical::down},
    {"PageDown", Physical::page_down},
    {"Insert", Physical::insert},
    {"Delete", Physical::del},
    {"Numpad7", Physical::pad_7},
    {"Numpad8", Physical::pad_8},
    {"Numpad9", Physical::pad_9},
    {"Numpad4", Physical::pad_4},
    {"Numpad5", Physical::pad_5},
    {"Numpad6", Physical::pad_6},
    {"Numpad1", Physical::pad_1},
    {"Numpad2", Physical::pad_2},
    {"Numpad3", Physical::pad_3},
    {"Numpad0", Physical::pad_0},
    {"NumpadDecimal", Physical::pad_period},
    {"F1", Physical::f1},
    {"F2", Physical::f2},
    {"F3", Physical::f3},
    {"F4", Physical::f4},
    {"F5", Physical::f5},
    {"F6", Physical::f6},
    {"F7", Physical::f7},
    {"F8", Physical::f8},
    {"F9", Physical::f9},
    {"F10", Physical::f10},
    {"F11", Physical::f11},
    {"F12", Physical::f12},
    {"Enter", Physical::enter},
    {"NumpadEnter", Physical::pad_enter},
    {"Escape", Physical::escape},
    {"Backspace", Physical::backspace},
    {"Tab", Physical::tab},
}};

Physical physical_key(std::string_view code) {
    for (const Named& named : named_keys)
        if (code == named.code) return named.key;
    return Physical::other;
}

}  // namespace

const Backend* canvas() { return &canvas_backend; }

// The canvas's waits by name; the table is for the back end in use only
// when that is headless (in the page, before the canvas opens).
void pump(double seconds) {
    if (&current() == &canvas_backend)
        canvas_pump(seconds);
    else
        current().pump(seconds);
}

void next_frame() {
    if (&current() == &canvas_backend)
        canvas_next_frame();
    else
        current().next_frame();
}

void snap_taken(std::string_view name) {
    if (!state.open || &current() != &canvas_backend) return;
    draw();
    qvl_page_snap(std::string(name).c_str());
}

}  // namespace backend

// The page's entries into the back end.
extern "C" {

// A display frame: the screen drawn when it settled on something new since
// the last one. True when the canvas changed.
EMSCRIPTEN_KEEPALIVE int qvl_canvas_frame() {
    using backend::state;
    if (!state.open) return 0;
    if (state.shown_any && vga::settled_generation() == state.shown_generation) {
        ++state.still_frames;
        state.looked_at = vga::generation();
        return 0;
    }
    state.still_frames = 0;
    backend::draw();
    return 1;
}

// A key press of the page: `code` names the key (KeyboardEvent.code),
// `text` is what it types on the layout (KeyboardEvent.key when one
// character, else empty); modifiers as bits 1 Shift, 2 Ctrl, 4 Alt,
// 8 AltGr, 16 Num Lock. True when the press gave the program a key.
EMSCRIPTEN_KEEPALIVE int qvl_canvas_key(const char* code, const char* text, int modifiers) {
    key_table::Modifiers held;
    held.shift = (modifiers & 1) != 0;
    held.ctrl = (modifiers & 2) != 0;
    held.alt = (modifiers & 4) != 0;
    held.altgr = (modifiers & 8) != 0;
    held.num_lock = (modifiers & 16) != 0;
    int character = 0;
    if (std::strlen(text) == 1 && text[0] >= 32 && text[0] < 127) {
        character = text[0];
        // The key's own character: Shift gives the capital of a letter.
        if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    }
    backend::state.still_frames = 0;
    std::optional<keyboard::Key> key = key_table::bios_key(backend::physical_key(code), character, held);
    if (key) {
        if (key->empty()) return 0;
        keyboard::post_key(*key);
        return 1;
    }
    const std::string typed = key_table::cp437_text(text);
    for (char c : typed) keyboard::post_key(keyboard::Key(1, c));
    return typed.empty() ? 0 : 1;
}
}

#endif  // QVL_HAVE_CANVAS
