// libFuzzer: arbitrary bytes as a picture library and as a picture file,
// through open, info and show in a mode that the bytes choose.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "qpl.h"
#include "vga.h"

namespace {

namespace fs = std::filesystem;
using namespace pictures;

// The component works in the current directory; the fuzzer's own paths may
// be relative, so each run goes into a private directory and comes back.
fs::path scratch;

void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

fs::path make_scratch() {
    std::string pattern = (fs::temp_directory_path() / "qvl-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    scratch = pattern;
    std::atexit(remove_scratch);
    return scratch;
}

void write(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int16_t word_at(const uint8_t* data, size_t size, size_t at) {
    return at + 1 < size ? static_cast<int16_t>(data[at] | (data[at + 1] << 8)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path home = fs::current_path();
    static const fs::path dir = make_scratch();
    fs::current_path(dir);
    write("FUZZ.QPL", data, size);
    write("FUZZ.QPX", data, size);
    files::reset();
    reset_library();

    // Bytes the reader never looks at choose the mode and the requests: the
    // directory's five unread bytes, and the header's unread words.
    auto modes = mode_table();
    int mode = modes[size > 1 ? data[1] % modes.size() : 6].number;
    vga::set_mode(mode);
    qpl_set_mode(static_cast<int16_t>(mode));
    qpl_alloc_buffer(0);
    int16_t x = word_at(data, size, 2), y = word_at(data, size, 4);

    std::array<int16_t, 7> info{};
    if (qpl_open("FUZZ.QPL\0") == -1) {
        const auto& directory = library_state().directory;
        int count = std::min<int>(directory[0], 8);
        for (int i = 0; i < count; ++i) {
            std::string name = entry_name(directory, i) + '\0';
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
    qpl_show_file(word_at(data, size, 48), word_at(data, size, 62), 0, -1, "FUZZ.QPX\0");
    qpl_free_buffer();
    fs::current_path(home);
    return 0;
}
