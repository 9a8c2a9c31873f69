// The pieces of the SDL2 window back end that can be exercised without a
// window: the presentation path (emulated screen to a streaming texture),
// where the screen sits in the window, and the key mapping. Only the back
// end itself, its tests and its benchmark include this; program code never
// sees SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace backend::window_parts {

// The texture the emulated screen is converted into, once per presented
// frame, and the scratch buffer of colour numbers it is made from.
struct Frame {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // of the texture: the screen's own size
    std::vector<uint8_t> indices;
};

// Converts the screen as shown now (vga::indices through the colour lookup
// of vga::rgb_of) into frame.texture, making the texture anew when the
// screen's size changed. False when SDL refuses the texture.
bool upload_frame(SDL_Renderer* renderer, Frame& frame);
void release_frame(Frame& frame);

// How many times the open window converted the emulated screen into its
// texture: once for every change it showed (redrawing an exposed window
// reuses the texture).
uint64_t frames_converted();

// How the screen is enlarged (QVL_SCALE): `sharp` fills the window at 4:3
// (the height of a projector's 4:3 or 16:10 picture, all of it); `integer`
// keeps whole multiples of the screen, with bars around them.
enum class Scale { sharp, integer };

// Where a screen of screen_w x screen_h pixels goes in an output area of
// out_w x out_h: always at 4:3, as a VGA monitor showed every mode, centred.
// Sharp: as large as fits. Integer: the largest whole multiple of the
// screen that fits, and when not even one fits, as large as fits.
SDL_Rect screen_rect(int out_w, int out_h, int screen_w, int screen_h, Scale scale = Scale::sharp);

// The two steps that take the screen to its place: first the largest whole
// multiple of it that the place holds, pixel for pixel (nearest), into an
// intermediate picture; then that picture by the remainder (less than
// twice), linearly filtered. So every source column and line comes out
// within one output pixel of the same width and text does not wobble.
struct Enlargement {
    SDL_Rect place{0, 0, 0, 0};
    int screen_w = 0, screen_h = 0;
    int multiple_x = 1, multiple_y = 1;  // of the intermediate picture
    // The intermediate picture is the place itself: the second step is a copy.
    bool whole() const;
};
Enlargement enlargement(int out_w, int out_h, int screen_w, int screen_h, Scale scale);

// How many output columns each source column of a screen screen_w wide
// takes through the two steps: the output pixels whose centre falls in it.
std::vector<int> column_widths(const Enlargement& enlargement, int screen_w);

// QVL_SCALE read: nullopt for a value that is neither (said by the caller).
std::optional<Scale> parse_scale(const char* text);

// The BIOS key a key press gives. Nothing (nullopt) when the key's
// character comes as text input instead; an empty key when the press
// gives no key at all (a modifier, an unmapped combination).
std::optional<keyboard::Key> bios_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

// Typed text (UTF-8) as code page 437 characters, one key each; characters
// the code page does not have are left out.
std::string cp437_text(const char* utf8);

// Window place and size, carried to the next program started in place:
// x,y is the outer top-left corner of the window, the window manager's
// frame included (where X places a window that asks for a position), w,h
// the size of its inside; full screen and maximised as it was, w,h then
// the size to come back to.
struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    bool fullscreen = false;
    bool maximised = false;
};
std::optional<Geometry> parse_geometry(const char* text);
std::string geometry_text(const Geometry& geometry);

}  // namespace backend::window_parts
