// How long the guide viewer takes to break a guide into screen lines before
// its first page: the largest guide it takes, as one line of words and as
// one line without a blank, against the least any breaking costs, cutting
// the same text into 80-character rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "companions/guide_viewer_internal.h"

namespace {

std::string one_line_of_words() {
    std::string text;
    while (text.size() + 5 <= static_cast<size_t>(guide_viewer::largest_guide_bytes)) text += "word ";
    return text;
}

void report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_ScreenLinesOneLineOfWords(benchmark::State& state) {
    const std::string text = one_line_of_words();
    for (auto _ : state) benchmark::DoNotOptimize(guide_viewer::screen_lines(text));
    report(state, text.size());
}

void BM_ScreenLinesOneLineWithoutBlanks(benchmark::State& state) {
    const std::string text(static_cast<size_t>(guide_viewer::largest_guide_bytes), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(guide_viewer::screen_lines(text));
    report(state, text.size());
}

// The anchor: the same text cut into rows of 80, with nothing looked at.
void BM_PlainRows(benchmark::State& state) {
    const std::string text = one_line_of_words();
    for (auto _ : state) {
        std::vector<guide_viewer::Line> rows;
        for (size_t at = 0; at < text.size(); at += 80) rows.push_back({text.substr(at, 80), false});
        benchmark::DoNotOptimize(rows);
    }
    report(state, text.size());
}

}  // namespace

BENCHMARK(BM_ScreenLinesOneLineOfWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenLinesOneLineWithoutBlanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);
