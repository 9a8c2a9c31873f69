// How fast the emulated screen can be presented, and how fast text prints.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/timer.h"
#include "platform/vga.h"

namespace {

// Fills every row of the chosen screen mode once, outside the timed loop, so an iteration costs
// only the reading back of indices and colours.
void present_frames(benchmark::State& state, bool text) {
    timer::reset(0.0, 0.0);
    screen::reset();
    if (text)
        screen::select_text_mode();
    else
        screen::select_graphics_mode();
    for (int row = 1; row <= screen::rows(); ++row) {
        // Row 1 is a line of B in colour 1; row 16 gets colour 0.
        screen::set_colour(row % 16);
        screen::set_cursor(row, 1);
        screen::print(std::string(79, char('A' + row % 26)), false);
    }
    // Declared outside the loop so that the same two vectors are passed to each frame.
    std::vector<uint8_t> indices;
    std::vector<uint32_t> colours;
    for (auto _ : state) {
        vga::indices(indices);
        vga::rgb(colours);
        // Nothing else reads the results, so these calls stop the optimiser from dropping them.
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PresentMode12(benchmark::State& state) { present_frames(state, false); }
void BM_PresentTextMode(benchmark::State& state) { present_frames(state, true); }

void BM_PrintFullScreen(benchmark::State& state) {
    timer::reset(0.0, 0.0);
    screen::reset();
    screen::select_graphics_mode();
    const std::string line(80, 'Q');
    for (auto _ : state) {
        // Going back to the top left makes each iteration start from the same place, then print 30
        // * 80 = 2400 characters.
        screen::set_cursor(1, 1);
        for (int row = 0; row < 30; ++row) screen::print(line, false);
    }
    state.counters["screens_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PresentMode12);
BENCHMARK(BM_PresentTextMode);
BENCHMARK(BM_PrintFullScreen);

}  // namespace
