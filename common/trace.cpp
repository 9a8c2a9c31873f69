#include "trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "timer.h"

namespace trace {
namespace {
struct TraceState {
    int fd = -1;
};
TraceState state;
}  // namespace

void open(const char* path) {
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
    if (path == nullptr || *path == '\0') return;
    // Appending with O_APPEND keeps the lines of programs that start one
    // another in place in one file, in order.
    state.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool enabled() { return state.fd >= 0; }

void event(std::string_view text) {
    if (state.fd < 0) return;
    char stamp[32];
    int n = std::snprintf(stamp, sizeof stamp, "%.3f ", timer::now());
    std::string line(stamp, static_cast<size_t>(n));
    line.append(text);
    line.push_back('\n');
    // One write per line: nothing is lost when the process is replaced.
    ssize_t written = ::write(state.fd, line.data(), line.size());
    (void)written;
}

}  // namespace trace
