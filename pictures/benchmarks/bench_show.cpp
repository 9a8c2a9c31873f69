// Drawing a full-screen picture of mode 12 in each layout.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files.h"
#include "qpl.h"
#include "qpl_encoder.h"
#include "testing/run_program.h"
#include "vga.h"

namespace {

using namespace pictures;

void show_full_screen(benchmark::State& state, Layout layout) {
    auto dir = testing_support::scratch_dir("bench-pictures");
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Image img;
    img.width = 640;
    img.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) img.pixels.push_back(static_cast<uint8_t>((x / 16 + y / 8) % 16));
    Encoded record = encode_picture({img, 0, 0, layout, 12, std::nullopt});
    std::vector<LibraryEntry> entries{{"FULL", record.bytes}};
    Encoded library = build_library(entries);
    std::string error;
    write_file_atomically("BENCH.QPL", library.bytes, error);
    reset_library();
    vga::set_mode(12);
    qpl_set_mode(12);
    qpl_alloc_buffer(0);
    qpl_open("BENCH.QPL\0");
    for (auto _ : state) benchmark::DoNotOptimize(qpl_show(800, 0, 0, 0, "FULL\0"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(record.bytes.size()));
    reset_library();
    files::reset();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

void BM_ShowByteRow(benchmark::State& state) { show_full_screen(state, Layout::byte_row); }
void BM_ShowNibble(benchmark::State& state) { show_full_screen(state, Layout::nibble); }
BENCHMARK(BM_ShowByteRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowNibble)->Unit(benchmark::kMillisecond);

}  // namespace
