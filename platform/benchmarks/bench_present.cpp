// The window's presentation path: display memory (planes, text cells or
// linear bytes) to colour numbers, through the colour lookup into the
// streaming texture, and optionally on to a 2x output, in frames per
// second. SDL's software renderer on a plain surface stands in for the
// window, so no display is needed.
#include <benchmark/benchmark.h>

#if __has_include(<SDL.h>)

#include <cstdint>

#include "platform/backend_window.h"
#include "platform/vga.h"

namespace {

namespace parts = backend::window_parts;

// A screen with something in every row, so nothing is trivially blank.
void fill_screen(int mode) {
    vga::set_mode(mode);
    if (mode == 0) {
        uint8_t* cells = vga::memory(0xB8000);
        for (int i = 0; i < 80 * 25; ++i) {
            cells[2 * i] = static_cast<uint8_t>('A' + i % 26);
            cells[2 * i + 1] = static_cast<uint8_t>(1 + i % 15);
        }
        return;
    }
    for (int y = 0; y < vga::height(); ++y)
        for (int x = 0; x < vga::width(); ++x) vga::put_pixel(x, y, static_cast<uint8_t>((x / 8 + y / 16) % 16));
}

void present(benchmark::State& state) {
    int mode = static_cast<int>(state.range(0));
    int scale = static_cast<int>(state.range(1));
    fill_screen(mode);
    SDL_Surface* output = SDL_CreateRGBSurfaceWithFormat(0, 640 * scale, 480 * scale, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = output != nullptr ? SDL_CreateSoftwareRenderer(output) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (output != nullptr) SDL_FreeSurface(output);
        return;
    }
    parts::Frame frame;
    uint8_t colour = 0;
    for (auto _ : state) {
        // One changed pixel per frame, as an animation would change some.
        vga::put_pixel(0, 0, colour++ & 15);
        if (!parts::upload_frame(renderer, frame)) {
            state.SkipWithError("upload failed");
            break;
        }
        if (scale > 0) {
            SDL_Rect place = parts::screen_rect(output->w, output->h, frame.width, frame.height);
            SDL_RenderCopy(renderer, frame.texture, nullptr, &place);
            SDL_RenderPresent(renderer);
        }
        benchmark::DoNotOptimize(frame.texture);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    parts::release_frame(frame);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(output);
}

// {mode, output scale}: scale 0 stops at the texture; 1 and 2 also copy it
// to a 640x480 or 1280x960 output as the window does.
BENCHMARK(present)
    ->ArgNames({"mode", "scale"})
    ->Args({12, 0})
    ->Args({0, 0})
    ->Args({13, 0})
    ->Args({12, 1})
    ->Args({12, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

#else

static void present(benchmark::State& state) {
    for (auto _ : state) {}
    state.SkipWithError("built without SDL2: no window back end");
}
BENCHMARK(present);

#endif
