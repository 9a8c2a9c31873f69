// The slide viewer's state and steps: the start-up (slideset, mode and
// texts), the screen (slide, status row, text, magnifier), the teacher's
// editor and the saving of the teacher's own text NAME.TCH.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "companions/slide_viewer.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shared/setup_file.h"
#include "shared/slideset.h"
#include "shared/tutorial.h"

namespace slide_viewer {

// The one text row below the 640 by 464 slide.
inline constexpr int status_row = 30;
inline constexpr int slide_width = 640, slide_height = 464;
// The text over the slide: its rows, and the row of its keys after a
// blank row.
inline constexpr int first_text_row = 1, last_text_row = 27, hint_row = 29;
inline constexpr int text_rows = last_text_row - first_text_row + 1;
inline constexpr int text_column = 2, text_width = 78;
// The settings file is read this far for the slides' captions.
inline constexpr int settings_records_read = 400;
// The own text of the named slideset, beside it: NAME.TCH.
inline constexpr const char* own_text_extension = ".TCH";

enum class Mode { normal, create, teach };

struct Slide {
    std::string name;     // in the picture library
    std::string caption;  // from the settings file, may be empty
};

struct State {
    setup::Records setup_records = setup::default_records();
    slideset::Record record{};
    std::string settings_name;  // as the menu lists the slideset
    std::string slideset_name;  // that without ".SET", for the status row
    std::string library_name;   // derived from it as the installer does
    std::vector<Slide> slides;
    int current = 0;
    bool library_opened = false;  // and the memory handed back for its buffer

    Mode mode = Mode::normal;
    std::string mode_note;  // why NORMAL stands in for the mode asked for
    std::string named;      // the slideset CREATE or TEACH names
    std::string own_file;   // its NAME.TCH
    tutorial::Text text;    // what the text key shows
    std::string no_text;    // said in place of a text there is none of

    // The screen: the slide as drawn, and what is over it.
    screen::Block picture;
    int darkest = 0, lightest = 15;
    int zoom = 1, centre_x = slide_width / 2, centre_y = slide_height / 2;
    bool text_shown = false;
    int text_top = 0;
    std::string number;   // digits typed for a slide to go to
    std::string message;  // said on the status row until the next key

    // CREATE: the teacher's text is in `text`; whether it is on disc.
    bool unsaved = false;
    bool own_file_unreadable = false;  // there, but not to be written over
};
extern State state;
void reset();

// Start-up.
std::optional<slideset::Record> installed_slideset();
// CAPTIONn= lines of the settings file (49-byte records); n from 1.
std::vector<std::string> captions(const std::string& settings_bytes);
// The mode of records 2 and 3: NORMAL, or CREATE or TEACH with a usable
// slideset name; anything else is NORMAL with a note saying why.
void read_mode();
// A slideset name that can be a file's name: 1 to 8 characters, no blank,
// dot, path or control character. Upper-cased; "" when it is none.
std::string usable_name(std::string_view name);

// The mode as the status row says it: NORMAL, CREATE, TEACH, or NORMAL
// and why.
std::string mode_label();

// The screen (slide_screen.cpp).
void show_slide();  // the current slide afresh: 1x, text from its top
void draw_view();   // the slide (magnified or not) or its text, and the status
void draw_status();
void draw_slide_area();  // the slide as shown at its magnification
void blank_screen();     // black until a key, which does nothing else
// The text panel over the slide: lines from `top`, and its key row.
void draw_panel(const tutorial::Lines& lines, int top, const std::string& keys);
// A notice over the slide in the text panel; waits for a key and uses it.
keyboard::Key panel_notice(const tutorial::Lines& lines);
// Lines as the screen shows them, `width` columns: a longer line is broken
// at the last blank that fits (cut when there is none), and the rest goes
// on the next row under the line's own indent.
tutorial::Lines screen_lines(const tutorial::Lines& lines, int width);
// What the text key shows with the current slide, as screen lines.
tutorial::Lines slide_text();
int last_text_top();

// CREATE (tutorial_editor.cpp).
// The text a slide's editor starts from, its SLIDE line first (slide 1:
// after the introduction), and the lines of the file outside it.
struct EditStart {
    tutorial::Lines lines;
    size_t outside = 0;
};
EditStart edit_start(int slide);
// Edits the current slide's text until Esc; F2 saves.
void edit_slide();
// Writes NAME.TCH whole; on failure says so over the slide and keeps the
// text. True when it is on disc.
bool save_own_text();

}  // namespace slide_viewer
