// End-to-end test support: scratch directories that a test process removes
// when it ends, and a run of a program binary headless in one with a key
// script, then its snaps and trace read back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// Every scratch directory of a test process lies in one directory of its
// own under the system's temporary directory (TMPDIR when set), which is
// removed with all it holds when the process ends. A death test's child or
// a forked program ends without touching it: only the process that made it
// removes it.
class ScratchRoot {
  public:
    static ScratchRoot& instance() {
        static ScratchRoot root;
        return root;
    }
    const fs::path& path() {
        if (path_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "qvl-tests-XXXXXX").string();
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (mkdtemp(buffer.data()) != nullptr) {
                path_ = buffer.data();
                owner_ = getpid();
            }
        }
        return path_;
    }
    ~ScratchRoot() {
        if (path_.empty() || getpid() != owner_) return;
        // A test may have left a directory read-only: give everything back
        // to its owner first, so that all of it can go.
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(path_, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
            error.clear();
        }
        fs::remove_all(path_, error);
    }

  private:
    ScratchRoot() = default;
    fs::path path_;
    pid_t owner_ = -1;
};

// A fresh, empty directory for one test; it goes when the test process ends.
inline fs::path scratch_dir(const std::string& label) {
    const fs::path& root = ScratchRoot::instance().path();
    if (root.empty()) return {};
    std::string pattern = (root / (label + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = mkdtemp(buffer.data());
    return made ? fs::path(made) : fs::path();
}

// Removes a scratch directory with everything in it, also one a test made
// read-only (or whose files it made so).
inline void remove_scratch(const fs::path& dir) {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto& entry : fs::directory_iterator(dir, ignored))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

// Removes the directory when the test ends.
struct Cleanup {
    fs::path dir;
    explicit Cleanup(fs::path made) : dir(std::move(made)) {}
    ~Cleanup() {
        if (!dir.empty()) remove_scratch(dir);
    }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
};

// A scratch directory for one test, removed when the test ends.
struct ScratchDir : Cleanup {
    explicit ScratchDir(const std::string& label) : Cleanup(scratch_dir(label)) {}
    const fs::path& path() const { return dir; }
    fs::path operator/(const std::string& name) const { return dir / name; }
};

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Run {
    int exit_code = -1;
    fs::path dir;
    // The character grid of a snap (rows of UTF-8 text) and its colour grid.
    std::vector<std::string> text(const std::string& snap) const {
        std::vector<std::string> rows;
        std::istringstream in(read_file(dir / (snap + ".txt")));
        for (std::string line; std::getline(in, line) && line != "--";) rows.push_back(line);
        return rows;
    }
    std::vector<std::string> colours(const std::string& snap) const {
        std::vector<std::string> rows;
        std::istringstream in(read_file(dir / (snap + ".txt")));
        bool after = false;
        for (std::string line; std::getline(in, line);) {
            if (after) rows.push_back(line);
            if (line == "--") after = true;
        }
        return rows;
    }
    std::string trace() const { return read_file(dir / "trace.log"); }
    std::string errors;  // what the program wrote to stderr
};

// How often `part` stands in `text` (trace lines, beeps).
inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Takes away the owner-write bit: a read-only file, or a write-protected disc.
inline void make_read_only(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
inline void make_writable(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// Runs `program` (a path) in `dir` with QVL_DISPLAY=headless, QVL_KEYS=keys,
// QVL_SNAP_DIR=dir and QVL_TRACE=dir/trace.log, plus `env`, and `args`;
// what it writes to stderr is kept in Run::errors.
inline Run run_program(const fs::path& program, const fs::path& dir, const std::string& keys,
                       const std::vector<std::string>& args = {}, const std::map<std::string, std::string>& env = {}) {
    Run run;
    run.dir = dir;
    int error_pipe[2];
    if (pipe(error_pipe) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        close(error_pipe[0]);
        dup2(error_pipe[1], 2);
        close(error_pipe[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("QVL_DISPLAY", "headless", 1);
        setenv("QVL_KEYS", keys.c_str(), 1);
        setenv("QVL_SNAP_DIR", dir.c_str(), 1);
        setenv("QVL_TRACE", (dir / "trace.log").c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(error_pipe[1]);
    if (pid < 0) {
        close(error_pipe[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(error_pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.errors.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(error_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace testing_support
