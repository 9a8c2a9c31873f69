// The trace file: one whole line per event, program clock first.
#include <gtest/gtest.h>

#include <string>

#include "platform/timer.h"
#include "platform/trace.h"
#include "testing/run_program.h"

namespace {

TEST(Trace, EveryLineIsWholeWhateverTheClockShows) {
    const auto path = testing_support::scratch_dir("trace") / "trace.log";
    struct Case {
        double clock;
        const char* line;
    };
    // The clock is rounded to three decimals, so 12.3456 shows as 12.346. At 1e27 the nearest
    // double has 28 digits before the point, and the line must still come out uncut.
    for (Case c : {Case{0.0, "0.000 beep\n"}, Case{12.3456, "12.346 beep\n"},
                   Case{1e27, "1000000000000000013287555072.000 beep\n"}}) {
        // Without the previous case's file, the exact comparison sees one event.
        std::filesystem::remove(path);
        timer::reset(c.clock, 0.0);
        trace::open(path.c_str());
        trace::event("beep");
        trace::open(nullptr);
        EXPECT_EQ(testing_support::read_file(path), c.line);
    }
    timer::reset();
}

}  // namespace
