// A program in a window on a private Xvfb, as a user starts it: the time
// from the start of the process to its window on the screen (the X server
// reporting it mapped), and, a moment later, its peak memory (VmHWM) and
// threads. Each iteration is one start of the echo test program. Then the
// share of a core the program takes while it waits for a key.
#include <benchmark/benchmark.h>

#if defined(QVL_HAVE_WINDOW)

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "testing/run_program.h"
#include "testing/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status, as a number (kB for the memory fields).
long status_field(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

// User and system time of a process so far, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 14 and 15; the name in brackets ends at the last ')'.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Waits for a top-level window to be mapped on `display`; false after 10 s.
bool window_mapped(Display* display) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) return true;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 100);
    }
    return false;
}

void BM_WindowStart(benchmark::State& state) {
    testing_support::start_xserver();
    const testing_support::XServer& server = testing_support::xserver;
    if (server.display.empty()) {
        state.SkipWithError(server.failure.c_str());
        return;
    }
    Display* display = XOpenDisplay(server.display.c_str());
    if (display == nullptr) {
        state.SkipWithError("cannot connect to Xvfb");
        testing_support::stop_xserver();
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    auto dir = testing_support::scratch_dir("bench-window");
    long peak_kib = 0, threads = 0;
    double slowest = 0, idle_seconds = 0, idle_cpu = 0;
    for (auto _ : state) {
        auto from = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("QVL_DISPLAY", "window", 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("QVL_KEYS", "", 1);
            unsetenv("QVL_WINDOW_GEOMETRY");
            execl(QVL_ECHO_PROGRAM, QVL_ECHO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        bool mapped = window_mapped(display);
        double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        // The program settles into its key wait; then its peak and threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peak_kib = std::max(peak_kib, status_field(pid, "VmHWM"));
        threads = std::max(threads, status_field(pid, "Threads"));
        if (mapped && idle_seconds == 0) {
            // Once: a few seconds of the program waiting for a key.
            const long before = cpu_ticks(pid);
            const auto idle_from = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            idle_seconds = std::chrono::duration<double>(Clock::now() - idle_from).count();
            idle_cpu = static_cast<double>(cpu_ticks(pid) - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!mapped) {
            state.SkipWithError("no window was mapped");
            break;
        }
        // Let the unmapping go by before the next start.
        XSync(display, True);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["slowest_ms"] = slowest * 1000.0;
    state.counters["idle_cpu_percent"] = idle_seconds > 0 ? 100.0 * idle_cpu / idle_seconds : 0.0;
    XCloseDisplay(display);
    testing_support::stop_xserver();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_WindowStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
