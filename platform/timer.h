// The one program clock. Every pause runs on it: timed waits, counted
// pauses, and the cost of drawing. In a window it is kept in step with real
// time (the back end sleeps when the program is ahead); headless it never
// sleeps. QVL_SPEED sets the pace: 1 normal, 2 twice as fast, 0 no pauses.
#pragma once

namespace timer {

double now();  // program seconds since the start of the first program

// A counting loop "from 1 to n" of the original: pure busy waiting there.
void count_pause(long n);

// The cost of drawing: pixels written to the screen, bytes of picture data.
void charge_pixels(long pixels);
void charge_bytes(long bytes);

// Lets program time pass (a timed wait that nothing ended).
void advance(double seconds);

// Real-time sync point: presents the screen and, in a window, sleeps
// until real time catches up with program time.
void sync();

// In a window, while the program waits for the real keyboard, its clock
// moves on with real time.
void follow_real_time();

double speed();
void reset(double start = 0.0, double speed = 1.0);

// Seconds of program time per unit of cost, at pace 1. A count is what one
// pass of the original's counting loops cost on a PC of its day: the menu's
// opening (27000 counts after its one-second wait) so takes a few seconds.
inline constexpr double seconds_per_count = 100e-6;
inline constexpr double seconds_per_pixel = 0.5e-6;
inline constexpr double seconds_per_byte = 1e-6;

}  // namespace timer
