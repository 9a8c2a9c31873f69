// Where a person waits, measured as they would feel it, each beside its
// anchor in the same run:
//   KeyToFrame   keys typed through the X server (XTEST) into the echo test
//                program's window, to the frame that shows the key's line
//                (XDamage on the window): median, p90, p99, and how many
//                keys came in more than one frame; keys 0.3 to 1 s apart and
//                2 s apart. Anchor: a plain SDL2 window answering keys at
//                once (anchors/plain_sdl_window).
//   FirstScreen  exec to the first screen presented in a window (QVL_SPEED=0,
//                so no paced program time), and whether any frame before it
//                was blank.
//   HandOff      in a window, a key that starts the next program to that
//                program's first screen presented.
//   HeadlessStart  a headless program starting the next in its place, exec
//                to exec: a chain of 40 starts less a chain of none, per
//                start. Anchor: a plain program starting itself in place
//                (anchors/plain_self_exec).
//   WakeUps      wake-ups a second (voluntary context switches) once the
//                screen stood still: the echo program polling the keyboard,
//                the menu's main menu, the installer's task menu and its
//                name prompt, the echo program after its bell, and the
//                anchor window.
// All on a private Xvfb; programs run from a scratch copy.
#include <benchmark/benchmark.h>

#if defined(QVL_HAVE_WINDOW)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/run_program.h"
#include "testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path echo_program = QVL_ECHO_PROGRAM;
const fs::path bin_dir = QVL_BIN_DIR;
const fs::path anchors = QVL_ANCHOR_DIR;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The X side: the server's events about top-level windows and damage.
struct Watcher {
    Display* display = nullptr;
    int damage_event = 0;
    Damage root_damage = 0;

    bool open() {
        // A window gone before it was looked at is no failure of the run.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(testing_support::xserver.display.c_str());
        if (display == nullptr) return false;
        int error = 0, major = 0, minor = 0, opcode = 0;
        if (!XDamageQueryExtension(display, &damage_event, &error) ||
            !XTestQueryExtension(display, &opcode, &error, &major, &minor))
            return false;
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        // Damage on the root reports what every window draws.
        root_damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
        XSync(display, False);
        return true;
    }
    ~Watcher() {
        if (display != nullptr) XCloseDisplay(display);
    }

    // The next event by `until`; nothing when time ran out.
    std::optional<XEvent> next(Clock::time_point until) {
        for (;;) {
            if (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damage_event + XDamageNotify)
                    XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent&>(event).damage, None, None);
                return event;
            }
            double left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left) + 1);
        }
    }
    bool is_damage(const XEvent& event) const { return event.type == damage_event + XDamageNotify; }

    // Waits for a window to be mapped; its id, or 0.
    Window mapped(double seconds) {
        auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (auto event = next(until))
            if (event->type == MapNotify) return event->xmap.window;
        return 0;
    }
    // Lets events go by for a while.
    void drain(double seconds) {
        auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (next(until)) {}
    }
    // Whether the window shows anything but black in its top left corner
    // (where the echo program's first line stands).
    bool shows_something(Window window) {
        XImage* image = XGetImage(display, window, 0, 0, 64, 16, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        bool any = false;
        for (int y = 0; y < 16 && !any; ++y)
            for (int x = 0; x < 64 && !any; ++x) any = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        return any;
    }
    void type(KeySym key) {
        KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
    }
};

// A program run in a window from a scratch directory, ended at the end.
struct Subject {
    pid_t pid = -1;
    fs::path dir;
    ~Subject() { stop(); }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Ends the program, lets the server see its window go, and removes
    // the scratch directory.
    void end(Watcher& watcher) {
        stop();
        watcher.drain(0.2);
        fs::remove_all(dir);
    }
    void start(const fs::path& program, const std::map<std::string, std::string>& env) {
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            setenv("QVL_DISPLAY", "window", 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("QVL_KEYS", "", 1);
            setenv("QVL_WINDOW_GEOMETRY", "0,0,640,480", 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
};

// The echo program and its window module in a scratch directory, with a
// copy under the name it starts on `x`.
fs::path echo_dir(const std::string& label) {
    fs::path dir = testing_support::scratch_dir(label);
    fs::copy_file(echo_program, dir / "QVLECHO.EXE");
    fs::copy_file(echo_program, dir / "ECHO2.EXE");
    fs::copy_file(bin_dir / "qvlwindow.so", dir / "qvlwindow.so");
    return dir;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

bool server_ready(benchmark::State& state, Watcher& watcher) {
    testing_support::start_xserver();
    if (testing_support::xserver.display.empty()) {
        state.SkipWithError(testing_support::xserver.failure.c_str());
        return false;
    }
    if (!watcher.open()) {
        state.SkipWithError("the X server lacks XTEST or DAMAGE");
        return false;
    }
    return true;
}

// --- Key to frame ----------------------------------------------------------

struct KeyFigures {
    std::vector<double> ms;
    int split = 0;         // keys whose change was not all in their first frame
    int extra_frames = 0;  // frames after the first, whatever they showed
    int missed = 0;        // keys that brought no frame within a second
};

// Damage this long after the last is another frame: a program presents at
// most one frame a display refresh (60 Hz), and the rectangles of one
// frame come together.
constexpr double half_frame_ms = 8;

// The window's pixels as the X server holds them.
std::vector<uint32_t> pixels_of(Display* display, Window window) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return pixels;
}

// Types keys at the given spacing into a settled window and times each to
// its first damage. What the window shows then is held against what it
// shows 80 ms later: a key whose change went on after its first frame is
// split.
KeyFigures type_keys(Watcher& watcher, Window window, const std::vector<double>& gaps) {
    KeyFigures figures;
    XSetInputFocus(watcher.display, window, RevertToParent, CurrentTime);
    watcher.drain(0.5);
    // Letters in turn, so that a full screen that scrolls still changes;
    // only those the echo program echoes and nothing more (b, d, t and x
    // ring, list, wait and start the next program).
    const std::string letters = "acefghijklmnopqrsuvwyz";
    size_t next = 0;
    for (double gap : gaps) {
        watcher.drain(gap);
        auto from = Clock::now();
        watcher.type(static_cast<KeySym>(XK_a + (letters[next] - 'a')));
        next = (next + 1) % letters.size();
        double first = -1;
        std::vector<uint32_t> first_frame;
        Clock::time_point last{};
        auto until = from + std::chrono::seconds(1);
        while (auto event = watcher.next(until)) {
            if (!watcher.is_damage(*event)) continue;
            if (first < 0) {
                first = ms_since(from);
                first_frame = pixels_of(watcher.display, window);
                until = Clock::now() + std::chrono::milliseconds(80);
            } else if (std::chrono::duration<double, std::milli>(Clock::now() - last).count() > half_frame_ms) {
                ++figures.extra_frames;
            }
            last = Clock::now();
        }
        if (first < 0) {
            ++figures.missed;
            continue;
        }
        figures.ms.push_back(first);
        // (A window the server could not read back then is not judged.)
        const std::vector<uint32_t> later = pixels_of(watcher.display, window);
        if (!first_frame.empty() && !later.empty() && later != first_frame) ++figures.split;
    }
    return figures;
}

std::vector<double> spacing(int spaced_keys, int slow_keys) {
    std::mt19937 random(20);
    std::uniform_real_distribution<double> typing(0.3, 1.0);
    std::vector<double> gaps;
    for (int i = 0; i < spaced_keys; ++i) gaps.push_back(typing(random));
    for (int i = 0; i < slow_keys; ++i) gaps.push_back(2.0);
    return gaps;
}

void report_keys(benchmark::State& state, const KeyFigures& figures) {
    state.counters["median_ms"] = percentile(figures.ms, 0.5);
    state.counters["p90_ms"] = percentile(figures.ms, 0.9);
    state.counters["p99_ms"] = percentile(figures.ms, 0.99);
    state.counters["split_keys"] = figures.split;
    state.counters["extra_frames"] = figures.extra_frames;
    state.counters["missed_keys"] = figures.missed;
    state.counters["keys"] = static_cast<double>(figures.ms.size());
}

// arg 0: keys 0.3 to 1 s apart; arg 1: keys 2 s apart. The program is the
// echo test program, or with `anchor` the plain SDL2 window.
void key_to_frame(benchmark::State& state, bool anchor) {
    Watcher watcher;
    if (!server_ready(state, watcher)) return;
    const bool slow = state.range(0) == 1;
    KeyFigures all;
    for (auto _ : state) {
        Subject subject;
        subject.dir = echo_dir("bench-keys");
        // Pace 0: the echo program's scrolling, once its screen is full,
        // would put 0.15 s of paced drawing between a key and its frame.
        subject.start(anchor ? anchors / "plain_sdl_window" : subject.dir / "QVLECHO.EXE", {{"QVL_SPEED", "0"}});
        Window window = watcher.mapped(10);
        if (window == 0) {
            state.SkipWithError("no window was mapped");
            break;
        }
        watcher.drain(1.0);  // the screen stands still
        all = type_keys(watcher, window, slow ? spacing(0, 10) : spacing(40, 0));
        state.SetIterationTime(percentile(all.ms, 0.5) / 1000.0);
        subject.end(watcher);
    }
    report_keys(state, all);
}

void BM_KeyToFrame(benchmark::State& state) { key_to_frame(state, false); }
void BM_KeyToFrameAnchorPlainSdlWindow(benchmark::State& state) { key_to_frame(state, true); }

// --- First screen, hand-off -----------------------------------------------

// From `from` to the first damage after `window` was mapped that leaves
// something on its screen; the blank frames before it are counted.
double first_screen_ms(Watcher& watcher, Window window, Clock::time_point from, int& blank_frames) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (auto event = watcher.next(until)) {
        if (event->type == MapNotify) window = event->xmap.window;  // a window made anew
        if (!watcher.is_damage(*event)) continue;
        if (watcher.shows_something(window)) return ms_since(from);
        ++blank_frames;
    }
    return -1;
}

// Times to a first screen over the iterations: `begin` starts what is
// timed in a fresh subject, sets when the timing began and gives the window
// to watch (0 when none came, or with the benchmark's error set).
void first_screens(benchmark::State& state, const std::string& label, const char* failure,
                   const std::function<Window(Watcher&, Subject&, Clock::time_point&)>& begin) {
    Watcher watcher;
    if (!server_ready(state, watcher)) return;
    std::vector<double> ms;
    int blank_frames = 0;
    for (auto _ : state) {
        Subject subject;
        subject.dir = echo_dir(label);
        Clock::time_point from;
        Window window = begin(watcher, subject, from);
        double took = window != 0 ? first_screen_ms(watcher, window, from, blank_frames) : -1;
        if (took < 0) {
            if (!state.error_occurred()) state.SkipWithError(failure);
            break;
        }
        ms.push_back(took);
        state.SetIterationTime(took / 1000.0);
        subject.end(watcher);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["slowest_ms"] = percentile(ms, 1.0);
    state.counters["blank_frames"] = blank_frames;
}

void BM_FirstScreen(benchmark::State& state) {
    first_screens(state, "bench-first", "no first screen",
                  [](Watcher& watcher, Subject& subject, Clock::time_point& from) {
                      from = Clock::now();
                      subject.start(subject.dir / "QVLECHO.EXE", {{"QVL_SPEED", "0"}});
                      return watcher.mapped(10);
                  });
}

void BM_HandOffInAWindow(benchmark::State& state) {
    first_screens(state, "bench-handoff", "the next program showed no screen",
                  [&state](Watcher& watcher, Subject& subject, Clock::time_point& from) -> Window {
                      subject.start(subject.dir / "QVLECHO.EXE", {{"QVL_SPEED", "0"}});
                      Window window = watcher.mapped(10);
                      if (window == 0) {
                          state.SkipWithError("no window was mapped");
                          return 0;
                      }
                      watcher.drain(0.5);
                      XSetInputFocus(watcher.display, window, RevertToParent, CurrentTime);
                      watcher.drain(0.2);
                      from = Clock::now();
                      watcher.type(XK_x);
                      return watcher.mapped(10);
                  });
}

// --- Headless start in place ----------------------------------------------

// Seconds for `program` (with `args`) to run to its end, headless.
double run_seconds(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                   const std::string& keys) {
    auto from = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        setenv("QVL_DISPLAY", "headless", 1);
        setenv("QVL_SPEED", "0", 1);
        setenv("QVL_KEYS", keys.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Milliseconds a start: a chain of `starts` less a chain of none, the
// best of five rounds.
double per_start_ms(const std::function<double(int)>& chain, int starts) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) best = std::min(best, (chain(starts) - chain(0)) / starts * 1000.0);
    return best;
}

void BM_HeadlessStartInPlace(benchmark::State& state) {
    fs::path dir = echo_dir("bench-start");
    constexpr int starts = 40;
    auto echo_chain = [&](int n) {
        std::string keys;
        for (int i = 0; i < n; ++i) keys += "x";
        return run_seconds(dir, (dir / "QVLECHO.EXE").string(), {}, keys + "{Esc}");
    };
    auto plain_chain = [&](int n) {
        return run_seconds(dir, (anchors / "plain_self_exec").string(), {std::to_string(n)}, "");
    };
    double echo = 0, plain = 0;
    for (auto _ : state) {
        echo = per_start_ms(echo_chain, starts);
        plain = per_start_ms(plain_chain, starts);
        state.SetIterationTime(echo / 1000.0);
    }
    state.counters["exec_to_exec_ms"] = echo;
    state.counters["anchor_plain_self_exec_ms"] = plain;
    state.counters["over_anchor_ms"] = echo - plain;
    fs::remove_all(dir);
}

// --- Wake-ups --------------------------------------------------------------

// Of all the program's threads: a sound device's thread wakes too.
long voluntary_switches(pid_t pid) {
    long switches = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches += std::stol(line.substr(24));
    }
    return switches;
}

// Wake-ups a second of a program whose screen stood still, over 5 s.
void wake_ups(benchmark::State& state, const fs::path& program, const std::string& keys, double settle) {
    Watcher watcher;
    if (!server_ready(state, watcher)) return;
    double rate = 0;
    for (auto _ : state) {
        Subject subject;
        subject.dir = echo_dir("bench-wake");
        for (const char* file : {"QVLMENU.EXE", "QVLMENU.QPL", "SLIDEINS.EXE"})
            fs::copy_file(bin_dir / file, subject.dir / file);
        subject.start(program.is_absolute() ? program : subject.dir / program,
                      {{"QVL_KEYS", keys}, {"QVL_SPEED", "0"}});
        if (watcher.mapped(10) == 0) {
            state.SkipWithError("no window was mapped");
            break;
        }
        watcher.drain(settle);
        long before = voluntary_switches(subject.pid);
        auto from = Clock::now();
        watcher.drain(5.0);
        rate = static_cast<double>(voluntary_switches(subject.pid) - before) / (ms_since(from) / 1000.0);
        state.SetIterationTime(1.0 / std::max(rate, 0.001));
        subject.end(watcher);
    }
    state.counters["wake_ups_per_s"] = rate;
}

void BM_WakeUpsEchoPolling(benchmark::State& state) { wake_ups(state, "QVLECHO.EXE", "", 1.5); }
void BM_WakeUpsMainMenu(benchmark::State& state) { wake_ups(state, "QVLMENU.EXE", "", 2.0); }
void BM_WakeUpsTaskMenu(benchmark::State& state) { wake_ups(state, "SLIDEINS.EXE", "", 1.5); }
// The installer's name prompt draws its cursor anew on every poll.
void BM_WakeUpsNamePrompt(benchmark::State& state) { wake_ups(state, "SLIDEINS.EXE", "{Enter}", 1.5); }
// The echo program once its bell (b) has rung and been still for a while.
void BM_WakeUpsAfterTheBell(benchmark::State& state) { wake_ups(state, "QVLECHO.EXE", "b", 3.0); }
void BM_WakeUpsAnchorPlainSdlWindow(benchmark::State& state) { wake_ups(state, anchors / "plain_sdl_window", "", 1.5); }

BENCHMARK(BM_KeyToFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToFrameAnchorPlainSdlWindow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOffInAWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessStartInPlace)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsEchoPolling)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsMainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsTaskMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsNamePrompt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsAfterTheBell)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUpsAnchorPlainSdlWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The server goes with the process.
static const struct StopServer {
    ~StopServer() { testing_support::stop_xserver(); }
} stop_server;

#else

static void BM_KeyToFrame(benchmark::State& state) {
    for (auto _ : state) {}
    state.SkipWithError("built without SDL2: no window back end");
}
BENCHMARK(BM_KeyToFrame);

#endif
