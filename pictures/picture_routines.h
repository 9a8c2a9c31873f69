// The routines through which the menu program and the catalogue viewer use
// the picture library: opening their library, showing a picture, loading a
// colour ramp. Both programs share them; what differs between the two
// (messages, the fallback library name, the ramps) is the data below, one
// constant per program, chosen by the program at start with use_program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pictures {

struct ProgramPictures {
    std::string_view own_name;          // in capitals, looked for in the library name
    bool retry_when_own_name;           // retry with the fallback when the name holds own_name
    std::string_view fallback_library;  // with its zero byte
    // Printed (each with a new line), then a beep and a wait of up to 2 s,
    // when the fallback failed too / when the name did not lead to a retry.
    std::span<const std::string_view> notice_after_retry;
    std::span<const std::string_view> notice_without_retry;
    bool numbers_on_failure;             // x, y and both flags before the text
    std::string_view show_failure_text;  // followed by the name as passed
    std::array<int, 3> ramp_start;       // running colour when the selector is not 1
    bool dark_blue_first_entry;          // selector 1: entry 0 is (0, 0, 24)
};

extern const ProgramPictures menu_pictures;
extern const ProgramPictures catalogue_pictures;
extern const ProgramPictures viewer_pictures;

void use_program(const ProgramPictures& program);
const ProgramPictures& current_program();

// `name` is the library file name; a zero byte is appended when missing.
void open_picture_library(std::string_view name);

// `name` is passed on as given (the programs append the zero byte).
void show_picture(std::string_view name, int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag);

// Loads palette entries 0 to 15 from the ramp that `ramp_selector` (the
// program's variable of that name) chooses.
void ramp_palette(int16_t ramp_selector);

using Ramp = std::array<std::array<int, 3>, 16>;
Ramp ramp_colours(const ProgramPictures& program, int16_t ramp_selector);

}  // namespace pictures
