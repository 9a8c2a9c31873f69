// The window back end: the emulated screen in an SDL2 window, the real
// keyboard as BIOS keys, the bell as a tone. Built as the module
// qvlwindow.so, which the platform loads when a program opens its window;
// it calls the platform in the program that loaded it.

#include "platform/backend_window.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/icon.h"
#include "platform/key_table.h"
#include "platform/snap.h"
#include "platform/trace.h"
#include "platform/vga.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace backend {

namespace window_parts {
namespace {

// The window's names for the keys of the shared table.
struct Named {
    SDL_Scancode scancode;
    key_table::Physical key;
};
using key_table::Physical;
constexpr std::array<Named, 38> named_keys{{
    {SDL_SCANCODE_HOME, Physical::home},
    {SDL_SCANCODE_UP, Physical::up},
    {SDL_SCANCODE_PAGEUP, Physical::page_up},
    {SDL_SCANCODE_LEFT, Physical::left},
    {SDL_SCANCODE_RIGHT, Physical::right},
    {SDL_SCANCODE_END, Physical::end},
    {SDL_SCANCODE_DOWN, Physical::down},
    {SDL_SCANCODE_PAGEDOWN, Physical::page_down},
    {SDL_SCANCODE_INSERT, Physical::insert},
    {SDL_SCANCODE_DELETE, Physical::del},
    {SDL_SCANCODE_KP_7, Physical::pad_7},
    {SDL_SCANCODE_KP_8, Physical::pad_8},
    {SDL_SCANCODE_KP_9, Physical::pad_9},
    {SDL_SCANCODE_KP_4, Physical::pad_4},
    {SDL_SCANCODE_KP_5, Physical::pad_5},
    {SDL_SCANCODE_KP_6, Physical::pad_6},
    {SDL_SCANCODE_KP_1, Physical::pad_1},
    {SDL_SCANCODE_KP_2, Physical::pad_2},
    {SDL_SCANCODE_KP_3, Physical::pad_3},
    {SDL_SCANCODE_KP_0, Physical::pad_0},
    {SDL_SCANCODE_KP_PERIOD, Physical::pad_period},
    {SDL_SCANCODE_F1, Physical::f1},
    {SDL_SCANCODE_F2, Physical::f2},
    {SDL_SCANCODE_F3, Physical::f3},
    {SDL_SCANCODE_F4, Physical::f4},
    {SDL_SCANCODE_F5, Physical::f5},
    {SDL_SCANCODE_F6, Physical::f6},
    {SDL_SCANCODE_F7, Physical::f7},
    {SDL_SCANCODE_F8, Physical::f8},
    {SDL_SCANCODE_F9, Physical::f9},
    {SDL_SCANCODE_F10, Physical::f10},
    {SDL_SCANCODE_F11, Physical::f11},
    {SDL_SCANCODE_F12, Physical::f12},
    {SDL_SCANCODE_RETURN, Physical::enter},
    {SDL_SCANCODE_KP_ENTER, Physical::pad_enter},
    {SDL_SCANCODE_ESCAPE, Physical::escape},
    {SDL_SCANCODE_BACKSPACE, Physical::backspace},
    {SDL_SCANCODE_TAB, Physical::tab},
}};

Physical physical_key(SDL_Scancode scancode) {
    for (const Named& named : named_keys)
        if (named.scancode == scancode) return named.key;
    return Physical::other;
}

bool parse_int(const char*& at, int& value) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(at, &end, 10);
    if (end == at || errno != 0 || v < -100000 || v > 100000) return false;
    value = static_cast<int>(v);
    at = end;
    return true;
}

}  // namespace

std::optional<keyboard::Key> bios_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
    key_table::Modifiers held;
    // AltGr: X11 reports it as Mode, Windows as left Ctrl with right Alt.
    held.altgr = (modifiers & KMOD_MODE) != 0 || ((modifiers & KMOD_RALT) && (modifiers & KMOD_LCTRL));
    held.ctrl = (modifiers & KMOD_CTRL) != 0;
    held.alt = (modifiers & KMOD_ALT) != 0;
    held.shift = (modifiers & KMOD_SHIFT) != 0;
    held.num_lock = (modifiers & KMOD_NUM) != 0;
    const int character = keycode >= 32 && keycode < 127 ? static_cast<int>(keycode) : 0;
    return key_table::bios_key(physical_key(scancode), character, held);
}

std::string cp437_text(const char* utf8) { return key_table::cp437_text(utf8); }

SDL_Rect screen_rect(int out_w, int out_h, int screen_w, int screen_h, Scale scale) {
    if (out_w <= 0 || out_h <= 0 || screen_w <= 0 || screen_h <= 0) return {0, 0, 0, 0};
    // The 4:3 picture one multiple of the screen makes; every mode is shown
    // at 4:3, whatever its number of lines.
    int box_w = screen_w, box_h = screen_w * 3 / 4;
    int multiple = std::min(out_w / box_w, out_h / box_h);
    int w, h;
    if (scale == Scale::integer && multiple >= 1) {
        w = box_w * multiple;
        h = box_h * multiple;
    } else if (static_cast<long>(out_w) * 3 <= static_cast<long>(out_h) * 4) {
        w = out_w;
        h = static_cast<int>((static_cast<long>(out_w) * 3 + 2) / 4);
    } else {
        h = out_h;
        w = static_cast<int>((static_cast<long>(out_h) * 4 + 1) / 3);
    }
    w = std::min(w, out_w);
    h = std::min(h, out_h);
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

bool Enlargement::whole() const { return place.w == multiple_x * screen_w && place.h == multiple_y * screen_h; }

Enlargement enlargement(int out_w, int out_h, int screen_w, int screen_h, Scale scale) {
    Enlargement made;
    made.place = screen_rect(out_w, out_h, screen_w, screen_h, scale);
    if (made.place.w <= 0) return made;
    made.multiple_x = std::max(1, made.place.w / screen_w);
    made.multiple_y = std::max(1, made.place.h / screen_h);
    made.screen_w = screen_w;
    made.screen_h = screen_h;
    return made;
}

std::vector<int> column_widths(const Enlargement& e, int screen_w) {
    std::vector<int> widths(static_cast<size_t>(std::max(screen_w, 0)), 0);
    if (screen_w <= 0 || e.place.w <= 0) return widths;
    // An output pixel's centre, through the linear step back into the
    // intermediate picture, and through the whole multiple to its column.
    const double intermediate_w = static_cast<double>(e.multiple_x) * screen_w;
    for (int x = 0; x < e.place.w; ++x) {
        double at = (x + 0.5) * intermediate_w / e.place.w;
        int column = std::clamp(static_cast<int>(at) / e.multiple_x, 0, screen_w - 1);
        ++widths[static_cast<size_t>(column)];
    }
    return widths;
}

std::optional<Scale> parse_scale(const char* text) {
    if (text == nullptr || *text == '\0' || std::strcmp(text, "sharp") == 0) return Scale::sharp;
    if (std::strcmp(text, "integer") == 0) return Scale::integer;
    return std::nullopt;
}

bool upload_frame(SDL_Renderer* renderer, Frame& frame) {
    int width = vga::width(), height = vga::height();
    if (width <= 0 || height <= 0) return false;
    if (frame.texture == nullptr || frame.width != width || frame.height != height) {
        release_frame(frame);
        frame.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (frame.texture == nullptr) return false;
        SDL_SetTextureBlendMode(frame.texture, SDL_BLENDMODE_NONE);
        frame.width = width;
        frame.height = height;
    }
    // The colour lookup: 16 entries, or 256 in the linear mode; colours a
    // mode cannot have stay black.
    std::array<uint32_t, 256> lookup{};
    if (vga::refresh_on()) {
        int colours = vga::mode().layout == vga::Layout::linear ? 256 : 16;
        for (int c = 0; c < colours; ++c) lookup[static_cast<size_t>(c)] = vga::rgb_of(static_cast<uint8_t>(c));
    }
    vga::indices(frame.indices);
    if (frame.indices.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return false;

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame.texture, nullptr, &pixels, &pitch) != 0) return false;
    const uint8_t* from = frame.indices.data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) row[x] = lookup[from[x]];
        from += width;
    }
    SDL_UnlockTexture(frame.texture);
    return true;
}

void release_frame(Frame& frame) {
    if (frame.texture != nullptr) SDL_DestroyTexture(frame.texture);
    frame.texture = nullptr;
    frame.width = frame.height = 0;
}

std::optional<Geometry> parse_geometry(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    Geometry g;
    const char* at = text;
    int* fields[] = {&g.x, &g.y, &g.w, &g.h};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *at++ != ',') return std::nullopt;
        if (!parse_int(at, *fields[i])) return std::nullopt;
    }
    // Then the flags: full screen, maximised.
    bool* flags[] = {&g.fullscreen, &g.maximised};
    for (bool* flag : flags) {
        if (*at != ',') break;
        ++at;
        int value = 0;
        if (!parse_int(at, value) || (value != 0 && value != 1)) return std::nullopt;
        *flag = value == 1;
    }
    if (*at != '\0') return std::nullopt;
    if (g.w < 32 || g.h < 32 || g.w > 16384 || g.h > 16384) return std::nullopt;
    return g;
}

std::string geometry_text(const Geometry& g) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", g.x, g.y, g.w, g.h, g.fullscreen ? 1 : 0,
                  g.maximised ? 1 : 0);
    return text;
}

}  // namespace window_parts

namespace {

using namespace window_parts;
using Clock = std::chrono::steady_clock;

constexpr const char* geometry_setting = "QVL_WINDOW_GEOMETRY";
// The PC speaker's bell: the BIOS divisor 533h of the 1.19 MHz timer.
constexpr double bell_hertz = 1193182.0 / 0x533;
constexpr double bell_seconds = 0.2;
// A program busy drawing still has its window answered this often, and
// a change it keeps drawing on without waiting is shown after this long.
constexpr double event_look_seconds = 0.05;
// Once the screen has stood still this long, a program polling the
// keyboard is woken only every resting_seconds (a key still wakes it at
// once): about three times a second.
constexpr double still_seconds_before_resting = 0.5;
constexpr double resting_seconds = 0.3;
// The bell's device stays open this long after a beep, for the next.
constexpr double bell_device_kept_seconds = 2.0;

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Frame frame;
    uint64_t shown_generation = 0;   // vga::settled_generation() of the frame shown
    uint64_t looked_at = 0;          // vga::generation() when the screen was last looked at
    bool shown_any = false;          // a frame of the emulated screen was converted
    bool redraw = false;             // the window needs the frame again (exposed, resized)
    bool pending = false;            // a change waits for the next frame slot
    uint64_t opened_generation = 0;  // vga::generation() when the window opened
    uint64_t frames_converted = 0;
    double frame_seconds = 1.0 / 60;
    Clock::time_point last_frame{};
    Clock::time_point last_look{};
    Clock::time_point pending_since{};  // when the change now waiting was first seen
    Clock::time_point last_change{};    // a change was last shown, or a key came
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* x_display = nullptr;  // SDL's X connection, when on X
    ::Window x_window = 0;         // and the window there
#endif
    Geometry windowed;  // place and size when neither full screen nor maximised
    Scale scale = Scale::sharp;
    // The intermediate picture of the enlargement (see draw_enlarged).
    SDL_Texture* intermediate = nullptr;
    int intermediate_w = 0, intermediate_h = 0;
    bool fullscreen = false;
    bool swallow_text = false;  // the key press just handled also sends its text
    // A right-Alt press held back until its text shows whether it was Alt
    // or AltGr (see key_down), with the character of the key itself.
    std::optional<keyboard::Key> alt_or_altgr;
    char key_character = 0;
    bool keys_came = false;
    bool end_came = false;  // the window was closed during this pump
    // The bell's device: opened at a beep, closed again once the bell has
    // been still a while (an open device's thread wakes many times a
    // second); 0 when closed or there is none.
    SDL_AudioDeviceID audio = 0;
    bool audio_tried = false;        // the sound system was started
    bool audio_unavailable = false;  // no device opened, or it went away
    Clock::time_point bell_rung{};
    std::vector<int16_t> tone;
};
WindowState state;

double seconds_since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// The widths of the window manager's frame on the left and at the top (its
// title bar): nothing without a window manager. On X the manager's own
// answer is read at once, so that a window just moved is measured right.
void frame_extents(int& left, int& top) {
    left = top = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (state.x_display != nullptr && state.x_window != 0) {
        Atom extents = XInternAtom(state.x_display, "_NET_FRAME_EXTENTS", True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (extents != 0 && XGetWindowProperty(state.x_display, state.x_window, extents, 0, 4, False, XA_CARDINAL,
                                               &type, &format, &count, &after, &data) == Success) {
            if (data != nullptr && format == 32 && count == 4) {
                const auto* sides = reinterpret_cast<const long*>(data);  // left, right, top, bottom
                left = static_cast<int>(sides[0]);
                top = static_cast<int>(sides[2]);
            }
            if (data != nullptr) XFree(data);
            return;
        }
    }
#endif
    int bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(state.window, &top, &left, &bottom, &right) != 0) left = top = 0;
}

bool maximised() { return (SDL_GetWindowFlags(state.window) & SDL_WINDOW_MAXIMIZED) != 0; }

// The place of the window's frame and the size of its inside, while it is
// neither full screen nor maximised: what a hand-off carries, so that the
// next window opens exactly there.
void note_windowed_geometry() {
    if (state.window == nullptr || state.fullscreen || maximised()) return;
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetWindowPosition(state.window, &x, &y);
    frame_extents(left, top);
    state.windowed.x = x - left;
    state.windowed.y = y - top;
    SDL_GetWindowSize(state.window, &state.windowed.w, &state.windowed.h);
}

// The intermediate picture at the size asked for, made anew when that
// changes; nullptr when the renderer cannot draw into a texture.
SDL_Texture* intermediate_picture(int w, int h) {
    if (state.intermediate != nullptr && state.intermediate_w == w && state.intermediate_h == h)
        return state.intermediate;
    if (state.intermediate != nullptr) SDL_DestroyTexture(state.intermediate);
    state.intermediate = nullptr;
    if (!SDL_RenderTargetSupported(state.renderer)) return nullptr;
    state.intermediate = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (state.intermediate == nullptr) return nullptr;
    SDL_SetTextureBlendMode(state.intermediate, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(state.intermediate, SDL_ScaleModeLinear);
    state.intermediate_w = w;
    state.intermediate_h = h;
    return state.intermediate;
}

// The screen at its place in the window, in the two steps of enlargement:
// the whole multiple with nearest pixels into the intermediate picture,
// then the rest linearly. Without render targets the screen is filtered
// straight to its place.
void draw_enlarged() {
    SDL_Texture* screen = state.frame.texture;
    SDL_Texture* shown = screen;
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(state.renderer, &out_w, &out_h);
    Enlargement e = enlargement(out_w, out_h, state.frame.width, state.frame.height, state.scale);
    if (screen != nullptr && !e.whole() && (e.multiple_x > 1 || e.multiple_y > 1)) {
        SDL_Texture* middle = intermediate_picture(e.multiple_x * e.screen_w, e.multiple_y * e.screen_h);
        if (middle != nullptr && SDL_SetRenderTarget(state.renderer, middle) == 0) {
            SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
            SDL_RenderCopy(state.renderer, screen, nullptr, nullptr);
            SDL_SetRenderTarget(state.renderer, nullptr);
            shown = middle;
        }
    }
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    if (shown == nullptr) return;
    if (shown == screen) SDL_SetTextureScaleMode(screen, e.whole() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(state.renderer, shown, nullptr, &e.place);
}

void draw_frame() {
    if (state.window == nullptr) return;
    state.looked_at = vga::generation();
    uint64_t generation = vga::settled_generation();
    if (!state.shown_any || generation != state.shown_generation) {
        if (upload_frame(state.renderer, state.frame)) {
            state.shown_generation = generation;
            state.shown_any = true;
            ++state.frames_converted;
        }
    }
    draw_enlarged();
    SDL_RenderPresent(state.renderer);
    state.last_frame = Clock::now();
    state.pending = false;
    state.redraw = false;
}

// Whether a window manager looks after the windows (on X: one announces
// itself on the root window). Elsewhere the compositor always does.
bool window_manager_present() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (state.x_display != nullptr) {
        Atom check = XInternAtom(state.x_display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == 0) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(state.x_display, DefaultRootWindow(state.x_display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     data != nullptr && count == 1;
        if (data != nullptr) XFree(data);
        return found;
    }
#endif
    return true;
}

// Without a window manager nobody answers a request for full screen: the
// window itself is laid over the display it is on, and put back.
bool cover_display(bool on) {
    if (on) {
        SDL_Rect bounds{};
        int display = SDL_GetWindowDisplayIndex(state.window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
        SDL_SetWindowPosition(state.window, bounds.x, bounds.y);
        SDL_SetWindowSize(state.window, bounds.w, bounds.h);
        SDL_RaiseWindow(state.window);
    } else {
        SDL_SetWindowSize(state.window, state.windowed.w, state.windowed.h);
        SDL_SetWindowPosition(state.window, state.windowed.x, state.windowed.y);
    }
    return true;
}

void toggle_fullscreen() {
    bool on = !state.fullscreen;
    if (on) {
        note_windowed_geometry();
        state.windowed.maximised = maximised();
    }
    bool done = window_manager_present()
                    ? SDL_SetWindowFullscreen(state.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0
                    : cover_display(on);
    if (done) {
        state.fullscreen = on;
        trace::event(on ? "fullscreen on" : "fullscreen off");
    }
    state.redraw = true;
}

void deliver(const keyboard::Key& key) {
    if (key.empty()) return;
    keyboard::post_key(key);
    state.keys_came = true;
    state.last_change = Clock::now();
}

// Right Alt is AltGr on many layouts, and SDL on X reports AltGr as right
// Alt. So a right-Alt press of a character key waits for the text SDL sends
// with it: a character other than the key's own (AltGr+Q typing @ on a
// German layout) is what was typed; none, or the key's own, means Alt.
bool hold_back_for_text(const SDL_Keysym& sym, const keyboard::Key& key) {
    bool right_alt_alone = (sym.mod & KMOD_RALT) != 0 && (sym.mod & (KMOD_LALT | KMOD_CTRL | KMOD_MODE)) == 0;
    if (!right_alt_alone || sym.sym <= ' ' || sym.sym >= 127 || key.size() != 2) return false;
    state.alt_or_altgr = key;
    state.key_character = static_cast<char>(sym.sym);
    return true;
}

// The held-back press was Alt after all.
void deliver_held_back_alt() {
    if (!state.alt_or_altgr) return;
    keyboard::Key key = *state.alt_or_altgr;
    state.alt_or_altgr.reset();
    deliver(key);
}

void key_down(const SDL_KeyboardEvent& event) {
    deliver_held_back_alt();
    const SDL_Keysym& sym = event.keysym;
    bool alt = (sym.mod & KMOD_ALT) != 0 && (sym.mod & KMOD_MODE) == 0;
    // Keys of the window itself: they give the program nothing.
    if (sym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        state.swallow_text = true;
        if (event.repeat == 0) snap::screenshot();
        return;
    }
    if (alt && (sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER)) {
        state.swallow_text = true;
        if (event.repeat == 0) toggle_fullscreen();
        return;
    }
    std::optional<keyboard::Key> key = bios_key(sym.scancode, sym.sym, sym.mod);
    if (key && hold_back_for_text(sym, *key)) {
        state.swallow_text = false;
        return;
    }
    // A press handled here must not also count by the text it sends.
    state.swallow_text = key.has_value();
    if (key) deliver(*key);
}

void text_input(const char* text) {
    if (state.alt_or_altgr) {
        std::string typed = cp437_text(text);
        bool own = typed.size() == 1 && dos_text::upper(typed) == dos_text::upper(std::string(1, state.key_character));
        if (typed.empty() || own) {
            deliver_held_back_alt();
            return;
        }
        state.alt_or_altgr.reset();
        for (char c : typed) deliver(keyboard::Key(1, c));
        return;
    }
    if (state.swallow_text) {
        state.swallow_text = false;
        return;
    }
    for (char c : cp437_text(text)) deliver(keyboard::Key(1, c));
}

void close_requested() {
    keyboard::request_end(0);
    state.end_came = true;
}

void audio_device_removed(const SDL_AudioDeviceEvent& event);
void close_still_bell();

void handle(const SDL_Event& event) {
    switch (event.type) {
        // Closing the window ends the program at its next wait for a key,
        // not in the middle of whatever it is drawing or writing now.
        case SDL_QUIT: close_requested(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: close_requested(); break;
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // Traced when the place a hand-off carries has changed.
                    const Geometry before = state.windowed;
                    note_windowed_geometry();
                    const Geometry& now = state.windowed;
                    if (now.x != before.x || now.y != before.y || now.w != before.w || now.h != before.h)
                        trace::event("window-placed " + std::to_string(now.x) + "," + std::to_string(now.y) + "," +
                                     std::to_string(now.w) + "," + std::to_string(now.h));
                    state.redraw = true;
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: state.redraw = true; break;
                default: break;
            }
            break;
        case SDL_AUDIODEVICEREMOVED: audio_device_removed(event.adevice); break;
        case SDL_KEYDOWN: key_down(event.key); break;
        case SDL_TEXTINPUT: text_input(event.text.text); break;
        case SDL_RENDER_DEVICE_RESET:
            // The textures went with the device.
            state.frame.texture = nullptr;
            state.intermediate = nullptr;
            state.shown_any = false;
            state.redraw = true;
            break;
        case SDL_RENDER_TARGETS_RESET: state.redraw = true; break;
        default: break;
    }
}

void handle_waiting_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handle(event);
    // The text of a held-back press comes with it or not at all.
    deliver_held_back_alt();
    state.last_look = Clock::now();
}

// A round of SDL's event pump costs a dozen calls into Xlib and the kernel.
// On X the connection itself tells whether anything came, so a waiting
// program sleeps in poll() on it, up to `ms`: a key wakes it at once, the
// program clock (the timeout) otherwise. Elsewhere SDL waits the same way.
bool events_may_have_come(int ms) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (state.x_display != nullptr) {
        if (XEventsQueued(state.x_display, QueuedAlready) > 0) return true;
        pollfd connection{ConnectionNumber(state.x_display), POLLIN, 0};
        // A wait that ran its time pumps SDL too, for what it keeps on
        // other connections (an input method's text).
        return poll(&connection, 1, ms) != 0 || ms > 0;
    }
#endif
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) == 1) handle(event);
    return true;
}

void look_for_events() {
    if (events_may_have_come(0)) handle_waiting_events();
}

// The event wait is where a waiting program sleeps.
void wait_for_events(double seconds) {
    close_still_bell();
    int ms = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000.0));
    if (events_may_have_come(ms)) handle_waiting_events();
}

double until_next_frame() { return state.frame_seconds - seconds_since(state.last_frame); }

// Something was written since the screen was last looked at.
bool written() { return !state.shown_any || vga::generation() != state.looked_at; }

// Whether a frame has anything to show: the window shows nothing until
// the program has drawn something (no blank frame before its first screen).
bool something_to_show() {
    if (!state.shown_any && vga::generation() == state.opened_generation) return false;
    return state.redraw || state.pending || written();
}

// Whether all that was written since the last look was undone again, as
// a cursor drawn anew on every poll is: the screen is then looked at now,
// and there is nothing to show.
bool only_undone_changes() {
    if (state.redraw || !state.shown_any || !written()) return false;
    if (vga::settled_generation() != state.shown_generation) return false;
    state.looked_at = vga::generation();
    state.pending = false;
    return true;
}

// A frame slot has come with something to show, perhaps: the screen is
// looked at, and drawn only when it settled on something new (a change
// undone before the slot, like a cursor drawn anew, is nothing to show).
// The slot is used either way, so that the next look is a frame later.
void frame_slot() {
    state.pending = false;
    if (state.redraw || !state.shown_any || vga::settled_generation() != state.shown_generation) {
        state.last_change = Clock::now();
        draw_frame();
        return;
    }
    state.looked_at = vga::generation();
    state.last_frame = Clock::now();
}

// While the program works without waiting, what it draws is held back
// until it waits (for a key or for the clock), so that a key's whole
// change comes in one frame; only a program drawing on for longer than
// event_look_seconds has its screen shown meanwhile.
void window_present() {
    if (state.window == nullptr) return;
    if (seconds_since(state.last_look) >= event_look_seconds) look_for_events();
    if (!something_to_show()) return;
    if (!state.pending) {
        state.pending = true;
        state.pending_since = Clock::now();
    }
    if (seconds_since(state.pending_since) >= event_look_seconds && until_next_frame() <= 0) frame_slot();
}

void window_pump(double seconds) {
    if (state.window == nullptr) return;
    state.keys_came = false;
    state.end_came = false;
    auto deadline = Clock::now() +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
    look_for_events();
    for (;;) {
        // A key or a close ends the wait at once, before any frame: the
        // program's answer to the key comes with what waits to be shown.
        if (state.keys_came || state.end_came) return;
        if (something_to_show() && until_next_frame() <= 0) frame_slot();
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return;
        if (something_to_show()) left = std::min(left, std::max(until_next_frame(), 0.0));
        wait_for_events(left);
    }
}

// A read of the keyboard found nothing. What the program drew since the
// last poll is shown at the next frame slot; with nothing to show the
// next look is a frame away, and once the screen has stood still a while,
// resting_seconds away, so that a program polling the keyboard in a loop
// costs next to nothing. A key ends the wait at once either way.
void window_next_frame() {
    if (state.window == nullptr) return;
    state.keys_came = false;
    double wait = state.frame_seconds;
    if (!only_undone_changes() && something_to_show())
        wait = std::max(until_next_frame(), 0.0);
    else if (seconds_since(state.last_change) >= still_seconds_before_resting)
        wait = resting_seconds;
    wait_for_events(wait);
    if (!state.keys_came && something_to_show() && until_next_frame() <= 0) frame_slot();
}

// ALSA tells of a missing or failing sound card on stderr, from its own
// error handler, in SDL's search for a device and whenever a device fails.
// The bell is a nicety: without a sound card it is silent, and says so to
// nobody. The library is taken as SDL takes it, when it is there at all.
void no_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(no_alsa_message);
    // Kept loaded: SDL's own use of the library keeps the handler.
}

// A sound device that went away (unplugged, its server ended) leaves the
// bell silent for the rest of the program, without a word.
void audio_device_removed(const SDL_AudioDeviceEvent& event) {
    if (event.iscapture != 0 || state.audio == 0 || event.which != state.audio) return;
    SDL_CloseAudioDevice(state.audio);
    state.audio = 0;
    state.audio_unavailable = true;
}

bool open_audio() {
    if (!state.audio_tried) {
        state.audio_tried = true;
        silence_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            state.audio_unavailable = true;
            return false;
        }
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    state.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (state.audio == 0) {
        state.audio_unavailable = true;
        return false;
    }
    // A square wave at the speaker's pitch, a little softer than full scale.
    int samples = static_cast<int>(have.freq * bell_seconds);
    double period = have.freq / bell_hertz;
    state.tone.resize(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        state.tone[static_cast<size_t>(i)] = std::fmod(i, period) < period / 2 ? 6000 : -6000;
    SDL_PauseAudioDevice(state.audio, 0);
    return true;
}

void window_bell() {
    if (state.window == nullptr) return;
    if (state.audio == 0 && !state.audio_unavailable) open_audio();
    if (state.audio == 0) return;
    state.bell_rung = Clock::now();
    // Beeps in a burst do not pile up into a long queue: one waiting is enough.
    auto bytes = static_cast<Uint32>(state.tone.size() * sizeof(int16_t));
    if (SDL_GetQueuedAudioSize(state.audio) > bytes) return;
    SDL_QueueAudio(state.audio, state.tone.data(), bytes);
}

// A bell long still closes its device, so that a waiting program sleeps.
void close_still_bell() {
    if (state.audio == 0 || seconds_since(state.bell_rung) < bell_device_kept_seconds) return;
    if (SDL_GetQueuedAudioSize(state.audio) > 0) return;
    SDL_CloseAudioDevice(state.audio);
    state.audio = 0;
}

std::string window_handoff() {
    if (state.window == nullptr) return {};
    note_windowed_geometry();
    Geometry carried = state.windowed;
    carried.fullscreen = state.fullscreen;
    // Full screen hides whether it was maximised: it was, as it went.
    carried.maximised = state.fullscreen ? state.windowed.maximised : maximised();
    return std::string(geometry_setting) + "=" + geometry_text(carried);
}

// A carried-over place that lies on no display (a monitor went away) is
// not used: the window then opens centred.
bool on_some_display(const Geometry& g) {
    SDL_Rect wanted{g.x, g.y, g.w, g.h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{}, common{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&wanted, &bounds, &common) && common.w >= 32 &&
            common.h >= 32)
            return true;
    }
    return false;
}

Geometry first_geometry() {
    // The largest whole multiple of 640x480 that leaves some of the desktop.
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int scale = std::max(1, std::min(usable.w * 9 / 10 / 640, usable.h * 9 / 10 / 480));
    Geometry g;
    g.w = 640 * scale;
    g.h = 480 * scale;
    g.x = g.y = SDL_WINDOWPOS_CENTERED;
    return g;
}

// Where the window opens: where the last program's was, as it was (on a
// display that is still there), or centred at a size that suits the desktop.
Geometry opening_geometry() {
    Geometry g = first_geometry();
    std::optional<Geometry> carried = parse_geometry(std::getenv(geometry_setting));
    if (!carried) return g;
    g.w = carried->w;
    g.h = carried->h;
    g.fullscreen = carried->fullscreen;
    g.maximised = carried->maximised;
    if (on_some_display(*carried)) {
        g.x = carried->x;
        g.y = carried->y;
    }
    return g;
}

Scale scale_setting() {
    const char* text = std::getenv("QVL_SCALE");
    std::optional<Scale> scale = parse_scale(text);
    if (scale) return *scale;
    std::fprintf(stderr, "QVL_SCALE must be sharp or integer, not \"%s\"; using sharp\n", text);
    return Scale::sharp;
}

// The window's title: the program's own name for itself, given to
// programs::start; the package's name when it gave none.
std::string window_title() {
    const std::string& title = backend::title();
    return title.empty() ? "Quillovant" : title;
}

// The package's icon, rendered from its SVG at build time.
void set_icon() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!icon::rgba(pixels, w, h)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(state.window, surface);
    SDL_FreeSurface(surface);
}

// SDL's drivers that show nothing to anybody: a window there is no window.
bool shows_nothing(const char* driver) {
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Starts SDL's video on a display the user can see. A display server that
// is named but refuses the connection may just be busy (an X server resets
// for a moment when its last client leaves, and one that starts up is not
// listening yet): that is tried again for a short while before the
// program falls back to running headless.
bool start_video() {
    const char* x_display = std::getenv("DISPLAY");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const bool display_named =
        (x_display != nullptr && *x_display != '\0') || (wayland_display != nullptr && *wayland_display != '\0');
    constexpr int tries = 25;
    constexpr Uint32 between_tries_ms = 20;
    std::string failure;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        bool chosen_by_user = false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (!shows_nothing(driver)) return true;
            failure = std::string("SDL's ") + (driver != nullptr ? driver : "unknown") + " video driver shows nothing";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // A driver the user named is not going to change its mind.
            chosen_by_user = std::getenv("SDL_VIDEODRIVER") != nullptr;
        } else {
            failure = SDL_GetError();
        }
        if (!display_named || chosen_by_user) break;
        SDL_Delay(between_tries_ms);
    }
    std::fprintf(stderr, "window: %s\n", failure.c_str());
    SDL_Quit();
    return false;
}

// Settings SDL reads while it starts its video and the window's text
// input, held for that time and then put back, so that the programs
// started later decide the same for themselves:
// - Where no D-Bus session bus runs, SDL's connection (to keep the screen
//   saver off) would have D-Bus try to start one, a dbus-launch for every
//   program and hand-off: the address given is one that is not there.
// - The programs never compose text (they take keys, and names of DOS
//   files), so no input method is opened: neither X's own, which parses
//   the locale's whole Compose file at every start, nor IBus or Fcitx,
//   whose text would come on a connection of its own rather than the X
//   connection the window waits on. Keys give their characters as the
//   keyboard layout has them.
class SettingsForSdl {
  public:
    SettingsForSdl() {
        if (!session_bus_reachable()) hold("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus");
        hold("XMODIFIERS", "@im=none-for-these-programs");
        hold("IBUS_ADDRESS", "unix:path=/nonexistent/no-input-method");
        hold("SDL_IM_MODULE", "none");
    }
    ~SettingsForSdl() {
        for (const auto& [name, value] : held) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    SettingsForSdl(const SettingsForSdl&) = delete;
    SettingsForSdl& operator=(const SettingsForSdl&) = delete;

  private:
    static bool session_bus_reachable() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address != nullptr && *address != '\0') return true;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') return false;
        std::error_code ignored;
        return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
    }
    void hold(const char* name, const char* value) {
        const char* old = std::getenv(name);
        held.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value, 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> held;
};

// OpenGL on a software rasteriser (Mesa's llvmpipe or softpipe) costs a
// hundred MiB and a thread per core to put a 640x480 picture on the
// screen, where SDL's own software renderer needs a few MiB and no thread.
bool software_opengl(const char* renderer) {
    if (renderer == nullptr) return true;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(renderer, name) != nullptr) return true;
    return false;
}

bool setting_on(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// Whether OpenGL here would be a graphics card's, told without loading it:
// Mesa is told to draw in software; on X, the server offers direct
// rendering (DRI2, DRI3) or NVIDIA's own GLX, which a virtual server such
// as Xvfb does not; elsewhere a render node or NVIDIA's device is there.
bool hardware_opengl_likely() {
    if (setting_on("LIBGL_ALWAYS_SOFTWARE")) return false;
    if (const char* gallium = std::getenv("GALLIUM_DRIVER"); gallium != nullptr && software_opengl(gallium))
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (state.x_display != nullptr) {
        int opcode = 0, event = 0, error = 0;
        for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
            if (XQueryExtension(state.x_display, extension, &opcode, &event, &error)) return true;
        return false;
    }
#endif
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return std::filesystem::exists("/dev/nvidia0", ignored);
}

const char* opengl_renderer_name() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int gl_renderer = 0x1F01;
    return get_string != nullptr ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
}

// SDL's choice when the user names a driver (SDL_RENDER_DRIVER), else a
// graphics card's renderer when there is one, else SDL's software
// renderer; the scaling, bars and full screen are the same in all.
SDL_Renderer* make_renderer(SDL_Window* window) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool user_choice = asked != nullptr && *asked != '\0';
    SDL_Renderer* renderer = nullptr;
    if (user_choice || hardware_opengl_likely()) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        SDL_RendererInfo info{};
        if (renderer != nullptr && !user_choice && SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
            std::strncmp(info.name, "opengl", 6) == 0 && software_opengl(opengl_renderer_name())) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer != nullptr) return renderer;
    }
    // The window's surface straight to the display, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void window_close() {
    release_frame(state.frame);
    if (state.intermediate != nullptr) SDL_DestroyTexture(state.intermediate);
    if (state.audio != 0) SDL_CloseAudioDevice(state.audio);
    if (state.renderer != nullptr) SDL_DestroyRenderer(state.renderer);
    if (state.window != nullptr) SDL_DestroyWindow(state.window);
    bool was_open = state.window != nullptr || state.audio_tried;
    state = WindowState{};
    if (was_open) SDL_Quit();
}

bool open_window() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (!start_video()) return false;
    Geometry g = opening_geometry();
    state.windowed = g;
    state.scale = scale_setting();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (g.maximised) flags |= SDL_WINDOW_MAXIMIZED;
    state.window = SDL_CreateWindow(window_title().c_str(), g.x, g.y, g.w, g.h, flags);
    if (state.window == nullptr) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo system{};
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(state.window, &system) == SDL_TRUE && system.subsystem == SDL_SYSWM_X11) {
        state.x_display = system.info.x11.display;
        state.x_window = system.info.x11.window;
    }
#endif
    state.renderer = make_renderer(state.window);
    if (state.renderer == nullptr) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        window_close();
        return false;
    }
    SDL_SetWindowMinimumSize(state.window, 160, 120);
    set_icon();
    SDL_DisplayMode display{};
    if (SDL_GetWindowDisplayMode(state.window, &display) == 0 && display.refresh_rate > 0)
        state.frame_seconds = 1.0 / display.refresh_rate;
    SDL_ShowWindow(state.window);
    note_windowed_geometry();
    if (g.fullscreen) toggle_fullscreen();
    SDL_StartTextInput();
    // The first frame is the program's first screen, at once.
    state.last_frame = Clock::now() - std::chrono::seconds(1);
    state.last_change = Clock::now();
    state.opened_generation = vga::generation();
    state.looked_at = state.opened_generation;
    return true;
}

bool window_open() {
    window_close();
    SettingsForSdl settings;
    return open_window();
}

const Backend window_backend{
    "window",    true,           window_open,  window_present,    window_pump,
    window_bell, window_handoff, window_close, window_next_frame,
};

}  // namespace

uint64_t window_parts::frames_converted() { return state.frames_converted; }

}  // namespace backend

// What the platform looks up when it loads this module.
extern "C" __attribute__((visibility("default"))) const backend::Backend* qvl_window_backend() {
    return &backend::window_backend;
}
