/*
 * Copies a package into a user's directory, updates an earlier copy and removes it again, deciding
 * by checksum which files still count as the package's. install reads and sums the package, opens
 * and locks the directory, refuses what would block a file, then updates file by file and writes
 * the manifest last. uninstall goes by that manifest, and by the package's own sums for names it
 * lacks. Files are written under a temporary name and renamed; the global state tells the signal
 * handler which one to remove, so catch_signals must come before any writing and release_signals
 * after it.
 */
#include "launcher/package_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "launcher/manifest.h"

namespace package_copy {

namespace {

struct Entry {
    std::string name;
    mode_t type = 0;  // as lstat gives it: a link is a link
};

struct PackageFile {
    std::string name;
    // Taken when the package is read, to compare with what the directory holds; the manifest gets
    // the sum of the bytes really copied.
    std::string sum;
    mode_t mode = 0644;
};

// The package's directory and its files, read when they are copied.
struct Package {
    // Owned by this object and closed with it; -1 while nothing is open.
    int dir = -1;
    std::vector<PackageFile> files;
    Package() = default;
    // A copy would close the same descriptor a second time.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    ~Package() {
        if (dir >= 0) ::close(dir);
    }
};

// The temporary file being written, for the signal handler to remove.
struct State {
    int dir = -1;
    // A plain array, as the handler may run at any moment and must not touch a std::string that is
    // being changed or call anything that allocates.
    char temporary[NAME_MAX + 1] = {};
    // Set only while the temporary file exists. It is written in normal code and read in the
    // handler, hence the type.
    volatile sig_atomic_t active = 0;
    // Both arrays run in the order of caught_signals.
    struct sigaction previous[3] = {};
    bool caught[3] = {};
};
State state;

constexpr int caught_signals[3] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int signal_number) {
    // With no temporary file about there is nothing to remove, and the signal just ends the
    // process.
    if (state.active) ::unlinkat(state.dir, state.temporary, 0);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // ends the process once the handler returns
}

// The caught signals held back for a stretch in which the temporary file
// comes into being or goes, so that the handler sees it exactly.
struct SignalsHeld {
    // The mask from before is put back as it was, so a signal that was already blocked stays
    // blocked. One that arrives in between is delivered when the mask is restored.
    sigset_t before{};
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : caught_signals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A signal the caller ignores (nohup) stays ignored.
void catch_signals(int dir) {
    // Set before the first handler goes in, so that the handler cannot see the values of an
    // earlier run.
    state.dir = dir;
    state.active = 0;
    for (size_t i = 0; i < 3; ++i) {
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        // Blocks the other caught signals while the handler runs, so that a second one cannot
        // break into the clean-up.
        for (int s : caught_signals) sigaddset(&action.sa_mask, s);
        sigaction(caught_signals[i], nullptr, &state.previous[i]);
        state.caught[i] = state.previous[i].sa_handler != SIG_IGN;
        if (state.caught[i]) sigaction(caught_signals[i], &action, nullptr);
    }
}

void release_signals() {
    for (size_t i = 0; i < 3; ++i)
        if (state.caught[i]) sigaction(caught_signals[i], &state.previous[i], nullptr);
    // Cleared only after the loop, which still needs the saved actions and the flags.
    state = State{};
}

// Reads errno as it is now, so it has to be called before another system call can change it.
std::string reason() { return std::strerror(errno); }

// Folds only the 26 ASCII letters, whatever the locale; other bytes must match exactly.
char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

// The entry the programs would open for `name`: the exact spelling, else
// the first match in sorted order.
const Entry* find_entry(const std::vector<Entry>& entries, std::string_view name) {
    const Entry* found = nullptr;
    for (const auto& entry : entries) {
        // An exact match wins at once, even over another spelling found earlier. For ABC.SET with
        // only ABC.set and abc.set there, ABC.set is taken, as capitals sort first.
        if (entry.name == name) return &entry;
        if (same_name(entry.name, name) && (found == nullptr || entry.name < found->name)) found = &entry;
    }
    return found;
}

std::vector<Entry> list(int dir) {
    std::vector<Entry> entries;
    // fdopendir takes over its descriptor and closedir closes it, so it gets a duplicate and `dir`
    // stays open for the caller. The duplicate shares the read position with the original, hence
    // the rewind: without it a second listing of the same directory would start at the end and
    // find nothing.
    int copy = ::dup(dir);
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (listing == nullptr) {
        if (copy >= 0) ::close(copy);
        // A directory that cannot be listed looks like an empty one to the callers.
        return entries;
    }
    ::rewinddir(listing);
    while (dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // An entry that has gone since it was read is left out.
        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back({name, info.st_mode & S_IFMT});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Opens a regular file for reading without following a link at its name
// and without blocking on a FIFO; -1 for anything else.
int open_regular(int dir, const std::string& name, int follow = O_NOFOLLOW) {
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | follow);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Opening went well here, so errno is given a value for the caller's message.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::optional<std::string> read_all(int fd) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        // An interrupted read falls through both tests and is tried again.
        if (n < 0 && errno != EINTR) return std::nullopt;
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> checksum_at(int dir, const std::string& name) {
    int fd = open_regular(dir, name);
    if (fd < 0) return std::nullopt;
    auto sum = manifest::checksum_of(fd);
    ::close(fd);
    return sum;
}

// The package's files: the regular files of its directory, and their checksums.
bool read_package(const std::string& path, Package& package, std::string& failure) {
    package.dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (package.dir < 0) {
        failure = path + " holds no package: " + reason();
        return false;
    }
    for (const auto& entry : list(package.dir)) {
        // A link to a regular file counts as a file of the package. What cannot be opened as a
        // regular file is passed over, but one that fails while it is read stops everything.
        int fd = open_regular(package.dir, entry.name, 0);
        if (fd < 0) continue;
        struct stat info {};
        ::fstat(fd, &info);
        auto sum = manifest::checksum_of(fd);
        ::close(fd);
        if (!sum) {
            failure = "cannot read " + path + "/" + entry.name + ": " + reason();
            return false;
        }
        package.files.push_back({entry.name, *sum, info.st_mode & 0777});
    }
    const auto& files = package.files;
    // This one name, spelled exactly so, marks a directory as a package; without the test any
    // directory could be installed by mistake.
    if (std::none_of(files.begin(), files.end(), [](const PackageFile& f) { return f.name == "QVLMENU.EXE"; })) {
        failure = path + " holds no package (no QVLMENU.EXE); build it first (make)";
        return false;
    }
    return true;
}

std::string random_suffix() {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing zero too: 62 characters give 63, so the last valid index is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += letters[pick(generator)];
    return suffix;
}

// A new file beside `name`, under a name that did not exist.
int open_fresh(int dir, const std::string& name, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The added parts are 1, 12 and 8 characters long, 21 in all. Cutting the name to NAME_MAX
        // - 30 therefore leaves room even for the longest file name, and the result fits
        // state.temporary.
        temporary = "." + name.substr(0, NAME_MAX - 30) + ".installing-" + random_suffix();
        // Held from before the file is made until it is recorded; a signal in between would end
        // the process and leave the file behind.
        SignalsHeld held;
        // O_EXCL makes the call fail on a name that exists, so no file is overwritten. Until
        // write_whole sets the final mode, only the owner can read it.
        int fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::snprintf(state.temporary, sizeof state.temporary, "%s", temporary.c_str());
            state.active = 1;
            return fd;
        }
        // Only a name already taken is worth another try; other errors would come again.
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What goes into a file being written: false when it could not be written.
using Filler = std::function<bool(int fd)>;

void pause_for_tests(const std::string& name) {
    const char* pause_at = std::getenv(pause_setting);
    // Stops the process when the new file is complete but not yet renamed, so that a test can look
    // at that moment or send a signal in it.
    if (pause_at != nullptr && name == pause_at) ::raise(SIGSTOP);
}

// Writes a file aside and renames it to `name`: the file is the old one or
// the new one, never a part.
bool write_whole(int dir, const std::string& name, const Filler& fill, mode_t mode, std::string& failure) {
    std::string temporary;
    int fd = open_fresh(dir, name, temporary);
    if (fd < 0) {
        failure = "cannot write " + name + ": " + reason();
        return false;
    }
    // A file system without modes (FAT, on a memory stick) refuses fchmod:
    // the file is written all the same.
    bool written = fill(fd) && (::fchmod(fd, mode) == 0 || errno == EPERM) && ::fsync(fd) == 0;
    // close may change errno, and the message below is to give the first failure.
    int saved = errno;
    written = ::close(fd) == 0 && written;
    if (written) pause_for_tests(name);
    // The rename and the clearing of the flag must look like one step to the handler, and so must
    // the removal further down.
    SignalsHeld held;
    if (written && ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0) {
        state.active = 0;
        return true;
    }
    // When the rename is what failed, errno is already the right one.
    if (!written) errno = saved;
    failure = "cannot write " + name + ": " + reason();
    ::unlinkat(dir, temporary.c_str(), 0);
    state.active = 0;
    return false;
}

bool write_text(int dir, const std::string& name, const std::string& text, std::string& failure) {
    return write_whole(
        dir, name, [&](int fd) { return write_all(fd, text); }, 0644, failure);
}

// Copies a package file; `sum` is that of the bytes copied.
bool copy_file(int dir, int package_dir, const PackageFile& file, std::string& sum, std::string& failure) {
    Filler copy = [&](int fd) {
        // The package file is opened anew here, some time after read_package summed it. So the sum
        // is taken again from the bytes copied, and the manifest describes what was really
        // written.
        int from = open_regular(package_dir, file.name, 0);
        if (from < 0) return false;
        auto copied = manifest::checksum_of(from, fd);
        // Closing the source must not hide why the copy failed, as write_whole reports errno.
        int saved = errno;
        ::close(from);
        errno = saved;
        if (copied) sum = *copied;
        return copied.has_value();
    };
    return write_whole(dir, file.name, copy, file.mode, failure);
}

const char* kind_of(mode_t type) {
    switch (type) {
        case S_IFDIR: return "a directory";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        case S_IFSOCK: return "a socket";
        default: return "no plain file";
    }
}

// A directory, FIFO, device or socket where a package file belongs would
// swallow it or stop the install half way: refused before anything is done.
bool refuse_special(const std::vector<Entry>& entries, const std::vector<PackageFile>& files, const std::string& dir,
                    std::string& failure) {
    for (const auto& entry : entries) {
        // Links pass: they do not stop the install, and update_file leaves them as they are and
        // reports them as kept.
        if (entry.type == S_IFREG || entry.type == S_IFLNK) continue;
        for (const auto& file : files) {
            // Compared without regard to case, as the programs would find such an entry under
            // either spelling.
            if (!same_name(entry.name, file.name)) continue;
            failure = dir + "/" + shown(entry.name) + " is " + kind_of(entry.type) + ", where the package's " +
                      file.name + " belongs: move it away and install again (nothing was copied)";
            return false;
        }
    }
    return true;
}

// Same device and inode number means one file under both names. Links are looked at themselves,
// not followed.
bool same_file(int dir, const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::fstatat(dir, a.c_str(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(dir, b.c_str(), &second, AT_SYMLINK_NOFOLLOW) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The old installs replaced the programs (the package's executable files)
// and the guide every time.
bool replaced_without_manifest(const PackageFile& file) { return (file.mode & 0111) != 0 || file.name == "manual.asc"; }

// `entries` and `before` are references to locals of update_all and live only as long as that
// call. `after` begins as a copy of `before` and becomes the new manifest.
struct Update {
    int dir = -1;
    int package_dir = -1;
    const std::vector<Entry>& entries;
    const manifest::Entries& before;
    bool had_manifest = false;
    manifest::Entries after;
    std::vector<std::string> chosen;  // the entries that stand for package files
};

// Brings one package file up to date; false when a write failed.
bool update_file(Update& update, const PackageFile& file, Report& report) {
    const Entry* entry = find_entry(update.entries, file.name);
    // Noted whatever happens to the file below, so that a kept one is not listed a second time
    // among the user's files.
    if (entry != nullptr) update.chosen.push_back(entry->name);
    // A missing file is always installed. An entry that is no regular file, such as a link, keeps
    // this at false and stays.
    bool replace = entry == nullptr;
    if (entry != nullptr && entry->type == S_IFREG) {
        auto sum = checksum_at(update.dir, entry->name);
        if (!sum) {
            report.failure = "cannot read " + shown(entry->name) + ": " + reason();
            return false;
        }
        if (*sum == file.sum) {
            report.up_to_date.push_back(file.name);
            update.after[file.name] = file.sum;
            return true;
        }
        auto known = update.before.find(file.name);
        // A recorded file is replaced only if it still has the recorded sum. With A recorded and B
        // in the package, a file with sum A is replaced and one with sum C is kept. A file the
        // manifest does not know is kept, unless there is no manifest at all and it is one that
        // old installs always replaced.
        replace = known != update.before.end() ? known->second == *sum
                                               : !update.had_manifest && replaced_without_manifest(file);
    }
    if (!replace) {
        // Its old checksum stays in `after`, so the next install sees again that it was changed.
        report.kept_changed.push_back(entry->name);
        return true;
    }
    std::string copied;
    if (!copy_file(update.dir, update.package_dir, file, copied, report.failure)) return false;
    // Another spelling of the name goes, so that only the package's stays;
    // on a file system that ignores case it is the new file itself.
    if (entry != nullptr && entry->name != file.name && !same_file(update.dir, entry->name, file.name))
        ::unlinkat(update.dir, entry->name.c_str(), 0);
    report.installed.push_back(file.name);
    update.after[file.name] = copied;
    return true;
}

manifest::Entries read_manifest(int dir, bool& present) {
    int fd = open_regular(dir, manifest::file_name);
    // A manifest that opens but cannot be read counts as present with no entries. Files that
    // differ from the package are then all kept, rather than treated as an old install's.
    present = fd >= 0;
    if (fd < 0) return {};
    auto text = read_all(fd);
    ::close(fd);
    return manifest::parse(text ? *text : "");
}

// Everything in the directory that is none of the package's files.
std::vector<std::string> users_files(int dir, const std::vector<std::string>& package_entries) {
    std::vector<std::string> names;
    for (const auto& entry : list(dir)) {
        if (entry.name == manifest::file_name) continue;
        if (std::find(package_entries.begin(), package_entries.end(), entry.name) != package_entries.end()) continue;
        // The slash tells directories apart in the printed list.
        names.push_back(entry.type == S_IFDIR ? entry.name + "/" : entry.name);
    }
    return names;
}

int open_directory(const std::string& dir, bool make, std::string& failure) {
    std::error_code error;
    if (make) std::filesystem::create_directories(dir, error);
    // The descriptor holds the lock as well as the directory, so the lock lasts until the caller
    // closes it. A second install waits there for the first.
    int fd = error ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = "cannot use the directory " + dir + ": " + (error ? error.message() : reason());
        return -1;
    }
    ::flock(fd, LOCK_EX);  // one install at a time; where locks are not kept, none
    return fd;
}

bool update_all(int dir, const Package& package, Report& report) {
    const std::vector<PackageFile>& files = package.files;
    // Taken once, before anything is written, so every decision rests on the directory as it was
    // found.
    const std::vector<Entry> entries = list(dir);
    bool had_manifest = false;
    const manifest::Entries before = read_manifest(dir, had_manifest);
    // Files of earlier packages stay known as the package's.
    Update update{dir, package.dir, entries, before, had_manifest, before, {}};
    for (const auto& file : files)
        if (!update_file(update, file, report)) return false;
    // Written after all the files. If the run ends before this, the next install of the same
    // package finds the files already copied equal to its own, counts them as up to date and
    // records them then.
    if (!write_text(dir, manifest::file_name, manifest::format(update.after), report.failure)) return false;
    ::fsync(dir);
    std::vector<std::string> package_entries = update.chosen;
    // The entries found may be spelled differently from the package's names, and new files were
    // not in the old listing, so both sets are needed.
    for (const auto& file : files) package_entries.push_back(file.name);
    report.kept_users = users_files(dir, package_entries);
    return true;
}

void print_names(const char* heading, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string line = heading;
    for (const auto& name : names) line += " " + shown(name);
    std::printf("%s\n", line.c_str());
}

}  // namespace

// A failure is told by a non-empty report.failure; files installed before it stay in place and in
// the report.
Report install(const std::string& package, const std::string& dir) {
    Report report;
    Package files;
    if (!read_package(package, files, report.failure)) return report;
    int fd = open_directory(dir, true, report.failure);
    if (fd < 0) return report;
    struct stat here {};
    struct stat there {};
    // Compared by device and inode, so the package's directory is recognised through another path
    // or a link too.
    if (::fstat(fd, &here) == 0 && ::fstat(files.dir, &there) == 0 && here.st_dev == there.st_dev &&
        here.st_ino == there.st_ino)
        report.failure = dir + " is the package's own directory: name a directory of your own";
    else if (refuse_special(list(fd), files.files, dir, report.failure)) {
        catch_signals(fd);
        if (!update_all(fd, files, report)) report.failure = dir + ": " + report.failure;
        release_signals();
    }
    ::close(fd);
    return report;
}

namespace {

// Whether the file at `entry` is the package's as it was given: by the
// manifest's checksum, or without an entry, by the package's own copy.
bool unchanged(int dir, const Entry& entry, const std::string& name, const manifest::Entries& recorded,
               const manifest::Entries& package) {
    // A link or directory under a package name is never taken for the package's file.
    if (entry.type != S_IFREG) return false;
    auto sum = checksum_at(dir, entry.name);
    if (!sum) return false;
    auto known = recorded.find(name);
    // The record decides alone when there is one. A file that differs from it is kept, even if it
    // equals the package's present copy.
    if (known != recorded.end()) return known->second == *sum;
    known = package.find(name);
    return known != package.end() && known->second == *sum;
}

void remove_unchanged(int dir, const manifest::Entries& recorded, const manifest::Entries& package, Report& report) {
    manifest::Entries candidates = package;
    // Joins the names of both sources. Only the names are used below, since `unchanged` looks up
    // the sums itself.
    for (const auto& [name, sum] : recorded) candidates[name] = sum;
    const std::vector<Entry> entries = list(dir);
    manifest::Entries left;
    std::vector<std::string> package_entries;
    for (const auto& [name, sum] : candidates) {
        const Entry* entry = find_entry(entries, name);
        // A file already gone needs no removal and drops out of the manifest.
        if (entry == nullptr) continue;
        if (unchanged(dir, *entry, name, recorded, package) && ::unlinkat(dir, entry->name.c_str(), 0) == 0) {
            report.removed.push_back(entry->name);
            continue;
        }
        // Comes here when the file was changed or could not be removed.
        package_entries.push_back(entry->name);
        report.kept_changed.push_back(entry->name);
        // A file known only from the package was never recorded, so it gets no line now either.
        if (recorded.count(name) != 0) left[name] = recorded.at(name);
    }
    // The manifest stays for the package's files still there, changed.
    if (left.empty())
        ::unlinkat(dir, manifest::file_name, 0);
    else
        write_text(dir, manifest::file_name, manifest::format(left), report.failure);
    report.kept_users = users_files(dir, package_entries);
}

}  // namespace

Report uninstall(const std::string& dir, const std::string& package) {
    Report report;
    manifest::Entries package_sums;
    if (!package.empty()) {
        Package files;
        std::string ignored;  // without a package the manifest alone decides
        // When the package cannot be read the map stays empty. With no manifest either, nothing is
        // removed.
        if (read_package(package, files, ignored))
            for (const auto& file : files.files) package_sums[file.name] = file.sum;
    }
    int fd = open_directory(dir, false, report.failure);
    if (fd < 0) return report;
    bool had_manifest = false;
    const manifest::Entries recorded = read_manifest(fd, had_manifest);
    catch_signals(fd);
    remove_unchanged(fd, recorded, package_sums, report);
    release_signals();
    // A listing that failed would look empty as well, but rmdir removes only an empty directory,
    // so nothing can be lost by it.
    bool empty = list(fd).empty();
    ::close(fd);
    if (empty && report.failure.empty()) report.removed_dir = ::rmdir(dir.c_str()) == 0;
    return report;
}

void print_install(const Report& report, const std::string& dir) {
    const size_t count = report.installed.size();
    std::string line = "Installed " + std::to_string(count) + (count == 1 ? " file" : " files") + " into " + dir;
    if (!report.up_to_date.empty()) line += " (" + std::to_string(report.up_to_date.size()) + " were up to date)";
    line += ".";
    std::printf("%s\n", line.c_str());
    print_names("Kept, changed or made by you (the package's copy is not installed):", report.kept_changed);
    print_names("Kept as they were (yours):", report.kept_users);
}

void print_uninstall(const Report& report, const std::string& dir) {
    std::printf("Removed %zu package files from %s.\n", report.removed.size(), dir.c_str());
    print_names("Left there, changed by you:", report.kept_changed);
    print_names("Left there (yours):", report.kept_users);
    if (report.removed_dir) std::printf("Removed %s, which was left empty.\n", dir.c_str());
}

std::string shown(std::string_view name) {
    // Bytes from 0x80 up count as plain, so names in UTF-8 are printed as they are. An empty name,
    // blanks, control characters, quotes and backslashes call for quoting: a blank inside a name
    // would look like two names in the lists, which are separated by blanks.
    bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // Where char is signed such bytes are negative and would count as control characters.
        auto u = static_cast<unsigned char>(c);
        return u > ' ' && u != 0x7f && c != '"' && c != '\'' && c != '\\';
    });
    if (plain) return std::string(name);
    std::string text = "\"";
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (c == '"' || c == '\\')
            text += std::string("\\") + c;
        else if (u < ' ' || u == 0x7f) {
            // Room for the backslash, the x, two digits and the closing zero; the byte 0x1b
            // becomes \x1b, so it is printed as text and not acted on by the terminal.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", u);
            text += code;
        } else
            text += c;
    }
    return text + "\"";
}

}  // namespace package_copy
