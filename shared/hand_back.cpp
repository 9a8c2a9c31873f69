/*
 * Gives the companion programs their file reading, their notices and their way out. Both file
 * readers share one bounded read, which reports success only when the expected number of bytes
 * arrived. A notice takes over the text screen and holds the program until a key comes. leave()
 * uses the setup records to choose between the menu and the prompt.
 */
#include "shared/hand_back.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/screen.h"

namespace hand_back {
namespace {

// The companions' own file number for reading, away from the programs' 1 to 4.
constexpr int reading_file = 9;

}  // namespace

bool read_existing_file(std::string_view name, std::string& bytes) {
    return read_existing_start(name, INT64_MAX, bytes);
}

bool read_existing_start(std::string_view name, int64_t limit, std::string& bytes) {
    bytes.clear();
    // The name is looked up before the open, so a missing file never reaches open_binary.
    if (files::find(name).empty() || !files::open_binary(reading_file, name)) return false;
    // The smaller value wins: a 1000-byte file with limit 384 gives 384 bytes, a 100-byte file
    // gives 100. A negative length counts as a failure.
    int64_t length = std::min(files::length(reading_file), limit);
    bool ok = length >= 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        ok = files::read_bytes(reading_file, 0, buffer) == length;
    }
    files::close(reading_file);
    if (!ok) bytes.clear();
    return ok;
}

setup::Records read_setup_records() {
    setup::Records records = setup::default_records();
    if (files::find(setup::file_name).empty()) return records;
    bool unusable = true;
    setup::read_setup_file(records, unusable);
    return records;
}

void notice(std::span<const std::string_view> lines, bool to_menu) {
    notice_then(lines, to_menu ? "Press any key to return to the menu" : "Press any key to leave");
}

void notice_then(std::span<const std::string_view> lines, std::string_view prompt) {
    screen::select_text_mode();
    screen::set_colour(12);
    for (std::string_view line : lines) screen::print(line);
    screen::beep();
    screen::set_colour(15);
    screen::print("");
    screen::print(prompt);
    // Keys pressed earlier are flushed first, so that they do not dismiss the notice before it is
    // read.
    keyboard::flush_keys(20);
    keyboard::get_key();
}

void leave(const setup::Records& records) {
    files::close_all();
    if (setup::called_by_menu(records) && !files::find("QVLMENU.EXE").empty()) {
        screen::clear();
        // If this call returns, control falls through to the text screen and the normal exit
        // below.
        programs::start_in_place("QVLMENU.EXE");
    }
    screen::select_text_mode();
    screen::set_colour(7);
    screen::clear();
    programs::end_program(0);
}

}  // namespace hand_back
