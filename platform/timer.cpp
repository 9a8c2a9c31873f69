#include "platform/timer.h"

#include <chrono>
#include <cmath>

#include "platform/backend.h"

namespace timer {
namespace {

using Clock = std::chrono::steady_clock;

struct TimerState {
    double now = 0.0;    // program seconds
    double speed = 1.0;  // program seconds per real second; 0: never wait
    // Real time and program time at the last point where the two were
    // put in step; an interactive back end sleeps to keep them there.
    Clock::time_point real_base = Clock::now();
    double program_base = 0.0;
};
TimerState state;

double real_seconds_since_base() { return std::chrono::duration<double>(Clock::now() - state.real_base).count(); }

// Sleeping is only worth it past a couple of milliseconds.
constexpr double smallest_sleep = 0.002;
}  // namespace

double now() { return state.now; }
double speed() { return state.speed; }

void reset(double start, double pace) {
    state = TimerState{};
    state.now = start;
    state.program_base = start;
    state.speed = pace >= 0 && std::isfinite(pace) ? pace : 1.0;
}

void advance(double seconds) {
    if (seconds > 0) state.now += seconds;
    sync();
}

void count_pause(long n) {
    if (n > 0) advance(static_cast<double>(n) * seconds_per_count);
}

void charge_pixels(long pixels) {
    if (pixels > 0) advance(static_cast<double>(pixels) * seconds_per_pixel);
}

void charge_bytes(long bytes) {
    if (bytes > 0) advance(static_cast<double>(bytes) * seconds_per_byte);
}

void sync() {
    const backend::Backend& shown = backend::current();
    shown.present();
    if (!shown.interactive) return;
    if (state.speed <= 0) {
        state.real_base = Clock::now();
        state.program_base = state.now;
        return;
    }
    for (;;) {
        double ahead = (state.now - state.program_base) / state.speed - real_seconds_since_base();
        if (ahead < -0.25) {
            // The program was held up (a real key wait, a slow disc): take
            // the lag as lost instead of rushing to catch up.
            state.real_base = Clock::now();
            state.program_base = state.now;
            return;
        }
        if (ahead < smallest_sleep) return;
        backend::pump(ahead);
        shown.present();
    }
}

void follow_real_time() {
    if (state.speed <= 0) return;
    double real = real_seconds_since_base();
    double target = state.program_base + real * state.speed;
    if (target > state.now) state.now = target;
}

}  // namespace timer
