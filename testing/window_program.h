// For end-to-end tests of programs in a real window: a program started in
// the background on the suite's Xvfb server (xvfb.h), its window found
// with xdotool and closed as a window manager's close button does.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "testing/run_program.h"
#include "testing/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>

namespace testing_support {

// Blocks until the command closes its standard output. A pipe that cannot be opened gives the same
// empty string as a command that prints nothing.
inline std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    return out;
}

// The condition is tested before the clock, so one that already holds succeeds even with 0
// seconds, and after the last sleep it gets one more test although the deadline may have passed.
inline bool wait_until(const std::function<bool()>& ready, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A program running in a window; ended by the test if it outlives it.
struct Running {
    // Above 0 while there is a child to reap; -1 before the start, after a failed fork and once
    // wait_exit has collected the child.
    pid_t pid = -1;
    fs::path dir;
    int exit_code = -1;

    bool wait_exit(double seconds) {
        bool ended = wait_until(
            [&] {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != pid) return false;
                // A death by signal is reported as a shell does, so SIGKILL (9) gives 137.
                exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                // Keeps the destructor from signalling a process number the system may have given
                // to another process since.
                pid = -1;
                return true;
            },
            seconds);
        return ended;
    }
    ~Running() {
        if (pid > 0) {
            // SIGKILL cannot be caught, so the blocking waitpid comes to an end; without that call
            // a zombie would stay until the test process exits.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string trace() const { return testing_support::read_file(dir / "trace.log"); }
};

// Returns right after the fork, before a window exists; window_of does that waiting. The child
// changes directory before it uses either path, so both must be absolute. Its failures show as
// exit codes: 126 for the directory, 127 for the program.
inline void start_program(Running& run, const fs::path& program, const fs::path& dir, const std::string& keys,
                          const std::map<std::string, std::string>& env = {}) {
    run.dir = dir;
    run.pid = fork();
    if (run.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        int errors = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 1);
        dup2(errors, 2);
        setenv("QVL_DISPLAY", "window", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QVL_KEYS", keys.c_str(), 1);
        setenv("QVL_SNAP_DIR", dir.c_str(), 1);
        setenv("QVL_TRACE", (dir / "trace.log").c_str(), 1);
        unsetenv("QVL_WINDOW_GEOMETRY");
#if defined(__SANITIZE_ADDRESS__)
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan.empty() ? asan : asan + ":").append("detect_leaks=0").c_str(), 1);
#endif
        // Applied last and overwriting, so a caller's entry beats the settings above; one for
        // ASAN_OPTIONS replaces the joined string whole.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

// With --sync xdotool waits for a visible window, and timeout ends that wait after 10 seconds,
// which gives an empty string. Of several ids, one to a line, the first is taken.
inline std::string window_of(pid_t pid) {
    std::string found =
        shell("timeout 10 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    return found.substr(0, found.find('\n'));
}

// The window manager's close button: WM_DELETE_WINDOW from another client.
// Xlib is taken at run time, as SDL itself does, so the test needs no link.
inline bool ask_window_to_close(const std::string& window) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (xlib == nullptr) return false;
    auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    auto send_event = reinterpret_cast<decltype(&XSendEvent)>(dlsym(xlib, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
    auto close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    bool sent = false;
    if (open_display && intern_atom && send_event && flush && close_display) {
        if (Display* display = open_display(xserver.display.c_str())) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.display = display;
            // Expects a decimal id; stoul throws on the empty string that window_of gives for no
            // window, so callers must check for it first.
            event.xclient.window = std::stoul(window);
            event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", 0);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", 0));
            // With an empty event mask the server delivers to the client that created the window.
            // Success here does not mean that the program has closed; wait_exit tells that.
            sent = send_event(display, event.xclient.window, 0, NoEventMask, &event) != 0;
            flush(display);
            close_display(display);
        }
    }
    dlclose(xlib);
    return sent;
}

}  // namespace testing_support
