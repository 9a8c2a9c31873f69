// Showing a busy full-screen picture of mode 12 in each layout, beside the
// anchors it is judged by, so that the ratios read in one run. The picture
// is laid out as a photograph is: a sky of long runs, a textured field and
// foliage of lone bytes, a sun, a house and a road of long runs again.
//   PcxRunLengthLoop   the standard PCX-style run-length loop: the same
//                      picture's PCX bytes decoded into four plane arrays
//                      (a count byte C0h | n and its value, else a byte);
//   Memcpy             copying the four planes of one screen;
//   PcxLoad            SDL2_image reading the same picture as a 16-colour
//                      PCX file from memory (a common loader of the kind);
//   QplRunPairLoop     the picture's own byte-row record decoded by a loop
//                      that sets each two-byte run pair with memset straight
//                      into four planes (no edges, no adapter): the format's
//                      own floor, a second figure.
// Each show also reports its time over the PCX loop's (x_pcx_loop), over
// the run-pair loop's (x_pair_loop) and the PCX loader's time over its own
// (pcx_over_show), measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#ifdef QVL_HAVE_PCX_LOADER  // SDL2_image, when the build found it
#include <SDL_image.h>
#endif

#include "pictures/qpl.h"
#include "pictures/qpl_encoder.h"
#include "pictures/qpl_format.h"
#include "platform/files.h"
#include "platform/vga.h"
#include "testing/run_program.h"

namespace {

using namespace pictures;

constexpr int width = 640, height = 480, bytes_per_row = 80;

// A small deterministic hash: the texture of the field and the leaves.
uint32_t hash(int x, int y) {
    auto h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// The scene, colour by colour of the standard 16.
uint8_t scene_at(int x, int y) {
    const int horizon = 200 + static_cast<int>(24.0 * std::sin(x / 70.0));
    const int sun_dx = x - 500, sun_dy = y - 70;
    if (sun_dx * sun_dx + sun_dy * sun_dy < 40 * 40) return 14;
    if (y < horizon) return y < 60 ? 1 : y < 120 ? 9 : 11;  // the sky's bands
    if (x >= 80 && x < 240 && y >= horizon + 10 && y < horizon + 130)
        return (x - 80) % 40 < 30 && (y - horizon) % 50 > 20 ? 8 : 4;                   // a house's wall and windows
    if (x >= 380 && x < 470 && y < 400) return (hash(x / 2, y / 2) & 3) == 0 ? 10 : 2;  // a tree's leaves
    if (y > 420) return x > 250 && x < 390 ? 7 : 6;                                     // the road, the verge
    return (hash(x, y) & 7) == 0 ? 10 : 2;                                              // the field
}

Image busy_picture() {
    Image img;
    img.width = width;
    img.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.pixels.push_back(scene_at(x, y));
    return img;
}

const std::vector<uint8_t>& record_of(Layout layout) {
    static std::vector<uint8_t> records[2];
    auto& record = records[layout == Layout::nibble];
    if (record.empty()) record = encode_picture({busy_picture(), 0, 0, layout, 12, std::nullopt}).bytes;
    return record;
}

using Planes = std::array<std::array<uint8_t, 38400>, 4>;

// The run-pair loop: every row record of the byte-row record into four
// planes, plane 3 first, runs as memset and literals as memcpy, no masks.
void run_pair_loop(const std::vector<uint8_t>& record, Planes& planes) {
    PictureHeader h = parse_header(std::span<const uint8_t, header_size>(record.data(), header_size));
    const uint8_t* p = record.data() + header_size + (h.has_palette() ? palette_block_size : 0);
    int plane = 3, line = 0;
    for (int k = 0; k <= h.last_parcel; ++k) {
        const uint8_t* rows_end = p + h.parcels[k].bytes;
        for (int r = 0; r < h.parcels[k].rows && p < rows_end; ++r) {
            uint8_t* to = planes[static_cast<size_t>(plane)].data() + line * bytes_per_row;
            uint16_t word = get_word(p);
            p += 2;
            if (word & row_literal) {
                size_t n = word & 0x7FFF;
                std::memcpy(to, p, n);
                p += n;
            } else {
                for (int covered = 0; covered < h.row_width; p += 2) {
                    int take = std::min(p[0] ? p[0] : 256, h.row_width - covered);
                    std::memset(to + covered, p[1], static_cast<size_t>(take));
                    covered += take;
                }
            }
            if (--plane < 0) {
                plane = 3;
                ++line;
            }
        }
        p = rows_end;
    }
}

// The picture as a 16-colour PCX: four bit planes per line, run-length
// encoded as PCX does (C0h | count, then the byte; bytes from C0h always
// counted).
std::vector<uint8_t> pcx_of(const Image& img) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 1;   // bits per pixel per plane
    put_word(&out[8], static_cast<uint16_t>(img.width - 1));
    put_word(&out[10], static_cast<uint16_t>(img.height - 1));
    for (int c = 0; c < 16; ++c) {  // the 16-colour palette in the header
        out[16 + 3 * c] = static_cast<uint8_t>((c & 4) ? 170 : 0);
        out[17 + 3 * c] = static_cast<uint8_t>((c & 2) ? 170 : 0);
        out[18 + 3 * c] = static_cast<uint8_t>((c & 1) ? 170 : 0);
    }
    out[65] = 4;  // planes
    put_word(&out[66], static_cast<uint16_t>(img.width / 8));
    put_word(&out[68], 1);
    for (int y = 0; y < img.height; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<uint8_t> line(static_cast<size_t>(img.width / 8), 0);
            for (int x = 0; x < img.width; ++x)
                if ((img.at(x, y) >> plane) & 1)
                    line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            for (size_t i = 0; i < line.size();) {
                size_t run = 1;
                while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
                if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
                out.push_back(line[i]);
                i += run;
            }
        }
    }
    return out;
}

// The standard PCX-style run-length loop: each line's four planes in turn,
// a byte of C0h and more counting the next byte's repeats.
void pcx_loop(const std::vector<uint8_t>& pcx, Planes& planes) {
    const uint8_t* p = pcx.data() + 128;
    const uint8_t* const end_of_data = pcx.data() + pcx.size();
    for (int y = 0; y < height; ++y) {
        for (size_t plane = 0; plane < 4; ++plane) {
            uint8_t* to = planes[plane].data() + y * bytes_per_row;
            uint8_t* const end = to + bytes_per_row;
            while (to < end && p < end_of_data) {
                uint8_t byte = *p++;
                if ((byte & 0xC0) == 0xC0) {
                    size_t count = std::min<size_t>(byte & 0x3F, static_cast<size_t>(end - to));
                    uint8_t value = *p++;
                    for (size_t i = 0; i < count; ++i) to[i] = value;
                    to += count;
                } else {
                    *to++ = byte;
                }
            }
        }
    }
}

#ifdef QVL_HAVE_PCX_LOADER
void load_pcx(const std::vector<uint8_t>& pcx) {
    SDL_RWops* in = SDL_RWFromConstMem(pcx.data(), static_cast<int>(pcx.size()));
    SDL_Surface* surface = IMG_LoadPCX_RW(in);
    benchmark::DoNotOptimize(surface);
    SDL_FreeSurface(surface);
    SDL_RWclose(in);
}
#endif

// Seconds per call of `work`: the best of five rounds of at least 50 ms,
// so that the ratios are not at the mercy of whatever else the machine runs.
double seconds_per_call(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        long calls = 0;
        auto from = Clock::now();
        double spent = 0;
        do {
            for (int i = 0; i < 8; ++i) work();
            calls += 8;
            spent = std::chrono::duration<double>(Clock::now() - from).count();
        } while (spent < 0.05);
        best = std::min(best, spent / static_cast<double>(calls));
    }
    return best;
}

const std::vector<uint8_t>& busy_pcx() {
    static const std::vector<uint8_t> pcx = pcx_of(busy_picture());
    return pcx;
}

void BM_PcxRunLengthLoop(benchmark::State& state) {
    Planes planes{};
    for (auto _ : state) {
        pcx_loop(busy_pcx(), planes);
        benchmark::ClobberMemory();
    }
    state.counters["pcx_bytes"] = static_cast<double>(busy_pcx().size());
}

void BM_QplRunPairLoop(benchmark::State& state) {
    Planes planes{};
    const auto& record = record_of(Layout::byte_row);
    for (auto _ : state) {
        run_pair_loop(record, planes);
        benchmark::ClobberMemory();
    }
    state.counters["record_bytes"] = static_cast<double>(record.size());
}

void BM_Memcpy(benchmark::State& state) {
    Planes from{}, to{};
    for (auto _ : state) {
        for (size_t p = 0; p < 4; ++p) std::memcpy(to[p].data(), from[p].data(), 38400);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * 38400);
}

#ifdef QVL_HAVE_PCX_LOADER
void BM_PcxLoad(benchmark::State& state) {
    for (auto _ : state) load_pcx(busy_pcx());
}
#endif

void show_full_screen(benchmark::State& state, Layout layout) {
    auto dir = testing_support::scratch_dir("bench-pictures");
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const auto& record = record_of(layout);
    std::vector<LibraryEntry> entries{{"FULL", record}};
    Encoded library = build_library(entries);
    std::string error;
    write_file_atomically("BENCH.QPL", library.bytes, error);
    reset_library();
    vga::set_mode(12);
    qpl_set_mode(12);
    qpl_alloc_buffer(0);
    qpl_open("BENCH.QPL\0");
    for (auto _ : state) benchmark::DoNotOptimize(qpl_show(800, 0, 0, 0, "FULL\0"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(record.size()));

    // The anchors, timed here so that the ratios come from one run.
    double show = seconds_per_call([] { benchmark::DoNotOptimize(qpl_show(800, 0, 0, 0, "FULL\0")); });
    Planes planes{};
    double pcx = seconds_per_call([&] {
        pcx_loop(busy_pcx(), planes);
        benchmark::ClobberMemory();
    });
    const auto& byte_rows = record_of(Layout::byte_row);
    double pairs = seconds_per_call([&] {
        run_pair_loop(byte_rows, planes);
        benchmark::ClobberMemory();
    });
    state.counters["x_pcx_loop"] = show / pcx;
    state.counters["x_pair_loop"] = show / pairs;
#ifdef QVL_HAVE_PCX_LOADER
    state.counters["pcx_over_show"] = seconds_per_call([&] { load_pcx(busy_pcx()); }) / show;
#endif
    state.counters["record_bytes"] = static_cast<double>(record.size());
    reset_library();
    files::reset();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

void BM_ShowByteRow(benchmark::State& state) { show_full_screen(state, Layout::byte_row); }
void BM_ShowNibble(benchmark::State& state) { show_full_screen(state, Layout::nibble); }

BENCHMARK(BM_PcxRunLengthLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QplRunPairLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
#ifdef QVL_HAVE_PCX_LOADER
BENCHMARK(BM_PcxLoad)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_ShowByteRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowNibble)->Unit(benchmark::kMicrosecond);

}  // namespace
