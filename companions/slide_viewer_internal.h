// QVLVIEW.EXE, the slide viewer that stands in for the simulator: shows the
// pictures of the slideset installed in QVL_CTRL.DTA one at a time, with
// the slideset and the tutorial mode on a status row. It writes nothing.
// Inside the program: its state and its steps, for its own sources and tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "companions/slide_viewer.h"
#include "shared/setup_file.h"
#include "shared/slideset.h"

namespace slide_viewer {

inline constexpr int caption_row = 29;
inline constexpr int status_row = 30;

struct Slide {
    std::string name;     // in the picture library
    std::string caption;  // from the settings file, may be empty
};

struct State {
    setup::Records setup_records = setup::default_records();
    slideset::Record record{};
    std::string settings_name;  // the slideset's name, as the menu lists it
    std::string library_name;   // derived from it as the installer does
    std::vector<Slide> slides;
    int current = 0;
    bool library_opened = false;  // and the memory handed back for its buffer
};
extern State state;
void reset();

// Record 1 of the control database, when there is a sound one.
std::optional<slideset::Record> installed_slideset();

// CAPTIONn= lines of the settings file (49-byte records); n from 1.
std::vector<std::string> captions(const std::string& settings_bytes);

void show_slide();
}  // namespace slide_viewer
