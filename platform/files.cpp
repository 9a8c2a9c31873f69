#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos_text.h"
#include "platform/trace.h"
#include "platform/whole_file.h"

namespace files {
namespace {

constexpr int highest_number = 255;
constexpr uint8_t ctrl_z = 0x1A;
constexpr size_t text_chunk = 4096;

enum class Mode { closed, random, binary, input, output };

struct OpenFile {
    Mode mode = Mode::closed;
    int fd = -1;
    int record_length = 0;
    bool read_only = false;  // read-only file or write-protected disc
    std::string name;        // as it stands on disc
    // Text input: bytes read ahead, the first of them not yet taken.
    std::vector<uint8_t> ahead;
    size_t ahead_start = 0;
    int64_t read_offset = 0;
    bool source_ended = false;
    // Text output: where the next line goes.
    int64_t write_offset = 0;
    // Made, emptied or written since it was opened: told when it closes.
    bool changed = false;
};

enum class FaultKind { open, write, remove };

struct Fault {
    FaultKind kind;
    std::string name;
};

struct FilesState {
    std::array<OpenFile, highest_number + 1> table;
    std::vector<Fault> faults;
    Error last = Error::none;
    void (*observer)(std::string_view name) = nullptr;
};

FilesState state;

bool fail(Error error) {
    state.last = error;
    return false;
}

bool succeed() {
    state.last = Error::none;
    return true;
}

Error from_errno(int error) {
    switch (error) {
        case ENOENT: return Error::file_not_found;
        case ENOTDIR:
        case ENAMETOOLONG: return Error::path_not_found;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP:  // a link where a plain file stood a moment before
        case ETXTBSY: return Error::access_denied;
        case ENOSPC:
        case EFBIG:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return Error::disk_full;
        default: return Error::device_io;
    }
}

using dos_text::upper;

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// A DOS name ends at its first zero byte (the picture library hands over
// zero-terminated fields). Everything lives in the current directory, so
// anything that names another place is refused.
bool clean_name(std::string_view raw, std::string& name) {
    size_t zero = raw.find('\0');
    if (zero != std::string_view::npos) raw = raw.substr(0, zero);
    name.assign(raw);
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of("/\\:") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return true;
}

// The exact spelling wins; otherwise the first match in sorted order, so
// the choice does not depend on the order the directory lists entries in.
std::string lookup(const std::string& name) {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) {
        // A directory that may not be listed still gives its files by
        // their exact names.
        struct stat info {};
        return ::lstat(name.c_str(), &info) == 0 ? name : "";
    }
    std::vector<std::string> matches;
    bool exact = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view found(entry->d_name);
        if (found == "." || found == "..") continue;
        if (found == name) {
            exact = true;
            break;
        }
        if (same_name(found, name)) matches.emplace_back(found);
    }
    ::closedir(dir);
    if (exact) return name;
    if (matches.empty()) return "";
    return *std::min_element(matches.begin(), matches.end());
}

bool has_fault(FaultKind kind, std::string_view name) {
    return std::any_of(state.faults.begin(), state.faults.end(),
                       [&](const Fault& f) { return f.kind == kind && same_name(f.name, name); });
}

// Write protection is read from the mode bits, not left to the system,
// so that it holds for root as well.
bool disc_protected() {
    struct stat info {};
    if (::stat(".", &info) != 0) return true;
    return (info.st_mode & S_IWUSR) == 0;
}

bool file_protected(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return false;
    return (info.st_mode & S_IWUSR) == 0;
}

OpenFile* slot(int number) {
    if (number < 1 || number > highest_number) return nullptr;
    return &state.table[static_cast<size_t>(number)];
}

OpenFile* open_slot(int number) {
    OpenFile* file = slot(number);
    if (file == nullptr || file->mode == Mode::closed) {
        state.last = Error::bad_file_number;
        return nullptr;
    }
    return file;
}

// Only a regular file is ever opened: a FIFO, a device, a directory or a
// socket is a file that cannot be opened. The kind is looked at before the
// open, so that no device is opened at all, and again on what was opened,
// which is opened without waiting: a FIFO without a writer would hold the
// program at its open forever.
int open_fd(const std::string& name, int flags) {
    struct stat entry {};
    if (::stat(name.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        errno = EACCES;
        return -1;
    }
    int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool plain_file(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The package may stand in a directory that several people share: a
// symbolic link is written through only when it leads to a file of this
// same directory. The name to write a found entry under: the entry itself,
// or for such a link the name of the file it leads to; "" for a link that
// leads anywhere else (or nowhere), which is read through but never
// written. Writes open that name without following a link, so a link
// planted after this look never leads a write out of the directory.
std::string name_to_write(const std::string& found) {
    struct stat entry {};
    if (::lstat(found.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return found;
    char* resolved = ::realpath(found.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string target(resolved);
    std::free(resolved);
    const size_t slash = target.rfind('/');
    const std::string parent = slash == 0 ? "/" : target.substr(0, slash);
    struct stat here {
    }, there{};
    if (::stat(".", &here) != 0 || ::stat(parent.c_str(), &there) != 0 || !same_entry(here, there)) return "";
    return target.substr(slash + 1);
}

bool create_file(const std::string& name, std::string& created, int& fd) {
    if (disc_protected()) return fail(Error::access_denied);
    created.clear();
    for (char c : name) created.push_back(upper(c));
    fd = open_fd(created, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) return fail(from_errno(errno));
    trace::event("create " + created);
    return true;
}

// The common part of every open: number free, name sound, no fault.
bool prepare_open(int number, std::string_view raw, std::string& name, std::string& found) {
    OpenFile* file = slot(number);
    if (file == nullptr || file->mode != Mode::closed) return fail(Error::bad_file_number);
    if (!clean_name(raw, name)) return fail(Error::path_not_found);
    if (has_fault(FaultKind::open, name)) return fail(Error::device_io);
    found = lookup(name);
    return true;
}

bool finish_open(int number, Mode mode, int fd, std::string name, bool read_only, int record_length = 0) {
    if (!plain_file(fd)) {
        ::close(fd);
        return fail(Error::access_denied);
    }
    OpenFile& file = state.table[static_cast<size_t>(number)];
    file = OpenFile{};
    file.mode = mode;
    file.fd = fd;
    file.name = std::move(name);
    file.read_only = read_only;
    file.record_length = record_length;
    return succeed();
}

// A missing file, created empty under its DOS name and opened.
bool open_created(int number, const std::string& name, Mode mode, int record_length = 0) {
    std::string created;
    int fd = -1;
    if (!create_file(name, created, fd)) return false;
    if (!finish_open(number, mode, fd, created, false, record_length)) return false;
    state.table[static_cast<size_t>(number)].changed = true;
    return true;
}

// Random and byte access: a missing file is created empty; one that may
// not be written (read-only, on a write-protected disc, or reached through
// a link that leads out of the directory) is opened for reading only, and
// only its writes fail.
bool open_read_write(int number, std::string_view raw, Mode mode, int record_length) {
    std::string name;
    std::string found;
    if (!prepare_open(number, raw, name, found)) return false;
    if (found.empty()) return open_created(number, name, mode, record_length);
    const std::string writable = name_to_write(found);
    bool read_only = writable.empty() || disc_protected() || file_protected(found);
    int fd = read_only ? -1 : open_fd(writable, O_RDWR | O_NOFOLLOW);
    if (fd < 0) {
        int error = errno;
        if (!read_only && error != EACCES && error != EPERM && error != EROFS) return fail(from_errno(error));
        read_only = true;
        fd = open_fd(found, O_RDONLY);
        if (fd < 0) return fail(from_errno(errno));
    }
    return finish_open(number, mode, fd, found, read_only, record_length);
}

// Writes all of `bytes` at `position` or nothing: when the system gives up
// part way (disc full), the bytes overwritten are put back and the file
// cut to its former length.
bool write_all(OpenFile& file, int64_t position, std::span<const uint8_t> bytes) {
    if (file.read_only) return fail(Error::access_denied);
    if (has_fault(FaultKind::write, file.name)) return fail(Error::device_io);
    if (position < 0 || static_cast<uint64_t>(position) > static_cast<uint64_t>(INT64_MAX) - bytes.size())
        return fail(Error::bad_record_number);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(from_errno(errno));
    const int64_t old_length = info.st_size;
    std::vector<uint8_t> former;
    if (position < old_length) {
        former.resize(
            static_cast<size_t>(std::min<int64_t>(old_length - position, static_cast<int64_t>(bytes.size()))));
        ssize_t got = ::pread(file.fd, former.data(), former.size(), position);
        former.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, position + static_cast<int64_t>(done));
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        Error error = n < 0 ? from_errno(errno) : Error::disk_full;
        if (!former.empty()) {
            ssize_t back = ::pwrite(file.fd, former.data(), former.size(), position);
            (void)back;
        }
        int cut = ::ftruncate(file.fd, old_length);
        (void)cut;
        return fail(error);
    }
    file.changed = true;
    return succeed();
}

void tell_changed(const std::string& name) {
    if (state.observer != nullptr) state.observer(name);
}

bool fill_ahead(OpenFile& file) {
    if (file.source_ended) return true;
    if (file.ahead_start > 0) {
        file.ahead.erase(file.ahead.begin(), file.ahead.begin() + static_cast<long>(file.ahead_start));
        file.ahead_start = 0;
    }
    size_t had = file.ahead.size();
    file.ahead.resize(had + text_chunk);
    ssize_t n;
    do {
        n = ::pread(file.fd, file.ahead.data() + had, text_chunk, file.read_offset);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        file.ahead.resize(had);
        return fail(from_errno(errno));
    }
    file.ahead.resize(had + static_cast<size_t>(n));
    file.read_offset += n;
    if (n == 0) file.source_ended = true;
    return true;
}

// The text ends at the end of the file or at a Ctrl-Z, whichever comes first.
bool text_ended(OpenFile& file, bool& ended) {
    while (file.ahead_start == file.ahead.size() && !file.source_ended) {
        if (!fill_ahead(file)) return false;
    }
    ended = file.ahead_start == file.ahead.size() || file.ahead[file.ahead_start] == ctrl_z;
    return true;
}

bool parse_fault_kind(std::string_view word, FaultKind& kind) {
    if (same_name(word, "open"))
        kind = FaultKind::open;
    else if (same_name(word, "write"))
        kind = FaultKind::write;
    else if (same_name(word, "delete"))
        kind = FaultKind::remove;
    else
        return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    return dos_text::without_trailing_blanks(dos_text::without_leading_blanks(text));
}

}  // namespace

const char* error_text(Error error) {
    switch (error) {
        case Error::none: return "";
        case Error::file_not_found: return "File not found";
        case Error::path_not_found: return "Path not found";
        case Error::access_denied: return "Permission denied";
        case Error::disk_full: return "Disk full";
        case Error::bad_file_number: return "Bad file name or number";
        case Error::bad_record_number: return "Bad record number";
        case Error::input_past_end: return "Input past end of file";
        case Error::device_io: return "Device I/O error";
    }
    return "Device I/O error";
}

Error last_error() { return state.last; }

bool open_random(int number, std::string_view name, int record_length) {
    if (record_length < 1) return fail(Error::bad_record_number);
    return open_read_write(number, name, Mode::random, record_length);
}

bool open_binary(int number, std::string_view name) { return open_read_write(number, name, Mode::binary, 0); }

bool open_input(int number, std::string_view raw) {
    std::string name;
    std::string found;
    if (!prepare_open(number, raw, name, found)) return false;
    if (found.empty()) return fail(Error::file_not_found);
    int fd = open_fd(found, O_RDONLY);
    if (fd < 0) return fail(from_errno(errno));
    return finish_open(number, Mode::input, fd, found, true);
}

bool open_output(int number, std::string_view raw) {
    std::string name;
    std::string found;
    if (!prepare_open(number, raw, name, found)) return false;
    if (found.empty()) return open_created(number, name, Mode::output);
    const std::string writable = name_to_write(found);
    if (writable.empty() || disc_protected() || file_protected(found)) return fail(Error::access_denied);
    int fd = open_fd(writable, O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return fail(from_errno(errno));
    if (::ftruncate(fd, 0) != 0) {
        Error error = from_errno(errno);
        ::close(fd);
        return fail(error);
    }
    if (!finish_open(number, Mode::output, fd, found, false)) return false;
    state.table[static_cast<size_t>(number)].changed = true;
    return true;
}

bool is_open(int number) {
    OpenFile* file = slot(number);
    return file != nullptr && file->mode != Mode::closed;
}

int64_t length(int number) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return -1;
    struct stat info {};
    if (::fstat(file->fd, &info) != 0) {
        state.last = from_errno(errno);
        return -1;
    }
    state.last = Error::none;
    return info.st_size;
}

bool read_record(int number, long record, std::span<uint8_t> buffer) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return false;
    if (file->mode != Mode::random) return fail(Error::bad_file_number);
    if (record < 1 || buffer.size() != static_cast<size_t>(file->record_length)) return fail(Error::bad_record_number);
    if (record - 1 > (INT64_MAX - file->record_length) / file->record_length) return fail(Error::bad_record_number);
    const int64_t position = static_cast<int64_t>(record - 1) * file->record_length;
    size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n =
            ::pread(file->fd, buffer.data() + done, buffer.size() - done, position + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(from_errno(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    std::fill(buffer.begin() + static_cast<long>(done), buffer.end(), uint8_t{0});
    return succeed();
}

bool write_record(int number, long record, std::span<const uint8_t> buffer) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return false;
    if (file->mode != Mode::random) return fail(Error::bad_file_number);
    if (record < 1 || buffer.size() != static_cast<size_t>(file->record_length)) return fail(Error::bad_record_number);
    if (record - 1 > (INT64_MAX - file->record_length) / file->record_length) return fail(Error::bad_record_number);
    return write_all(*file, static_cast<int64_t>(record - 1) * file->record_length, buffer);
}

long read_bytes(int number, int64_t position, std::span<uint8_t> buffer) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return -1;
    if (file->mode != Mode::binary && file->mode != Mode::random) {
        state.last = Error::bad_file_number;
        return -1;
    }
    if (position < 0) {
        state.last = Error::bad_record_number;
        return -1;
    }
    size_t want = std::min(buffer.size(), static_cast<size_t>(LONG_MAX));
    size_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(file->fd, buffer.data() + done, want - done, position + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            state.last = from_errno(errno);
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    state.last = Error::none;
    return static_cast<long>(done);
}

bool write_bytes(int number, int64_t position, std::span<const uint8_t> buffer) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return false;
    if (file->mode != Mode::binary && file->mode != Mode::random) return fail(Error::bad_file_number);
    return write_all(*file, position, buffer);
}

bool read_line(int number, std::string& line) {
    line.clear();
    OpenFile* file = open_slot(number);
    if (file == nullptr) return false;
    if (file->mode != Mode::input) return fail(Error::bad_file_number);
    bool ended = false;
    if (!text_ended(*file, ended)) return false;
    if (ended) return fail(Error::input_past_end);
    size_t scanned = 0;  // bytes past ahead_start known to hold no line end
    for (;;) {
        auto begin = file->ahead.begin() + static_cast<long>(file->ahead_start);
        auto stop = std::find_if(begin + static_cast<long>(scanned), file->ahead.end(),
                                 [](uint8_t b) { return b == '\n' || b == ctrl_z; });
        if (stop != file->ahead.end() || file->source_ended) {
            line.assign(begin, stop);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A Ctrl-Z stays where it is, so the text stays ended.
            size_t next = static_cast<size_t>(stop - file->ahead.begin());
            if (stop != file->ahead.end() && *stop == '\n') ++next;
            file->ahead_start = next;
            return succeed();
        }
        scanned = file->ahead.size() - file->ahead_start;
        if (!fill_ahead(*file)) return false;
    }
}

bool at_end(int number) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return true;
    if (file->mode != Mode::input) {
        state.last = Error::bad_file_number;
        return true;
    }
    bool ended = true;
    if (!text_ended(*file, ended)) return true;
    state.last = Error::none;
    return ended;
}

bool write_line(int number, std::string_view line) {
    OpenFile* file = open_slot(number);
    if (file == nullptr) return false;
    if (file->mode != Mode::output) return fail(Error::bad_file_number);
    std::vector<uint8_t> bytes(line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
    if (!write_all(*file, file->write_offset, bytes)) return false;
    file->write_offset += static_cast<int64_t>(bytes.size());
    return true;
}

bool close(int number) {
    OpenFile* file = slot(number);
    if (file == nullptr) return fail(Error::bad_file_number);
    if (file->mode != Mode::closed) ::close(file->fd);
    const bool changed = file->changed;
    const std::string name = std::move(file->name);
    *file = OpenFile{};
    if (changed) tell_changed(name);
    return succeed();
}

void close_all() {
    for (int number = 1; number <= highest_number; ++number) close(number);
}

bool remove(std::string_view raw) {
    std::string name;
    if (!clean_name(raw, name)) return fail(Error::path_not_found);
    std::string found = lookup(name);
    if (found.empty()) return fail(Error::file_not_found);
    if (has_fault(FaultKind::remove, found)) return fail(Error::device_io);
    struct stat info {};
    if (::stat(found.c_str(), &info) != 0) return fail(from_errno(errno));
    if (!S_ISREG(info.st_mode)) return fail(Error::access_denied);
    // A link that leads out of the directory counts as a file that cannot
    // be written, so it is not deleted either.
    if (name_to_write(found).empty()) return fail(Error::access_denied);
    if (disc_protected() || (info.st_mode & S_IWUSR) == 0) return fail(Error::access_denied);
    if (::unlink(found.c_str()) != 0) return fail(from_errno(errno));
    trace::event("delete " + found);
    tell_changed(found);
    return succeed();
}

bool write_whole(std::string_view raw, std::string_view bytes) {
    std::string name;
    if (!clean_name(raw, name)) return fail(Error::path_not_found);
    std::string target = lookup(name);
    if (target.empty()) target = upper(name);
    if (has_fault(FaultKind::write, target)) return fail(Error::device_io);
    if (disc_protected()) return fail(Error::access_denied);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0))
        return fail(Error::access_denied);
    errno = 0;
    std::string reason;
    if (!whole_file::write(target, bytes, reason)) return fail(errno != 0 ? from_errno(errno) : Error::device_io);
    trace::event("write " + target);
    tell_changed(target);
    return succeed();
}

std::string find(std::string_view raw) {
    std::string name;
    if (!clean_name(raw, name)) return "";
    return lookup(name);
}

void set_faults(std::string_view list) {
    state.faults.clear();
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = trimmed(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        size_t colon = entry.find(':');
        if (colon == std::string_view::npos) continue;
        FaultKind kind;
        std::string_view file = trimmed(entry.substr(colon + 1));
        if (!parse_fault_kind(trimmed(entry.substr(0, colon)), kind) || file.empty()) continue;
        state.faults.push_back(Fault{kind, std::string(file)});
    }
}

void set_change_observer(void (*observer)(std::string_view name)) { state.observer = observer; }

void reset() {
    close_all();
    state.faults.clear();
    state.last = Error::none;
}

}  // namespace files
