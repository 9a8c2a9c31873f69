// A file size limit for this process, the way tests make a disc "full" at
// a byte they choose: writes past it fail (SIGXFSZ ignored, so they fail
// with EFBIG instead of ending the test). lift() or the end of the scope
// puts the old limit and signal handling back.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

class FileSizeLimit {
  public:
    FileSizeLimit() = default;
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { lift(); }

    // False when the limit could not be set; nothing is changed then.
    bool set(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return false;
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
            std::signal(SIGXFSZ, old_handler_);
            return false;
        }
        active_ = true;
        return true;
    }

    void lift() {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
        active_ = false;
    }

  private:
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool active_ = false;
};

}  // namespace testing_support
