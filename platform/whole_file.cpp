/*
 * Replaces a file's contents through a temporary neighbour, and reads regular files into memory.
 * write() first looks at what the path names: an existing target that is not a regular file is
 * written in place or refused, otherwise the temporary is filled, closed and only then renamed
 * over the target. Reading goes through open_regular(), which judges the descriptor it has opened.
 * Failures travel in errno until reason() turns them into text, so later system calls must not
 * overwrite it first.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace whole_file {
namespace {

// The system may take only part of the bytes, so the loop goes on from done: after 4096 of 10000,
// the next call offers the other 5904. A call interrupted by a signal (EINTR) is simply repeated,
// and empty input succeeds without a call.
bool write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        } else if (n == 0) {
            // A zero result sets no errno and could repeat for ever, so it ends here with a reason
            // the caller can print.
            errno = ENOSPC;
            return false;
        }
    }
    return true;
}

std::string reason(const std::string& what, const std::string& path, const char* why) {
    return what + " " + path + ": " + why;
}

// A device or a FIFO takes the bytes as they come; it is never replaced by
// a plain file. A FIFO is opened without waiting: with no reader there is
// nobody to write to, and the open fails instead of holding the writer.
bool write_in_place(const std::string& path, const struct stat& target, std::string_view bytes, std::string& error) {
    if (!S_ISCHR(target.st_mode) && !S_ISFIFO(target.st_mode)) {
        error = reason("cannot write", path, S_ISDIR(target.st_mode) ? "a directory" : "not a regular file");
        errno = EISDIR;
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot write", path, errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno));
        return false;
    }
    // Non-blocking mode is wanted for the open alone. Left on, a full FIFO would fail the write
    // with EAGAIN instead of waiting for its reader.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    bool written = write_all(fd, bytes);
    const int failure = errno;
    if (::close(fd) != 0 && written) written = false;
    if (!written) error = reason("cannot write", path, std::strerror(failure));
    return written;
}

// A temporary file of its own beside the target: made with O_EXCL, so that
// neither an existing file nor a link planted at the name is ever written.
int fresh_temporary(const std::string& path, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken leads to the next attempt; any other failure returns at once
        // with its errno intact for the caller.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool write(const std::string& path, std::string_view bytes, std::string& error) {
    struct stat target {};
    // A stat that fails, as for a target that does not exist yet, also goes on to the temporary
    // file.
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
        return write_in_place(path, target, bytes, error);
    std::string temporary;
    int fd = fresh_temporary(path, temporary);
    if (fd < 0) {
        error = reason("cannot write", path, std::strerror(errno));
        return false;
    }
    bool written = write_all(fd, bytes);
    // Saved at once, because the close and the unlink below may change errno.
    int failure = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    // The rename comes after a successful close, since some write errors show only there. Both
    // names lie in one directory, so the target is swapped in one step.
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        error = reason("cannot write", path, std::strerror(failure));
        errno = failure;
    }
    return written;
}

int open_regular(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    // The type is checked on the open descriptor, so the file judged is the very one handed back,
    // even if the path changes meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    why = S_ISDIR(info.st_mode) ? "a directory" : "not a regular file";
    ::close(fd);
    return -1;
}

bool read(const std::string& path, std::string& bytes, std::string& error) {
    bytes.clear();
    std::string why;
    int fd = open_regular(path, why);
    if (fd < 0) {
        error = reason("cannot read", path, why.c_str());
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = reason("cannot read", path, std::strerror(errno));
            ::close(fd);
            // Bytes gathered before the error are dropped, so a failure never passes for a short
            // file.
            bytes.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace whole_file
