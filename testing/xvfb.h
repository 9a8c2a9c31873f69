// For tests of the window: one private Xvfb server per test process, found
// through -displayfd so that parallel runs never fight over a display number.
// -noreset: an X server resets when its last client leaves, refusing
// connections for a moment and forgetting its keyboard layout, which
// windows opened one after another must not race with.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testing_support {

struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
    std::string failure;
};
inline XServer xserver;

// Starts the server (once) and points DISPLAY at it; on failure `failure`
// says why and DISPLAY is left alone.
inline void start_xserver() {
    if (!xserver.display.empty() || !xserver.failure.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) {
        xserver.failure = "no pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid > 0 && std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
        if (poll(&wait, 1, 200) <= 0) continue;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (pid < 0 || number.find('\n') == std::string::npos) {
        xserver.failure = pid < 0 ? "fork failed" : "Xvfb (package xvfb) did not report a display";
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return;
    }
    xserver.pid = pid;
    xserver.display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", xserver.display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
}

inline void stop_xserver() {
    if (xserver.pid > 0) {
        kill(xserver.pid, SIGTERM);
        waitpid(xserver.pid, nullptr, 0);
    }
    xserver = XServer{};
}

}  // namespace testing_support
