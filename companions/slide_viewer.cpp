/*
 * Runs the slide viewer from start-up to hand-back. The start-up settles the mode, finds the
 * installed slideset, loads the texts and opens the picture library; its steps fill one shared
 * state that later steps read, so their order matters. After that a loop offers a key to the
 * number being typed, then to the slide keys, then to the rest, and the handlers change the state
 * and have the screen redrawn. A failed start-up goes through refuse() and Esc through
 * leave_viewer(); both end in leave(), which releases the library before the hand-back.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "companions/slide_viewer_internal.h"
#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/programs.h"
#include "platform/screen.h"
#include "shared/hand_back.h"

namespace slide_viewer {

State state;

void reset() {
    pictures::reset_library();
    state = State{};
}

namespace {

// As the other programs that use the picture library do.
constexpr long taken_back_bytes = 40000;

// The library's pictures in directory order.
std::vector<std::string> picture_names() {
    const auto& directory = pictures::library_state().directory;
    std::vector<std::string> names;
    // The directory's first element holds the count, and the cap keeps a damaged one from leading
    // past the last entry.
    int count = std::min<int>(directory[0], pictures::directory_entries);
    for (int i = 0; i < count; ++i) {
        std::string name = pictures::entry_name(directory, i);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        // Nameless entries are left out, so slide numbers count the named pictures: with the
        // second entry blank, the third one becomes slide 2.
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

[[noreturn]] void leave() {
    // Goes by the viewer's own flag and not by library_open, which can be false again after a
    // picture that could not be read.
    if (state.library_opened) {
        pictures::qpl_free_buffer();
        pictures::qpl_close();
        programs::take_back_memory(taken_back_bytes);
    }
    hand_back::leave(state.setup_records);
}

// Does not return, so the code after a call can rely on the refused condition being absent. The
// views point into the caller's strings, which live until the call's statement ends.
[[noreturn]] void refuse(std::initializer_list<std::string> lines) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    hand_back::notice(views, setup::called_by_menu(state.setup_records));
    leave();
}

bool is_name_character(char c) {
    // Made unsigned because char may be signed, and bytes from 128 up would then compare as
    // negative. The lower bound also keeps out the zero byte, which strchr would find at the end
    // of its list.
    const unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u < 127 && std::strchr("./\\:*?\"<>|+=;,[]", c) == nullptr;
}

std::string mode_word(Mode mode) {
    switch (mode) {
        case Mode::create: return "CREATE";
        case Mode::teach: return "TEACH";
        case Mode::normal: break;
    }
    return "NORMAL";
}

// The slideset's name as the menu lists it, without ".SET"; and the part
// before its dot, which is what CREATE and TEACH name.
std::string listed_name(const std::string& settings_name) {
    std::string upper = dos_text::upper(settings_name);
    // Upper case serves the comparison alone; the name keeps its own letters, so "Demo.set"
    // becomes "Demo".
    return upper.ends_with(".SET") ? settings_name.substr(0, settings_name.size() - 4) : settings_name;
}
std::string stem(const std::string& settings_name) {
    // A name without a dot is taken whole. The upper case matches that of usable_name(), so
    // check_named_slideset() can compare the two directly.
    return dos_text::upper(settings_name.substr(0, settings_name.find('.')));
}

// Reads the first records of a file that exists; false when there is none
// or it cannot be read.
bool read_records(const std::string& name, long record_length, long count, std::string& bytes) {
    // Widened before the multiplication, since a long may have just 32 bits.
    return hand_back::read_existing_start(name, int64_t(record_length) * count, bytes);
}

tutorial::Text text_from(const std::string& bytes) { return tutorial::text_of(tutorial::lines_of(bytes)); }

}  // namespace

std::optional<slideset::Record> installed_slideset() {
    std::string bytes;
    // A database too short for one whole record counts as having no slideset, like a missing one.
    if (!read_records(slideset::control_database, slideset::record_length, 1, bytes) ||
        bytes.size() < static_cast<size_t>(slideset::record_length))
        return std::nullopt;
    slideset::Record record{};
    std::memcpy(record.data(), bytes.data(), record.size());
    return record;
}

std::vector<std::string> captions(const std::string& settings) {
    std::vector<std::string> out;
    const size_t length = slideset::settings_record_length;
    // A single byte left over at the end is not taken as a record.
    for (size_t at = 0; at + 1 < settings.size(); at += length) {
        std::string line = settings.substr(at, length);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\n' || line.back() == '\0'))
            line.pop_back();
        if (!line.starts_with("CAPTION")) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // "CAPTION12=Harbour" gives 12 from the characters between the word and the equals sign.
        // Without digits there atoi gives 0, and the line is passed over.
        int n = std::atoi(line.substr(7, equals - 7).c_str());
        // The upper bound also limits how far a number in the file can make the list grow.
        if (n < 1 || n > pictures::directory_entries) continue;
        // The list reaches to the highest number seen: captions 1 and 3 alone give three entries
        // with the second empty. A later line for the same number replaces the earlier one.
        if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
        out[static_cast<size_t>(n - 1)] = line.substr(equals + 1);
    }
    return out;
}

std::string usable_name(std::string_view name) {
    if (name.empty() || name.size() > 8) return "";
    if (!std::all_of(name.begin(), name.end(), is_name_character)) return "";
    return dos_text::upper(name);
}

void read_mode() {
    // NORMAL holds until a usable name has been found, so the early returns below leave a complete
    // mode behind. The mode, the name and the own file are then set together.
    state.mode = Mode::normal;
    const std::string asked = setup::mode_of_record(state.setup_records[1]);
    if (asked == "NORMAL") return;
    const Mode mode = asked == "CREATE" ? Mode::create : asked == "TEACH" ? Mode::teach : Mode::normal;
    if (mode == Mode::normal) {
        // Cut to 12 characters because the note goes into the status row, which has little room.
        state.mode_note = asked.empty() ? "no mode set" : "no mode " + asked.substr(0, 12);
        return;
    }
    const std::string& line = state.setup_records[2];
    std::string raw = setup::names_slideset(line, asked) ? setup::slideset_name_of(line, asked) : "";
    raw = raw.substr(0, raw.find('\0'));  // eight zero bytes: no name set
    std::string usable = usable_name(raw);
    if (usable.empty()) {
        // An empty name and one that usable_name() refuses get different notes.
        state.mode_note = raw.empty() ? asked + " names no slideset" : asked + " name unusable";
        return;
    }
    state.mode = mode;
    state.named = usable;
    state.own_file = usable + own_text_extension;
}

namespace {

// Which slideset the mode allows, and the texts the text key shows.
void check_named_slideset() {
    // NORMAL accepts whichever slideset is installed. CREATE and TEACH go on when its name up to
    // the dot is the named one.
    if (state.mode == Mode::normal || stem(state.settings_name) == state.named) return;
    const std::string word = mode_word(state.mode);
    refuse({word + " mode names the slideset " + state.named + ", but " + state.slideset_name +
                " is the slideset installed.",
            "Only the named slideset can be used. Install " + state.named + " with Slide Management",
            "on the menu, or choose another mode with Tutorial Modes."});
}

void load_slideset_text() {
    const std::string name = slideset::field_name(state.record, slideset::tutorial_name_field);
    std::string bytes;
    // The flag decides first: when it is 0 the tutorial file is not looked for, whatever name the
    // record holds.
    if (slideset::tutorial_flag(state.record) == 0)
        state.no_text = "This slideset has no tutorial text.";
    else if (!read_records(name, tutorial::record_length, tutorial::records, bytes))
        state.no_text = "The tutorial file " + name + " is missing or cannot be read.";
    else
        state.text = text_from(bytes);
}

void load_own_text() {
    std::string bytes;
    if (files::find(state.own_file).empty()) {
        // A missing own text does not end the viewer: the notice waits for a key, and the slides
        // follow with this line in place of their text.
        state.no_text = "There is no " + state.own_file + " yet: write it in CREATE mode first.";
        const std::string lines[] = {
            "TEACH mode shows your own text for " + state.named + ", kept in " + state.own_file + ",",
            "but there is no " + state.own_file + " in this directory yet.",
            "Write it in CREATE mode first: choose CREATE for " + state.named + " in Tutorial Modes",
            "on the menu, then press E on each slide in the slide viewer.",
        };
        // The views point into the array above, which has to outlive the notice.
        std::vector<std::string_view> views(std::begin(lines), std::end(lines));
        hand_back::notice_then(views, "Press any key to see the slides without a text");
    } else if (!read_records(state.own_file, tutorial::record_length, tutorial::records, bytes)) {
        state.no_text = state.own_file + " cannot be read.";
    } else {
        state.text = text_from(bytes);
    }
}

// CREATE: every slide's text as the editor starts it, so that what is
// saved holds each slide under its SLIDE line.
void start_teachers_text() {
    tutorial::Text own;
    std::string bytes;
    // Being there and being readable are kept apart: a file that is found but cannot be read is
    // marked, so that it can be spared from overwriting.
    const bool found = !files::find(state.own_file).empty();
    if (found && read_records(state.own_file, tutorial::record_length, tutorial::records, bytes))
        own = text_from(bytes);
    else
        state.own_file_unreadable = found;
    const bool have_own = found && !state.own_file_unreadable;
    tutorial::Text text;
    text.by_slides = true;
    text.introduction = have_own ? own.introduction : state.text.introduction;
    // Takes the slide list as open_slides() left it, so it has to run after that. Slides above the
    // highest number a text can have get no entry.
    const int count = std::min<int>(int(state.slides.size()), tutorial::highest_slide);
    for (int n = 1; n <= count; ++n) {
        // The teacher's own text comes first, then the slideset's, then a bare heading: slide 3
        // with the caption Harbour and no text starts as "SLIDE 3  Harbour".
        if (auto it = own.slides.find(n); it != own.slides.end()) {
            text.slides[n] = it->second;
        } else if (auto its = state.text.slides.find(n); its != state.text.slides.end()) {
            text.slides[n] = its->second;
        } else {
            const std::string& caption = state.slides[size_t(n - 1)].caption;
            std::string line = "SLIDE " + std::to_string(n) + (caption.empty() ? "" : "  " + caption);
            text.slides[n] = {line.substr(0, tutorial::line_length)};
        }
    }
    state.text = text;
    // The slides counted above now have an entry to edit, so a note about a missing tutorial text
    // must not hide them.
    state.no_text.clear();
}

void open_slides() {
    // Looked for before the graphics mode is selected, so that a missing library is reported with
    // the screen still as it was.
    if (files::find(state.library_name).empty())
        refuse({"The slides of " + state.settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " is missing from this directory."});
    screen::select_graphics_mode();
    pictures::qpl_set_mode(12);
    pictures::use_program(pictures::viewer_pictures);
    pictures::open_picture_library(state.library_name);
    if (!pictures::library_state().library_open)
        refuse({"The slides of " + state.settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " cannot be read as a picture library."});
    // Set once the library is open, because leave() goes by it. The refusal above therefore
    // releases nothing, while the one for a library without pictures closes it.
    state.library_opened = true;

    std::vector<std::string> texts;
    std::string settings;
    // Captions are an extra: when the settings file cannot be read, the slides are shown without
    // them.
    if (read_records(state.settings_name, slideset::settings_record_length, settings_records_read, settings))
        texts = captions(settings);
    for (const std::string& name : picture_names()) {
        // Taken before the slide is added, so it is the new slide's index, and CAPTION1 goes to
        // the first named picture.
        size_t n = state.slides.size();
        state.slides.push_back({name, n < texts.size() ? texts[n] : ""});
    }
    // show_slide() and draw_status() index the list without a check, so the viewer must not go on
    // with an empty one.
    if (state.slides.empty())
        refuse({"The slides of " + state.settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " holds no pictures."});
}

void start_up() {
    state.setup_records = hand_back::read_setup_records();
    read_mode();
    std::optional<slideset::Record> record = installed_slideset();
    std::string settings_name;
    if (record) settings_name = slideset::field_name(*record, slideset::settings_name_field);
    if (!record)
        refuse({"No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.",
                "Install one with Slide Management on the menu (SLIDEINS.EXE)."});
    // Tested before the name is used, since the library's name and the slideset check are both
    // derived from it.
    if (settings_name.empty() || settings_name[0] == ' ')
        refuse({"The control database QVL_CTRL.DTA is damaged: its slideset has no name.",
                "Install the slideset again with Slide Management on the menu (SLIDEINS.EXE)."});
    state.record = *record;
    state.settings_name = settings_name;
    state.slideset_name = listed_name(settings_name);
    state.library_name = slideset::picture_library_name(settings_name);
    // Comes before the texts and the library are loaded, so a wrong slideset is refused with
    // nothing to release.
    check_named_slideset();
    load_slideset_text();
    if (state.mode == Mode::teach) load_own_text();
    open_slides();
    // Last, because it needs the slideset's text to fall back on and the slides with their
    // captions.
    if (state.mode == Mode::create) start_teachers_text();
}

}  // namespace

std::string mode_label() {
    // read_mode() sets a note just on the paths that stay in NORMAL, so the word is right whenever
    // there is one.
    if (!state.mode_note.empty()) return "NORMAL (" + state.mode_note + ")";
    return mode_word(state.mode);
}

namespace {

namespace k = keyboard::keys;

bool is(const keyboard::Key& key, std::initializer_list<keyboard::Key> any) {
    return std::find(any.begin(), any.end(), key) != any.end();
}

int slide_count() { return static_cast<int>(state.slides.size()); }

void go_to(int next) {
    // Cleared on all paths, so the "Go to slide" prompt goes away even when there is no such
    // slide.
    state.number.clear();
    if (next < 0 || next >= slide_count()) {
        screen::beep();  // no slide there
        draw_status();
        return;
    }
    // Going to the slide already shown redraws the status row alone, which keeps the magnification
    // and the place in the text.
    if (next == state.current) return draw_status();
    state.current = next;
    show_slide();
}

// The digits of a slide to go to, typed before Enter; true when the key
// belonged to them.
bool typed_number(const keyboard::Key& key) {
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        // Allows 1 to 99: a third digit or a leading zero beeps, and the key still counts as used.
        if (state.number.size() >= 2 || (state.number.empty() && key[0] == '0')) {
            screen::beep();
        } else {
            state.number += key;
        }
        draw_status();
        return true;
    }
    // With no number begun, Enter and Backspace are left to slide_keys(), where they change the
    // slide.
    if (state.number.empty()) return false;
    if (key == "\r") {
        // Slides are numbered from 1 and indexed from 0: 1, 2 and Enter go to index 11.
        go_to(std::atoi(state.number.c_str()) - 1);
    } else if (key == "\b") {
        // Taking back the last digit leaves the number empty, which also ends the prompt.
        state.number.pop_back();
        draw_status();
    } else {
        state.number.clear();  // Esc takes the number back; any other key acts as well
        draw_status();
        return key == "\x1B";
    }
    return true;
}

void scroll_text(int lines) {
    const int top = std::clamp(state.text_top + lines, 0, last_text_top());
    if (top == state.text_top) {
        screen::beep();  // no more text that way
        return;
    }
    state.text_top = top;
    draw_view();
}

void clamp_centre() {
    // Half the part of the slide that is shown. At x2 it is 160 by 116, which keeps the centre
    // within 160 to 480 across and 116 to 348 down; at x1 the one centre possible is 320, 232.
    const int half_width = slide_width / (2 * state.zoom), half_height = slide_height / (2 * state.zoom);
    state.centre_x = std::clamp(state.centre_x, half_width, slide_width - half_width);
    state.centre_y = std::clamp(state.centre_y, half_height, slide_height - half_height);
}

void pan(int across, int down) {
    const int x = state.centre_x, y = state.centre_y;
    // Divided by the zoom so that a step looks about the same at both magnifications: 40 slide
    // pixels at x2 and 20 at x4 are both 80 on the screen.
    state.centre_x += across * (slide_width / 8) / state.zoom;
    state.centre_y += down * (slide_height / 8) / state.zoom;
    clamp_centre();
    if (x == state.centre_x && y == state.centre_y) {
        screen::beep();  // the edge of the slide
        return;
    }
    draw_view();
}

void magnify(bool closer) {
    // Doubling and halving from 1 gives just 1, 2 and 4. Halving 1 gives 0 and doubling 4 gives 8,
    // and both are turned down with a beep.
    const int zoom = closer ? state.zoom * 2 : state.zoom / 2;
    if (zoom < 1 || zoom > 4) {
        screen::beep();
        return;
    }
    state.zoom = zoom;
    // A smaller zoom shows more of the slide, so a centre near the edge may have to move inwards
    // before drawing.
    clamp_centre();
    draw_view();
}

// Esc: in CREATE the teacher's text is saved first; when it cannot be,
// the teacher is asked before it goes.
void leave_viewer() {
    // The save is tried as part of the test, so the question comes up just when unsaved text could
    // not be written.
    if (state.mode == Mode::create && state.unsaved && !save_own_text()) {
        for (;;) {
            keyboard::Key answer = panel_notice({"Your text is not saved: " + state.own_file + " cannot be written.",
                                                 "", "Leave without saving? (Y/N)"});
            if (answer == "y" || answer == "Y") break;
            // N or Esc goes back to the slides with the text still in memory; other keys than
            // these and Y ask again.
            if (answer == "n" || answer == "N" || answer == "\x1B") return draw_view();
        }
    }
    leave();
}

bool slide_keys(const keyboard::Key& key) {
    // Left and Right change the slide at x1. When magnified they are not taken here, and
    // other_keys() uses them to pan.
    const bool text = state.text_shown, magnified = state.zoom > 1;
    if (is(key, {k::page_down, " ", "\r"}) || (key == k::right && !magnified)) {
        // Moves 26 of the 27 rows, so the last line of one page is the first of the next. Space
        // and Enter go to the next slide even with the text shown.
        if (text && key == k::page_down) return scroll_text(text_rows - 1), true;
        go_to(state.current + 1);
    } else if (is(key, {k::page_up, "\b"}) || (key == k::left && !magnified)) {
        if (text && key == k::page_up) return scroll_text(1 - text_rows), true;
        go_to(state.current - 1);
    } else if (key == k::home) {
        go_to(0);
    } else if (key == k::end) {
        go_to(slide_count() - 1);
    } else {
        return false;
    }
    return true;
}

void show_keys() {
    panel_notice({"The keys of the slide viewer", "", "PgDn, Right, Space, Enter   the next slide",
                  "PgUp, Left, Backspace       the slide before",
                  "Home, End                   the first and the last slide", "a number, then Enter        that slide",
                  "T                           the slide's text, and away again",
                  "Up, Down, PgUp, PgDn        with the text shown: the rest of it",
                  ". or B                      a black screen until any key",
                  "+ and -                     the magnifier, x2 and x4; the arrows move it",
                  "E, F2                       in CREATE mode: write the slide's text, save it",
                  "Esc                         the text away; else back to the menu"});
    // The notice has covered the slide or its text, so the view is drawn again; the key that
    // closed it does nothing else.
    draw_view();
}

void other_keys(const keyboard::Key& key) {
    const bool text = state.text_shown, magnified = state.zoom > 1;
    // Stands before the panning, so Up and Down scroll a text that is shown even when the slide
    // under it is magnified.
    if (text && is(key, {k::up, k::down})) return scroll_text(key == k::up ? -1 : 1);
    if (magnified && is(key, {k::up, k::down, k::left, k::right}))
        return pan(key == k::left ? -1 : key == k::right ? 1 : 0, key == k::up ? -1 : key == k::down ? 1 : 0);
    if (is(key, {"t", "T"})) {
        state.text_shown = !state.text_shown;
        return draw_view();
    }
    if (is(key, {".", "b", "B"})) return blank_screen();
    if (key == k::f1) return show_keys();
    if (is(key, {"+", "-"})) return magnify(key == "+");
    if (is(key, {"e", "E"})) {
        if (state.mode == Mode::create) return edit_slide();
        state.message = "Your own texts are written in CREATE mode";
        return draw_status();
    }
    if (key == k::f2 && state.mode == Mode::create) {
        // A failed save has already been reported by save_own_text(), so no message is set; the
        // redraw then clears the notice away.
        if (save_own_text()) state.message = "Saved in " + state.own_file;
        return draw_view();
    }
    if (key == "\x1B") {
        // With the text shown, Esc puts it away first, and a second Esc leaves the viewer.
        if (!text) return leave_viewer();
        state.text_shown = false;
        return draw_view();
    }
}

}  // namespace

void run() {
    reset();
    start_up();
    // A window closed with the teacher's text not saved: saved first.
    programs::when_run_ends([] {
        if (state.mode == Mode::create && state.unsaved) save_own_text();
    });
    show_slide();
    // Has no exit of its own: Esc ends the program through leave(), which does not return.
    for (;;) {
        keyboard::Key key = keyboard::get_key();
        // Cleared before the key is acted on, so a message that this key sets stays until the next
        // one.
        if (!state.message.empty()) {
            state.message.clear();
            draw_status();
        }
        // The typed number comes first because Enter and Backspace belong to it while there is
        // one. A handler that returns true keeps the key from those after it.
        if (typed_number(key) || slide_keys(key)) continue;
        other_keys(key);
    }
}

}  // namespace slide_viewer
