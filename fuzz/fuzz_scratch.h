// What the fuzzers share: a private working directory (the component and
// the tool work in the current directory, and the fuzzer's own paths may be
// relative), removed when the fuzzer ends, and files written into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

namespace fs = std::filesystem;

inline fs::path& scratch() {
    static fs::path dir;
    return dir;
}

inline void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
}

// Made once, under TMPDIR when it is set.
inline const fs::path& scratch_dir() {
    if (scratch().empty()) {
        std::string pattern = (fs::temp_directory_path() / "qvl-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        scratch() = pattern;
        std::atexit(remove_scratch);
    }
    return scratch();
}

inline void write(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Each input runs in the scratch directory and comes back.
class InScratch {
  public:
    InScratch() : home_(fs::current_path()) { fs::current_path(scratch_dir()); }
    ~InScratch() { fs::current_path(home_); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

  private:
    fs::path home_;
};

// Where qpltool's output and messages go while it is fuzzed.
inline std::FILE* nowhere() {
    static std::FILE* null = std::fopen("/dev/null", "w");
    return null;
}

}  // namespace fuzz_support
