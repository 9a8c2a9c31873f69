/*
 * Turns a photograph into a slide of at most 16 colours that the adapter can show, with one
 * palette index for each pixel. fit scales the photograph and centres it on black; quantize then
 * keeps the picture's own colours if they are few enough, or starts from libimagequant's palette,
 * improves it by k-means and maps the pixels by dithering or by nearest colour. Image and palette
 * travel together in Quantized, and a step that reorders one must renumber the other. shown turns
 * the result back into RGB. No data is kept here between calls.
 */
#include "tools/slide_picture.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace slide_picture {
namespace {

using pictures::Rgb;
using pictures::RgbImage;

// The source pixels that make up each pixel of a resampled row or column,
// and how much each counts.
struct Taps {
    // The weights belong to consecutive source pixels from this one on, and add up to about 1, so
    // brightness is kept.
    int first = 0;
    std::vector<float> weights;
};

// From 3 pixels to 2, output pixel 0 covers the source from 0 to 1.5: all of pixel 0 and half of
// pixel 1, which weigh 2/3 and 1/3. Both sizes must be above 0.
std::vector<Taps> axis_taps(int in, int out) {
    std::vector<Taps> taps(static_cast<size_t>(out));
    const double scale = static_cast<double>(out) / in;
    for (int o = 0; o < out; ++o) {
        Taps& t = taps[static_cast<size_t>(o)];
        if (scale <= 1.0) {
            // Shrinking: the share of each source pixel in the output pixel's area.
            const double from = o / scale, to = (o + 1) / scale;
            t.first = static_cast<int>(std::floor(from));
            // The last pixel that the area touches: an end at 1.5 gives 1, an end at exactly 2
            // also gives 1. The limit in - 1 catches rounding at the edge.
            const int last = std::min(in - 1, static_cast<int>(std::ceil(to)) - 1);
            for (int i = t.first; i <= last; ++i)
                t.weights.push_back(static_cast<float>((std::min(to, i + 1.0) - std::max(from, double(i))) * scale));
        } else {
            // Growing: between the two nearest source pixels.
            const double centre = std::clamp((o + 0.5) / scale - 0.5, 0.0, in - 1.0);
            // Stops one before the last pixel, so that a right-hand neighbour exists; at the far
            // edge that neighbour gets the full weight.
            t.first = std::min(static_cast<int>(centre), std::max(0, in - 2));
            const double right = centre - t.first;
            t.weights = {static_cast<float>(1.0 - right), static_cast<float>(right)};
            // A single source pixel has no neighbour to read.
            if (in == 1) t.weights = {1.0f};
        }
    }
    return taps;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Separable resampling: the rows first, then the columns.
RgbImage resample(const RgbImage& in, int width, int height) {
    const std::vector<Taps> across = axis_taps(in.width, width), down = axis_taps(in.height, height);
    const size_t w = static_cast<size_t>(width);
    // Output width by source height, in floats, so that values are rounded only once, after the
    // columns.
    std::vector<float> rows(static_cast<size_t>(in.height) * w * 3);
    for (size_t y = 0; y < static_cast<size_t>(in.height); ++y) {
        const uint8_t* src = &in.rgb[y * static_cast<size_t>(in.width) * 3];
        for (size_t x = 0; x < w; ++x) {
            float sum[3] = {0, 0, 0};
            const Taps& t = across[x];
            for (size_t k = 0; k < t.weights.size(); ++k)
                for (size_t c = 0; c < 3; ++c) sum[c] += t.weights[k] * src[3 * (static_cast<size_t>(t.first) + k) + c];
            for (size_t c = 0; c < 3; ++c) rows[(y * w + x) * 3 + c] = sum[c];
        }
    }
    RgbImage out{width, height, std::vector<uint8_t>(w * static_cast<size_t>(height) * 3)};
    std::vector<float> line(w * 3);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        const Taps& t = down[y];
        for (size_t k = 0; k < t.weights.size(); ++k) {
            // Adds whole rows at a time, so memory is read in order and not column by column.
            const float* src = &rows[(static_cast<size_t>(t.first) + k) * w * 3];
            for (size_t i = 0; i < w * 3; ++i) line[i] += t.weights[k] * src[i];
        }
        for (size_t i = 0; i < w * 3; ++i) out.rgb[y * w * 3 + i] = to_byte(line[i]);
    }
    return out;
}

uint32_t key_of(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

// Squared, as it is only compared; at most 3 * 255 * 255 = 195075.
long distance(const uint8_t* p, const Rgb& c) {
    const long dr = p[0] - c[0], dg = p[1] - c[1], db = p[2] - c[2];
    return dr * dr + dg * dg + db * db;
}

// On a tie the lower index stays.
uint8_t nearest(const uint8_t* p, const std::array<Rgb, 16>& colours) {
    uint8_t best = 0;
    long best_distance = distance(p, colours[0]);
    for (uint8_t k = 1; k < 16; ++k)
        if (long d = distance(p, colours[k]); d < best_distance) best_distance = d, best = k;
    return best;
}

// A picture of 16 colours or fewer: those colours, in order of appearance.
bool own_colours(const RgbImage& picture, Quantized& out) {
    // When it returns false, the output is partly filled; quantize then replaces both the colours
    // and the image.
    std::unordered_map<uint32_t, uint8_t> seen;
    out.image = {picture.width, picture.height, std::vector<uint8_t>(picture.rgb.size() / 3)};
    for (size_t i = 0; i < out.image.pixels.size(); ++i) {
        const uint8_t* p = &picture.rgb[3 * i];
        // The size is taken before the insertion, so the first colour gets index 0. A colour seen
        // before keeps its index.
        auto [at, added] = seen.try_emplace(key_of(p), static_cast<uint8_t>(seen.size()));
        if (added) {
            // Leaves before a 17th colour would be written past the end of the palette.
            if (seen.size() > 16) return false;
            out.colours[at->second] = {p[0], p[1], p[2]};
        }
        out.image.pixels[i] = at->second;
    }
    for (size_t k = seen.size(); k < 16; ++k) out.colours[k] = {0, 0, 0};
    return true;
}

struct Free {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
using Attr = std::unique_ptr<liq_attr, Free>;
using LiqImage = std::unique_ptr<liq_image, Free>;
using Result = std::unique_ptr<liq_result, Free>;

Attr sixteen_colours() {
    Attr attr(liq_attr_create());
    liq_set_max_colors(attr.get(), 16);
    return attr;
}

std::vector<uint8_t> rgba_of(const RgbImage& picture) {
    // Filled with 255 and only three bytes of each four copied over, so every pixel is opaque.
    std::vector<uint8_t> rgba(picture.rgb.size() / 3 * 4, 255);
    for (size_t i = 0; i < picture.rgb.size() / 3; ++i) std::copy_n(&picture.rgb[3 * i], 3, &rgba[4 * i]);
    return rgba;
}

// libimagequant's 16 colours for the picture; a ramp of greys if it finds none.
std::array<Rgb, 16> library_palette(const RgbImage& picture, const std::vector<uint8_t>& rgba) {
    std::array<Rgb, 16> palette{};
    // The ramp runs from 0 to 15 * 17 = 255. If the library finds fewer than 16 colours, the greys
    // in the remaining places are starting points for refine.
    for (size_t k = 0; k < 16; ++k) palette[k].fill(static_cast<uint8_t>(k * 17));
    Attr attr = sixteen_colours();
    LiqImage image(liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
    liq_result* made = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK) return palette;
    Result result(made);
    const liq_palette* found = liq_get_palette(result.get());
    for (size_t k = 0; k < std::min<size_t>(16, found->count); ++k)
        palette[k] = {found->entries[k].r, found->entries[k].g, found->entries[k].b};
    return palette;
}

// The picture's colours gathered in the adapter's 6-bit cells: the mean
// colour of each cell and how many pixels it holds.
struct Cell {
    float colour[3];
    float weight;
};

std::vector<Cell> colour_cells(const RgbImage& picture) {
    // 64 * 64 * 64 cells, one for each colour of 6 bits a channel.
    std::vector<std::array<uint32_t, 4>> sums(size_t{1} << 18);
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        const uint8_t* p = &picture.rgb[i];
        // The top 6 bits of each channel form the index: (255, 0, 4) falls into 63 * 4096 + 0 + 1
        // = 258049.
        auto& s = sums[size_t{p[0]} >> 2 << 12 | size_t{p[1]} >> 2 << 6 | size_t{p[2]} >> 2];
        s[0] += p[0], s[1] += p[1], s[2] += p[2], s[3] += 1;
    }
    std::vector<Cell> cells;
    for (const auto& s : sums)
        if (s[3] != 0) {
            const float n = static_cast<float>(s[3]);
            cells.push_back(
                {{static_cast<float>(s[0]) / n, static_cast<float>(s[1]) / n, static_cast<float>(s[2]) / n}, n});
        }
    return cells;
}

// Lloyd's k-means from the library's palette: each colour moves to the
// mean of the picture's colours nearest to it, which lowers the squared
// error of the undithered picture at every round.
void refine(std::array<Rgb, 16>& palette, const std::vector<Cell>& cells, int rounds) {
    // Floats, so that small moves are not lost between rounds; the colours are brought to the
    // adapter's steps only at the end.
    float centres[16][3];
    for (size_t k = 0; k < 16; ++k)
        for (size_t c = 0; c < 3; ++c) centres[k][c] = palette[k][c];
    for (int round = 0; round < rounds; ++round) {
        double sums[16][4] = {};
        for (const Cell& cell : cells) {
            size_t best = 0;
            float best_distance = 1e30f;
            for (size_t k = 0; k < 16; ++k) {
                const float dr = cell.colour[0] - centres[k][0], dg = cell.colour[1] - centres[k][1],
                            db = cell.colour[2] - centres[k][2];
                if (float d = dr * dr + dg * dg + db * db; d < best_distance) best_distance = d, best = k;
            }
            // Weighted by pixels, so a cell of 100 pixels pulls as hard as 100 cells of one.
            for (size_t c = 0; c < 3; ++c) sums[best][c] += double{cell.weight} * cell.colour[c];
            sums[best][3] += cell.weight;
        }
        // A colour that no cell is nearest to stays where it was, as there is no mean to divide
        // out.
        for (size_t k = 0; k < 16; ++k)
            if (sums[k][3] > 0)
                for (size_t c = 0; c < 3; ++c) centres[k][c] = static_cast<float>(sums[k][c] / sums[k][3]);
    }
    for (size_t k = 0; k < 16; ++k)
        palette[k] = on_adapter({to_byte(centres[k][0]), to_byte(centres[k][1]), to_byte(centres[k][2])});
}

// Error diffusion between the given colours, by libimagequant (which
// dithers less where edges are, so lines stay clean); the palette is
// taken back as the library holds it.
bool dither_into(const RgbImage& picture, const std::vector<uint8_t>& rgba, Quantized& q) {
    // The colours in q change only after the last step that can fail, so after false the caller
    // still has the refined palette to map with.
    Attr attr = sixteen_colours();
    LiqImage image(liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
    if (!image) return false;
    // As many fixed colours as the limit allows, so that the library works with this palette and
    // not one of its own.
    for (const Rgb& c : q.colours) liq_image_add_fixed_color(image.get(), {c[0], c[1], c[2], 255});
    liq_result* made = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK) return false;
    Result result(made);
    liq_set_dithering_level(result.get(), 1.0f);
    q.image = {picture.width, picture.height, std::vector<uint8_t>(rgba.size() / 4)};
    if (liq_write_remapped_image(result.get(), image.get(), q.image.pixels.data(), q.image.pixels.size()) != LIQ_OK)
        return false;
    // The indices just written follow the library's order of the palette, which need not be the
    // order the colours were added in.
    const liq_palette* used = liq_get_palette(result.get());
    for (size_t k = 0; k < 16; ++k)
        q.colours[k] =
            k < used->count ? on_adapter({used->entries[k].r, used->entries[k].g, used->entries[k].b}) : Rgb{0, 0, 0};
    return true;
}

void map_to_nearest(const RgbImage& picture, Quantized& q) {
    q.image = {picture.width, picture.height, std::vector<uint8_t>(picture.rgb.size() / 3)};
    for (size_t i = 0; i < q.image.pixels.size(); ++i) q.image.pixels[i] = nearest(&picture.rgb[3 * i], q.colours);
}

// Darkest colour first, lightest last.
void order_by_lightness(Quantized& q) {
    // order[k] is the old index of the colour that goes to k, and place is its inverse. If old
    // colour 5 is the darkest, order[0] is 5, place[5] is 0, and pixels of 5 become 0.
    std::array<uint8_t, 16> order;
    std::iota(order.begin(), order.end(), uint8_t{0});
    auto lightness = [&](uint8_t k) {
        const Rgb& c = q.colours[k];
        return 299 * c[0] + 587 * c[1] + 114 * c[2];
    };
    // Stable, so colours of equal lightness keep their order.
    std::stable_sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) { return lightness(a) < lightness(b); });
    std::array<uint8_t, 16> place{};
    std::array<Rgb, 16> colours{};
    for (uint8_t k = 0; k < 16; ++k) place[order[k]] = k, colours[k] = q.colours[order[k]];
    q.colours = colours;
    for (uint8_t& p : q.image.pixels) p = place[p];
}

}  // namespace

Rgb on_adapter(const Rgb& colour) {
    // Adding 127 rounds to the nearest step: 128 gives 8191 / 255 = 32, and 255 gives 63.
    auto six = [](uint8_t v) { return (v * 63 + 127) / 255; };
    return pictures::rgb_of_dac(six(colour[0]), six(colour[1]), six(colour[2]));
}

// The tighter side sets the scale. A photo of 4000 by 3000 is scaled by 464 / 3000 to 619 by 464,
// with 10 black columns on the left and 11 on the right.
RgbImage fit(const RgbImage& photo) {
    const double scale =
        std::min(static_cast<double>(slide_width) / photo.width, static_cast<double>(slide_height) / photo.height);
    // At least 1, as a very long, thin picture would otherwise round to nothing.
    const int width = std::clamp(static_cast<int>(std::lround(photo.width * scale)), 1, slide_width);
    const int height = std::clamp(static_cast<int>(std::lround(photo.height * scale)), 1, slide_height);
    const RgbImage inner = width == photo.width && height == photo.height ? photo : resample(photo, width, height);
    // The vector starts as zeros, which is the black around the picture.
    RgbImage slide{slide_width, slide_height, std::vector<uint8_t>(size_t{slide_width} * slide_height * 3)};
    const size_t left = static_cast<size_t>((slide_width - width) / 2),
                 top = static_cast<size_t>((slide_height - height) / 2);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        std::copy_n(&inner.rgb[y * static_cast<size_t>(width) * 3], static_cast<size_t>(width) * 3,
                    &slide.rgb[((top + y) * slide_width + left) * 3]);
    return slide;
}

// A plain lookup, so each index must be below 16.
RgbImage shown(const Quantized& q) {
    RgbImage out{q.image.width, q.image.height, std::vector<uint8_t>(q.image.pixels.size() * 3)};
    for (size_t i = 0; i < q.image.pixels.size(); ++i)
        std::copy_n(q.colours[q.image.pixels[i]].begin(), 3, &out.rgb[3 * i]);
    return out;
}

Quantized quantize(const RgbImage& fitted, bool dither) {
    // qvlslides makes its slides side by side, one a thread: the library's
    // own threads would only wait on each other (and spin while they wait).
    omp_set_num_threads(1);
    Quantized q;
    // Exact colours need no dithering, so the dither flag has no effect on this path.
    if (own_colours(fitted, q)) {
        for (Rgb& c : q.colours) c = on_adapter(c);
        order_by_lightness(q);
        return q;
    }
    const std::vector<uint8_t> rgba = rgba_of(fitted);
    q.colours = library_palette(fitted, rgba);
    refine(q.colours, colour_cells(fitted), 12);
    // If the library fails to dither, the slide is still made, with plain nearest colours.
    if (!dither || !dither_into(fitted, rgba, q)) map_to_nearest(fitted, q);
    // Comes last, as the mapping before it writes indices in its own palette's order.
    order_by_lightness(q);
    return q;
}

}  // namespace slide_picture
