// libFuzzer: arbitrary bytes as a picture library and as a picture file,
// through everything that reads them as the users' programs and tools do:
// the component's open, info and show in a mode that the bytes choose, for
// every directory entry; qpltool's list, info and extract; and the
// programs' picture routines, opening their library with its fallback
// names and showing each picture or printing their failure texts.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "tools/qpltool_commands.h"

namespace {

using namespace pictures;
using namespace fuzz_support;

int16_t word_at(const uint8_t* data, size_t size, size_t at) {
    return at + 1 < size ? static_cast<int16_t>(data[at] | (data[at + 1] << 8)) : 0;
}

// The names of the directory entries the bytes hold, as the programs pass
// them (with their zero byte).
std::vector<std::string> entry_names() {
    std::vector<std::string> names;
    const auto& directory = library_state().directory;
    int count = std::min<int>(directory[0], directory_entries);
    for (int i = 0; i < count; ++i) names.push_back(entry_name(directory, i) + '\0');
    return names;
}

// The component alone, in the mode the bytes chose.
void component(int mode, int16_t x, int16_t y, int16_t qpx_x, int16_t qpx_y) {
    vga::set_mode(mode);
    qpl_set_mode(static_cast<int16_t>(mode));
    qpl_alloc_buffer(0);
    std::array<int16_t, 7> info{};
    if (qpl_open("FUZZ.QPL\0") == -1) {
        for (const std::string& name : entry_names()) {
            qpl_info(info, name);
            qpl_show(800, 0, 1, -1, name);
            if (!library_state().library_open && qpl_open("FUZZ.QPL\0") != -1) break;
            qpl_show(x, y, 0, 1, name);
            if (!library_state().library_open) break;
        }
        qpl_close();
    }
    qpl_file_info(info, "FUZZ.QPX\0");
    qpl_show_file(800, 0, 1, 0, "FUZZ.QPX\0");
    qpl_show_file(qpx_x, qpx_y, 0, -1, "FUZZ.QPX\0");
    qpl_free_buffer();
}

// qpltool as a user runs it on the file.
void tool(int mode, bool extract) {
    auto run = [](std::vector<std::string> args) { qpltool::run(args, nowhere(), nowhere()); };
    run({"list", "FUZZ.QPL"});
    run({"info", "FUZZ.QPX"});
    files::reset();
    reset_library();
    std::string first;
    if (qpl_open("FUZZ.QPL\0") == -1 && !entry_names().empty()) first = entry_names()[0];
    reset_library();
    first = first.substr(0, first.find('\0'));
    if (first.empty() || first.find_first_not_of(' ') == std::string::npos) return;
    run({"info", "FUZZ.QPL", first});
    // Extracting writes a PNG of the picture: taken only when asked, as it
    // costs more than everything else here.
    if (extract) run({"extract", "FUZZ.QPL", first, "OUT.png", "--mode", std::to_string(mode)});
}

// The programs' routines: the library's name and which files are present
// decide between the own name, the fallback and the notices.
void routines(uint8_t choice, int16_t x, int16_t y) {
    static constexpr std::string_view names[] = {"qvlmenu.qpl", "korvan.qpl", "fuzz.qpl", "pages.txt"};
    const ProgramPictures& program = (choice & 0x08) ? catalogue_pictures : menu_pictures;
    if (choice & 0x40)
        std::filesystem::copy_file("FUZZ.QPL", &program == &menu_pictures ? "QVLMENU.QPL" : "KORVAN.QPL");
    screen::reset();
    keyboard::reset();
    screen::select_graphics_mode();
    qpl_set_mode(12);
    use_program(program);
    ramp_palette(y);  // any word as the ramp selector
    open_picture_library(names[(choice >> 4) & 3]);
    std::vector<std::string> shown = library_state().library_open ? entry_names() : std::vector<std::string>{};
    shown.push_back(std::string("NOSUCH\0", 7));
    for (const std::string& name : shown) show_picture(name, x, y, 0, 0);
    qpl_free_buffer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch here;
    std::error_code ignored;
    for (const char* name : {"QVLMENU.QPL", "KORVAN.QPL", "OUT.png"}) std::filesystem::remove(name, ignored);
    write("FUZZ.QPL", data, size);
    write("FUZZ.QPX", data, size);
    files::reset();
    reset_library();
    timer::reset(0.0, 0.0);

    // Bytes the reader never looks at choose the mode and the requests: the
    // directory's five unread bytes, and the header's unread words. Of the
    // second byte the low bits choose the mode, the others the routines'
    // program and library name and whether to extract.
    uint8_t choice = size > 1 ? data[1] : 6;
    auto modes = mode_table();
    int mode = modes[choice % modes.size()].number;
    int16_t x = word_at(data, size, 2), y = word_at(data, size, 4);

    component(mode, x, y, word_at(data, size, 48), word_at(data, size, 62));
    reset_library();
    files::reset();
    tool(mode, choice & 0x80);
    reset_library();
    files::reset();
    routines(choice, x, y);
    reset_library();
    files::reset();
    return 0;
}
