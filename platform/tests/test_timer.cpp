// The one program clock: what each kind of pause and drawing costs.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/timer.h"

namespace {

TEST(Timer, EachCostTakesItsOwnTimeAtEveryPace) {
    backend::use(backend::headless());
    struct Case {
        void (*spend)(long);
        long amount;
        double seconds;  // at pace 1 and at pace 2 alike: the pace is real time only
    };
    for (double pace : {1.0, 2.0}) {
        for (Case c : {Case{timer::count_pause, 2000, 0.2}, Case{timer::count_pause, 7000, 0.7},
                       Case{timer::charge_pixels, 1000, 0.0005}, Case{timer::charge_bytes, 1000, 0.001},
                       Case{timer::count_pause, -5, 0.0}}) {
            timer::reset(0.0, pace);
            c.spend(c.amount);
            EXPECT_DOUBLE_EQ(timer::now(), c.seconds) << c.amount;
        }
    }
    timer::reset();
}

}  // namespace
