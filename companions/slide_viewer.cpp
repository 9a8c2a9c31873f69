#include "companions/slide_viewer_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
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
constexpr int status_colour = 15, caption_colour = 14;

std::string zero_ended(const std::string& name) { return name + '\0'; }

void print_in(int colour, int row, int column, const std::string& text) {
    screen::set_colour(colour);
    screen::print_at(row, column, text);
}

// The library's pictures in directory order.
std::vector<std::string> picture_names() {
    const auto& directory = pictures::library_state().directory;
    std::vector<std::string> names;
    int count = std::min<int>(directory[0], pictures::directory_entries);
    for (int i = 0; i < count; ++i) {
        std::string name = pictures::entry_name(directory, i);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

[[noreturn]] void leave() {
    if (state.library_opened) {
        pictures::qpl_free_buffer();
        pictures::qpl_close();
        programs::take_back_memory(taken_back_bytes);
    }
    hand_back::leave(state.setup_records);
}

[[noreturn]] void refuse(std::initializer_list<std::string> lines) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    hand_back::notice(views, setup::called_by_menu(state.setup_records));
    leave();
}

}  // namespace

std::optional<slideset::Record> installed_slideset() {
    std::string bytes;
    if (!hand_back::read_existing_file(slideset::control_database, bytes) ||
        bytes.size() < static_cast<size_t>(slideset::record_length))
        return std::nullopt;
    slideset::Record record{};
    std::memcpy(record.data(), bytes.data(), record.size());
    return record;
}

std::vector<std::string> captions(const std::string& settings) {
    std::vector<std::string> out;
    const size_t length = slideset::settings_record_length;
    for (size_t at = 0; at + 1 < settings.size(); at += length) {
        std::string line = settings.substr(at, length);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\n' || line.back() == '\0'))
            line.pop_back();
        if (!line.starts_with("CAPTION")) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        int n = std::atoi(line.substr(7, equals - 7).c_str());
        if (n < 1 || n > pictures::directory_entries) continue;
        if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
        out[static_cast<size_t>(n - 1)] = line.substr(equals + 1);
    }
    return out;
}

void show_slide() {
    const Slide& slide = state.slides[static_cast<size_t>(state.current)];
    screen::clear();
    // A picture whose parcels cannot be read closes the library; the next
    // slide opens it again.
    if (!pictures::library_state().library_open) pictures::qpl_open(zero_ended(state.library_name));
    // The slide brings its own colours when it was made with them.
    pictures::show_picture(zero_ended(slide.name), 0, 0, -1, 0);
    if (!slide.caption.empty()) print_in(caption_colour, caption_row, 2, slide.caption.substr(0, 78));
    std::string status = " " + state.settings_name + "  Slide " + std::to_string(state.current + 1) + " of " +
                         std::to_string(state.slides.size()) +
                         "  Mode: " + hand_back::tutorial_mode(state.setup_records);
    std::string keys = "PgUp PgDn  Esc ";
    status = dos_text::padded(status.substr(0, 80 - keys.size() - 1), 80 - keys.size());
    print_in(status_colour, status_row, 1, status + keys);
}

void run() {
    reset();
    state.setup_records = hand_back::read_setup_records();

    std::optional<slideset::Record> record = installed_slideset();
    std::string settings_name;
    if (record) settings_name = slideset::field_name(*record, slideset::settings_name_field);
    if (!record)
        refuse({"No slideset is installed: QVL_CTRL.DTA is missing or holds no slideset.",
                "Install one with Slide Management on the menu (SLIDEINS.EXE)."});
    if (settings_name.empty() || settings_name[0] == ' ')
        refuse({"The control database QVL_CTRL.DTA is damaged: its slideset has no name.",
                "Install the slideset again with Slide Management on the menu (SLIDEINS.EXE)."});
    state.record = *record;
    state.settings_name = settings_name;
    state.library_name = slideset::picture_library_name(settings_name);

    if (files::find(state.library_name).empty())
        refuse({"The slides of " + settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " is missing from this directory."});
    screen::select_graphics_mode();
    pictures::qpl_set_mode(12);
    pictures::use_program(pictures::viewer_pictures);
    pictures::open_picture_library(state.library_name);
    if (!pictures::library_state().library_open)
        refuse({"The slides of " + settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " cannot be read as a picture library."});
    state.library_opened = true;

    std::vector<std::string> texts;
    std::string settings;
    if (hand_back::read_existing_file(settings_name, settings)) texts = captions(settings);
    for (const std::string& name : picture_names()) {
        size_t n = state.slides.size();
        state.slides.push_back({name, n < texts.size() ? texts[n] : ""});
    }
    if (state.slides.empty())
        refuse({"The slides of " + settings_name + " cannot be shown:",
                "its picture library " + state.library_name + " holds no pictures."});

    show_slide();
    for (;;) {
        keyboard::Key key = keyboard::get_key();
        namespace k = keyboard::keys;
        int next = state.current;
        if (key == "\x1B") leave();
        if (key == k::page_down)
            next = state.current + 1;
        else if (key == k::page_up)
            next = state.current - 1;
        else if (key == k::home)
            next = 0;
        else if (key == k::end)
            next = static_cast<int>(state.slides.size()) - 1;
        else
            continue;
        if (next < 0 || next >= static_cast<int>(state.slides.size())) {
            screen::beep();  // no slide before the first or after the last
            continue;
        }
        if (next == state.current) continue;
        state.current = next;
        show_slide();
    }
}

}  // namespace slide_viewer
