#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/timer.h"

namespace trace {
namespace {
struct TraceState {
    int fd = -1;
    std::string path;
};
TraceState state;

// A trace that cannot be written is said once, as the other settings do,
// and then no longer tried: the program runs on without it.
void give_up(const char* what) {
    std::fprintf(stderr, "QVL_TRACE: cannot %s \"%s\" (%s); nothing more is traced\n", what, state.path.c_str(),
                 std::strerror(errno));
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
}
}  // namespace

void open(const char* path) {
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
    if (path == nullptr || *path == '\0') return;
    // Appending with O_APPEND keeps the lines of programs that start one
    // another in place in one file, in order.
    state.path = path;
    state.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (state.fd < 0) give_up("open");
}

bool enabled() { return state.fd >= 0; }

void event(std::string_view text) {
    if (state.fd < 0) return;
    // Room for any clock a double can hold, so the line is always whole.
    char stamp[std::numeric_limits<double>::max_exponent10 + 16];
    int n = std::snprintf(stamp, sizeof stamp, "%.3f ", timer::now());
    if (n < 0) n = 0;
    std::string line(stamp, std::min(static_cast<size_t>(n), sizeof stamp - 1));
    line.append(text);
    line.push_back('\n');
    // One write per line: nothing is lost when the process is replaced.
    ssize_t written = ::write(state.fd, line.data(), line.size());
    if (written != static_cast<ssize_t>(line.size())) {
        if (written >= 0) errno = ENOSPC;  // a short write: the disc is full
        give_up("write to");
    }
}

}  // namespace trace
