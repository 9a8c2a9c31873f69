// qvlslides: how like the photographs its slides are, and how fast it is.
//
// Quality: each photograph fitted to the slide in true colour (bars
// included) is the reference; a slide of 16 colours is compared with it by
// SSIM over the three colour channels (Gaussian window, sigma 1.5, the
// usual constants, the mean over the pixels whose window lies inside).
// Undithered slides are compared as they are; dithered ones after a
// Gaussian blur of sigma 1 pixel of both pictures (the view from a
// classroom seat). The anchors, on the same references in the same run:
// pngquant at 16 colours (--nofs, and dithered) and ImageMagick's convert
// -colors 16 (-dither None, and FloydSteinberg).
//
// Speed: 20 photographs of 12 megapixels as JPEG become a slideset, the
// command run on 2 cores (taskset -c 0,1).
//
// The photographs are the sample pictures of Debian's python3-skimage
// (public domain or CC0, among them ihc.png, a stained tissue section of
// colonic glands); scripts/bench-deps.sh puts them into build/bench-photos.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pictures/photo_io.h"
#include "testing/run_program.h"
#include "tools/slide_picture.h"

namespace {

namespace fs = std::filesystem;
using pictures::RgbImage;

// The environment variable, read at run time, wins over the macro of the same name set at build
// time.
const fs::path photo_dir = [] {
    const char* set = std::getenv("QVL_BENCH_PHOTOS");
    return fs::path(set ? set : QVL_BENCH_PHOTOS);
}();
// The names serve as cache keys, file names and table rows alike, and the speed run deals them out
// in this order.
const std::vector<std::string> photographs = {"astronaut.png", "chelsea.png",           "coffee.png", "ihc.png",
                                              "retina.jpg",    "hubble_deep_field.jpg", "rocket.jpg"};

// ---- the measure ----

using Plane = std::vector<float>;

// Gives 2 * radius + 1 weights that sum to 1, so a flat area keeps its value. For sigma 1 and
// radius 4 the raw sum is about 2.507 and the middle one of the 9 weights about 0.399.
std::vector<float> gaussian(double sigma, int radius) {
    std::vector<float> k;
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += std::exp(-i * i / (2 * sigma * sigma));
    for (int i = -radius; i <= radius; ++i)
        k.push_back(static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)) / sum));
    return k;
}

// Separable filtering, edges repeated.
Plane filtered(const Plane& in, int w, int h, const std::vector<float>& k) {
    const int r = static_cast<int>(k.size() / 2);
    Plane across(in.size()), out(in.size());
    // In a row of 640, position -2 reads column 0 and 641 reads column 639.
    auto at = [](int v, int n) { return static_cast<size_t>(std::clamp(v, 0, n - 1)); };
    // Rows first, then columns: with 11 weights that is 22 products a pixel instead of 121. The
    // column pass also reads rows below its own, so the row pass must be complete before it
    // starts.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[static_cast<size_t>(i + r)] * in[static_cast<size_t>(y) * static_cast<size_t>(w) + at(x + i, w)];
            across[static_cast<size_t>(y * w + x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[static_cast<size_t>(i + r)] *
                     across[at(y + i, h) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            out[static_cast<size_t>(y * w + x)] = s;
        }
    return out;
}

// Pixels lie as three bytes side by side, so channel 1 of pixel 2 is byte 7. The values stay on
// the 0 to 255 scale that the constants in ssim_of_planes assume.
Plane channel(const RgbImage& image, size_t c) {
    Plane p(image.rgb.size() / 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = image.rgb[3 * i + c];
    return p;
}

// Both planes must hold w * h values, with w and h above 10; in a smaller picture no window lies
// inside, n stays 0 and the result is NaN. Equal planes score 1.
double ssim_of_planes(const Plane& a, const Plane& b, int w, int h) {
    const std::vector<float> window = gaussian(1.5, 5);
    Plane aa(a.size()), bb(a.size()), ab(a.size());
    for (size_t i = 0; i < a.size(); ++i) aa[i] = a[i] * a[i], bb[i] = b[i] * b[i], ab[i] = a[i] * b[i];
    // The squares and the product are filtered too, because the loop gets each variance as the
    // mean of the squares less the square of the mean, and the covariance likewise.
    const Plane ma = filtered(a, w, h, window), mb = filtered(b, w, h, window), saa = filtered(aa, w, h, window),
                sbb = filtered(bb, w, h, window), sab = filtered(ab, w, h, window);
    // These come to 6.5025 and 58.5225 and keep the divisor above zero where both pictures are
    // flat and black.
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    long n = 0;
    // The margin of 5 is the window's radius and must change with it. A 640 by 464 plane leaves
    // 630 by 454, or 286020 pixels.
    for (int y = 5; y < h - 5; ++y)
        for (int x = 5; x < w - 5; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            const double mx = ma[i], my = mb[i];
            const double vx = saa[i] - mx * mx, vy = sbb[i] - my * my, cxy = sab[i] - mx * my;
            sum += (2 * mx * my + c1) * (2 * cxy + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++n;
        }
    return sum / static_cast<double>(n);
}

// The slide must have the reference's size, since the planes are compared with the reference's
// width and height. Blurring both pictures alike keeps identical ones at 1, while dither dots melt
// into their local mean colour.
double ssim(const RgbImage& reference, const RgbImage& slide, bool blurred) {
    const std::vector<float> blur = gaussian(1.0, 4);
    double sum = 0;
    for (size_t c = 0; c < 3; ++c) {
        Plane a = channel(reference, c), b = channel(slide, c);
        if (blurred) {
            a = filtered(a, reference.width, reference.height, blur);
            b = filtered(b, slide.width, slide.height, blur);
        }
        sum += ssim_of_planes(a, b, reference.width, reference.height);
    }
    return sum / 3;
}

// ---- the pictures ----

struct Reference {
    RgbImage fitted;
    fs::path png;  // the same as a PNG, for the anchors
};

fs::path scratch() {
    static const fs::path dir = testing_support::scratch_dir("bench-qvlslides");
    return dir;
}

// Gives 0 on success, 127 when the shell finds no such program and -1 when there was no normal
// exit. The redirection is appended as text and binds to the last command, so pass a single one.
int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A prepared photograph is shared by its benchmarks. A std::map does not move its elements, so the
// pointers stay good as more are added. A failure gives nullptr and is not remembered, so the next
// caller tries again.
const Reference* reference(const std::string& photo) {
    static std::map<std::string, Reference> made;
    if (auto it = made.find(photo); it != made.end()) return &it->second;
    RgbImage image;
    std::string error;
    if (!pictures::read_photo((photo_dir / photo).string(), slide_picture::slide_width, slide_picture::slide_height,
                              image, error))
        return nullptr;
    Reference r{slide_picture::fit(image), scratch() / (photo + ".ref.png")};
    // Written as a plain PPM and made a PNG by ImageMagick, which the anchors read.
    const fs::path ppm = scratch() / (photo + ".ppm");
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << r.fitted.width << " " << r.fitted.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(r.fitted.rgb.data()), static_cast<std::streamsize>(r.fitted.rgb.size()));
    // Closing flushes the buffered pixels; without it convert could read a cut-off file.
    out.close();
    if (run("convert '" + ppm.string() + "' '" + r.png.string() + "'") != 0) return nullptr;
    return &made.emplace(photo, std::move(r)).first->second;
}

// ---- the figures, gathered for the table at the end ----

struct Row {
    std::map<std::string, double> plain, dithered;  // by method
};
// Filled by record during the runs and read by print_table after them; a photograph measured again
// overwrites its old figure.
std::map<std::string, Row> figures;
// The names must match those passed to record, and their order that of the headings in
// print_table.
const std::vector<std::string> methods = {"qvlslides", "pngquant", "ImageMagick"};

// The dither flag picks the measure as well as the column: dithered slides are judged blurred, the
// others as they are.
void record(benchmark::State& state, const std::string& photo, const std::string& method, bool dither,
            const RgbImage& reference, const RgbImage& slide) {
    const double value = ssim(reference, slide, dither);
    state.counters[dither ? "ssim_blurred" : "ssim"] = value;
    (dither ? figures[photo].dithered : figures[photo].plain)[method] = value;
}

void slide(benchmark::State& state, const std::string& photo, bool dither) {
    const Reference* r = reference(photo);
    if (!r) {
        state.SkipWithError(("no " + (photo_dir / photo).string() + ": run scripts/bench-deps.sh").c_str());
        return;
    }
    slide_picture::Quantized q;
    // Only this loop is timed, not the preparation of the reference before it or the SSIM after
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(q = slide_picture::quantize(r->fitted, dither));
    record(state, photo, "qvlslides", dither, r->fitted, slide_picture::shown(q));
}

// The time covers starting a program that reads and writes PNG files, while slide times quantize
// in memory; the SSIM figures compare directly, the times do not.
void anchor(benchmark::State& state, const std::string& photo, const std::string& method, bool dither) {
    const Reference* r = reference(photo);
    if (!r) {
        state.SkipWithError("no photograph");
        return;
    }
    const fs::path out = scratch() / (photo + "." + method + (dither ? ".d" : ".p") + ".png");
    const std::string in = "'" + r->png.string() + "'", to = "'" + out.string() + "'";
    // A method other than pngquant falls to convert. The --force lets pngquant overwrite an output
    // that is already there.
    const std::string command =
        method == "pngquant"
            ? "pngquant --force " + std::string(dither ? "" : "--nofs ") + "--output " + to + " 16 " + in
            : "convert " + in + " -dither " + (dither ? "FloydSteinberg" : "None") + " -colors 16 " + to;
    for (auto _ : state)
        if (run(command) != 0) {
            state.SkipWithError((command + " failed").c_str());
            return;
        }
    RgbImage back;
    std::string error;
    if (!pictures::read_photo(out.string(), 640, 464, back, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    record(state, photo, method, dither, r->fitted, back);
}

// 20 photographs of 12 megapixels (4000 by 3000, JPEG quality 90), made from
// the sample photographs by ImageMagick once, then the whole command on them.
void twenty_photographs(benchmark::State& state) {
    const fs::path dir = scratch() / "twelve-megapixels", out = scratch() / "slideset";
    fs::create_directories(dir);
    fs::create_directories(out);
    std::string images;
    // Twenty pictures from seven names: the first six come three times each, rocket.jpg twice.
    for (int n = 0; n < 20; ++n) {
        const std::string& photo = photographs[static_cast<size_t>(n) % photographs.size()];
        const fs::path big = dir / ("photo" + std::to_string(n) + ".jpg");
        // Turns n = 2, 5, 8, 11, 14 and 17 into portraits of 3000 by 4000.
        const std::string turn = n % 3 == 2 ? " -rotate 90" : "";
        // The "!" drops the aspect ratio, so the size is exact whatever the photograph's shape. A
        // file already made is reused.
        if (!fs::exists(big) && run("convert '" + (photo_dir / photo).string() + "' -resize '4000x3000!'" + turn +
                                    " -quality 90 '" + big.string() + "'") != 0) {
            state.SkipWithError("cannot make the 12-megapixel photographs");
            return;
        }
        images += " '" + big.string() + "'";
    }
    const std::string command = "taskset -c 0,1 '" + std::string(QVL_BIN_DIR) + "/qvlslides' BENCH" + images +
                                " --into '" + out.string() + "' --replace";
    for (auto _ : state) {
        // Timed by hand because the work happens in a child process; the benchmark is registered
        // with UseManualTime, so this wall time is what it reports.
        const auto start = std::chrono::steady_clock::now();
        if (run(command) != 0) {
            state.SkipWithError("qvlslides failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void print_table() {
    if (figures.empty()) return;
    std::printf("\nSSIM against the photograph fitted to the slide in true colour (16 colours each)\n");
    std::printf("%-24s %10s %10s %10s   %10s %10s %10s\n", "", "undithered", "", "", "dithered, blurred", "", "");
    std::printf("%-24s %10s %10s %10s   %10s %10s %10s\n", "photograph", "qvlslides", "pngquant", "ImageMagick",
                "qvlslides", "pngquant", "ImageMagick");
    std::map<std::string, double> sum_plain, sum_dithered, low_plain;
    for (const auto& [photo, row] : figures) {
        std::printf("%-24s", photo.c_str());
        for (const auto& m : methods) std::printf(" %10.4f", row.plain.count(m) ? row.plain.at(m) : NAN);
        std::printf("  ");
        for (const auto& m : methods) std::printf(" %10.4f", row.dithered.count(m) ? row.dithered.at(m) : NAN);
        std::printf("\n");
        // A missing figure turns the method's mean into nan, so a mean over fewer photographs
        // cannot pass for a full one. std::min keeps its first argument when the second is NaN, so
        // the lowest value skips gaps.
        for (const auto& m : methods) {
            sum_plain[m] += row.plain.count(m) ? row.plain.at(m) : NAN;
            sum_dithered[m] += row.dithered.count(m) ? row.dithered.at(m) : NAN;
            low_plain[m] =
                std::min(low_plain.count(m) ? low_plain[m] : 1.0, row.plain.count(m) ? row.plain.at(m) : NAN);
        }
    }
    const double n = static_cast<double>(figures.size());
    std::printf("%-24s", "mean");
    for (const auto& m : methods) std::printf(" %10.4f", sum_plain[m] / n);
    std::printf("  ");
    for (const auto& m : methods) std::printf(" %10.4f", sum_dithered[m] / n);
    std::printf("\n%-24s", "lowest");
    for (const auto& m : methods) std::printf(" %10.4f", low_plain[m]);
    std::printf(
        "\ntargets: undithered mean at least 0.87, none under 0.78; dithered and blurred mean at least 0.965\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Makes 7 x 2 x 3 = 42 benchmarks, with names such as BM_Slide/dithered/coffee.png that
    // --benchmark_filter can select.
    for (const std::string& photo : photographs)
        for (bool dither : {false, true}) {
            const std::string kind = dither ? "dithered" : "undithered";
            benchmark::RegisterBenchmark(("BM_Slide/" + kind + "/" + photo).c_str(), slide, photo, dither)
                ->Unit(benchmark::kMillisecond);
            for (const std::string method : {"pngquant", "ImageMagick"})
                benchmark::RegisterBenchmark(("BM_Anchor_" + method + "/" + kind + "/" + photo).c_str(), anchor, photo,
                                             method, dither)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("BM_TwentyPhotographs12MP_2Cores", twenty_photographs)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must follow the runs, which fill the figures; if a filter left out every slide and anchor,
    // nothing is printed.
    print_table();
    return 0;
}
