// qvlinstall, the install under `make install`, `make uninstall` and the
// launcher: updates that keep the user's work, and directories prepared by
// someone careless or hostile (links at temporary names, directories and
// FIFOs with a package file's name, names with a newline, signals half way).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

// Runs the built qvlinstall binary as a child process on scratch directories and judges it by its
// exit code, its printed text and the files it leaves. A test fills a package directory from a
// Files map, then goes through run, which chains start and finish and reads the captured output
// back. The interruption test calls start and finish itself, because it has to act on the child
// while that is stopped. Package, target and outside directories are siblings under one scratch
// directory, so a write that escapes the target can be seen.
const fs::path qvlinstall = fs::path(QVL_BIN_DIR) / "qvlinstall";

using Files = std::map<std::string, std::string>;

// A small package of two versions; a program is a file like any other here.
const Files version1{{"QVLMENU.EXE", "menu 1"},
                     {"KORVAN.EXE", "catalogue 1"},
                     {"ZIVANAT.SET", "settings 1"},
                     {"ZIVCYCLE.QPL", "pictures 1"},
                     {"manual.asc", "guide 1"}};
// QVLMENU.EXE and manual.asc stay as in version1, so an update between the two has three files to
// replace and two that are already up to date.
Files version2() {
    Files files = version1;
    files["KORVAN.EXE"] = "catalogue 2";
    files["ZIVANAT.SET"] = "settings 2";
    files["ZIVCYCLE.QPL"] = "pictures 2";
    return files;
}

struct Scratch {
    fs::path dir = testing_support::scratch_dir("install");
    // Clearing the directory first means a second call under the same name leaves exactly the new
    // map's files. Pass another name to keep the earlier package on disk.
    fs::path package(const Files& files, const std::string& name = "package") const {
        fs::path path = dir / name;
        fs::remove_all(path);
        fs::create_directories(path);
        for (const auto& [file, bytes] : files) write_file(path / file, bytes);
        // The executable bit is what marks a file as a program for an install without a manifest,
        // and here QVLMENU.EXE alone gets it. Adding keeps the read and write bits. The call
        // throws when the file is missing, so each map passed in needs a QVLMENU.EXE.
        fs::permissions(path / "QVLMENU.EXE", fs::perms::owner_exec, fs::perm_options::add);
        return path;
    }
    // Only a path: nothing is created here. Tests that need a directory prepared in advance make
    // it themselves, the others leave that to the install.
    fs::path target() const { return dir / "target"; }
    fs::path outside() const { return dir / "outside"; }
};

// Lists one level, hidden names included, and links under their own names. It throws when the
// directory does not exist.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The hyphen at the end of the pattern matters: the links planted as ".QVLMENU.EXE.installing" do
// not match, so they are not taken for leftovers of the installer.
bool has_temporary_files(const fs::path& dir) {
    for (const auto& name : names_in(dir))
        if (name.find(".installing-") != std::string::npos) return true;
    return false;
}

// Starts qvlinstall with `args`; what it prints goes to `output`.
pid_t start(const std::vector<std::string>& args, const fs::path& output, const std::string& pause_at = "") {
    pid_t pid = fork();
    if (pid == 0) {
        // Both streams share one open file and its offset, so reports and error messages end up in
        // the same text without overwriting each other.
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        // Set in the child alone, so the pause does not carry over into later runs.
        if (!pause_at.empty()) setenv("QVL_INSTALL_PAUSE_AT", pause_at.c_str(), 1);
        std::vector<std::string> words{qvlinstall.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of words, which must not change from here until
        // execv.
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(qvlinstall.c_str(), argv.data());
        // Reached only when execv fails. Without it the child would go on running the tests as a
        // second copy of the parent; _exit also skips the parent's exit handlers and buffered
        // output.
        _exit(127);
    }
    return pid;
}

// Returns once the child has ended, not when it merely stops. Death by a signal is reported the
// shell's way, SIGINT (2) as 130, so a child that exits with 130 by itself looks the same.
int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Result {
    int exit_code;
    std::string output;
};

Result run(const Scratch& scratch, const std::vector<std::string>& args) {
    // Beside the target, not in it, so the output file never shows up in the listings the tests
    // compare.
    fs::path output = scratch.dir / "output";
    int code = finish(start(args, output));
    return {code, read_file(output)};
}

Result install(const Scratch& scratch, const fs::path& package) {
    return run(scratch, {package.string(), scratch.target().string()});
}

// Checks just the files named in the map; others in the directory go unnoticed.
void expect_files(const fs::path& dir, const Files& files) {
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(dir / name), bytes) << name;
}

TEST(InstallUpdate, ReplacesUnchangedPackageFilesAndKeepsAndNamesTheUsers) {
    Scratch scratch;
    ASSERT_EQ(install(scratch, scratch.package(version1)).exit_code, 0);
    expect_files(scratch.target(), version1);
    EXPECT_NE(fs::status(scratch.target() / "QVLMENU.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);

    // The user changes a package file and makes files of their own.
    const Files users{{"ZIVANAT.SET", "my settings"},
                      {"QVLSETUP.INI", "setup"},
                      {"QVL_CTRL.DTA", "control"},
                      {"MYSET.QVL", "my marker"},
                      {"my notes.txt", "notes"}};
    for (const auto& [name, bytes] : users) write_file(scratch.target() / name, bytes);

    // The new package takes the place of the first on disk, so the installer cannot compare with
    // version 1's files and must know them by the manifest's checksums.
    Result result = install(scratch, scratch.package(version2()));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    expect_files(scratch.target(), users);
    for (const std::string name : {"KORVAN.EXE", "ZIVCYCLE.QPL", "QVLMENU.EXE"})
        EXPECT_EQ(read_file(scratch.target() / name), version2().at(name)) << name;
    // Three files differ between the versions, but ZIVANAT.SET is now the user's, which leaves
    // KORVAN.EXE and ZIVCYCLE.QPL.
    EXPECT_NE(result.output.find("Installed 2 files"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("(the package's copy is not installed): ZIVANAT.SET"), std::string::npos)
        << result.output;
    for (const std::string name : {"QVLSETUP.INI", "QVL_CTRL.DTA", "MYSET.QVL", "\"my notes.txt\""})
        EXPECT_NE(result.output.find(name), std::string::npos) << name << "\n" << result.output;

    // Still the user's at the next update; put back as the package gave it,
    // the package's again.
    write_file(scratch.target() / "ZIVANAT.SET", "settings 1");
    // The package now holds "settings 2", so "settings 1" is recognised only if the previous
    // update carried the old checksum over for the file it kept.
    ASSERT_EQ(install(scratch, scratch.package(version2())).exit_code, 0);
    EXPECT_EQ(read_file(scratch.target() / "ZIVANAT.SET"), "settings 2");
}

TEST(InstallUpdate, WithoutAManifestReplacesOnlyTheProgramsAndTheGuide) {
    Scratch scratch;
    fs::create_directories(scratch.target());
    const Files old{{"QVLMENU.EXE", "an old menu"}, {"MANUAL.ASC", "an old guide"}, {"ZIVCYCLE.QPL", "mine"}};
    for (const auto& [name, bytes] : old) write_file(scratch.target() / name, bytes);
    Result result = install(scratch, scratch.package(version1));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(read_file(scratch.target() / "QVLMENU.EXE"), "menu 1");
    EXPECT_EQ(read_file(scratch.target() / "manual.asc"), "guide 1");
    EXPECT_FALSE(fs::exists(scratch.target() / "MANUAL.ASC"));  // one spelling stays
    EXPECT_EQ(read_file(scratch.target() / "ZIVCYCLE.QPL"), "mine");
    EXPECT_NE(result.output.find("ZIVCYCLE.QPL"), std::string::npos) << result.output;
}

TEST(InstallUninstall, RemovesOnlyUnchangedPackageFilesAndSaysWhatItLeft) {
    Scratch scratch;
    fs::path package = scratch.package(version1);
    ASSERT_EQ(install(scratch, package).exit_code, 0);
    write_file(scratch.target() / "KORVAN.EXE", "my own catalogue");
    write_file(scratch.target() / "QVLSETUP.INI", "setup");
    Result result = run(scratch, {"--uninstall", scratch.target().string(), package.string()});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // The manifest has to stay as long as KORVAN.EXE does: its checksum is needed by the second
    // uninstall below.
    EXPECT_EQ(names_in(scratch.target()),
              (std::set<std::string>{".quillovant-manifest", "KORVAN.EXE", "QVLSETUP.INI"}));
    EXPECT_NE(result.output.find("Removed 4 package files"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("changed by you: KORVAN.EXE"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("(yours): QVLSETUP.INI"), std::string::npos) << result.output;

    // Put back as it was, it goes too, and the empty directory with it.
    write_file(scratch.target() / "KORVAN.EXE", "catalogue 1");
    fs::remove(scratch.target() / "QVLSETUP.INI");
    // No package is given this time, so the manifest's checksum alone shows that KORVAN.EXE is
    // unchanged.
    result = run(scratch, {"--uninstall", scratch.target().string()});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_FALSE(fs::exists(scratch.target())) << result.output;

    // Without a manifest, the package's own copies say what is unchanged.
    fs::create_directories(scratch.target());
    write_file(scratch.target() / "QVLMENU.EXE", "menu 1");
    write_file(scratch.target() / "KORVAN.EXE", "another catalogue");
    ASSERT_EQ(run(scratch, {"--uninstall", scratch.target().string(), package.string()}).exit_code, 0);
    EXPECT_EQ(names_in(scratch.target()), (std::set<std::string>{"KORVAN.EXE"}));
}

// Directories prepared against the install: each case, what is there
// before, and whether the install goes ahead.
struct Hostile {
    const char* label;
    // Runs when the target and the outside directory with its victim file exist, but before the
    // target is listed and the install starts.
    std::function<void(const Scratch&)> prepare;
    // When false, the install must end with exit code 1 and leave the target's names as they were.
    bool installs;
    const char* named;  // what the output must name
};

const std::vector<Hostile> hostile_cases{
    {"a link at the old temporary name",
     [](const Scratch& s) {
         // Writing through the first link would add a file to the outside directory, through the
         // second it would overwrite victim; the test checks for both.
         fs::create_directory_symlink(s.outside(), s.target() / ".QVLMENU.EXE.installing");
         fs::create_symlink(s.outside() / "victim", s.target() / ".KORVAN.EXE.installing");
     },
     true, "Installed 5 files"},
    {"a directory with a program's name", [](const Scratch& s) { fs::create_directory(s.target() / "KORVAN.EXE"); },
     false, "KORVAN.EXE is a directory"},
    {"the name in another letter case", [](const Scratch& s) { fs::create_directory(s.target() / "qvlMenu.exe"); },
     false, "qvlMenu.exe is a directory, where the package's QVLMENU.EXE belongs"},
    {"a FIFO with a data file's name",
     [](const Scratch& s) { ASSERT_EQ(mkfifo((s.target() / "zivcycle.qpl").c_str(), 0444), 0); }, false,
     "zivcycle.qpl is a FIFO"},
    {"a name with a newline before a package file's",
     [](const Scratch& s) { write_file(s.target() / "x\nZIVCYCLE.QPL", "odd"); }, true, "\"x\\nZIVCYCLE.QPL\""},
    {"a link with a package file's name",
     [](const Scratch& s) { fs::create_symlink(s.outside() / "victim", s.target() / "ZIVANAT.SET"); }, true,
     "not installed): ZIVANAT.SET"},
    {"a link at the manifest's name",
     [](const Scratch& s) { fs::create_symlink(s.outside() / "victim", s.target() / ".quillovant-manifest"); }, true,
     "Installed 5 files"},
};

TEST(InstallHostileDirectory, NothingIsWrittenOutsideAndNothingIsHalfDone) {
    for (const auto& c : hostile_cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        fs::create_directories(scratch.target());
        fs::create_directories(scratch.outside());
        write_file(scratch.outside() / "victim", "not yours to write");
        c.prepare(scratch);
        // Taken after the preparation, so the planted entries count as things that must survive.
        const std::set<std::string> before = names_in(scratch.target());

        Result result = install(scratch, scratch.package(version1));
        EXPECT_NE(result.output.find(c.named), std::string::npos) << result.output;
        EXPECT_EQ(names_in(scratch.outside()), std::set<std::string>{"victim"});
        EXPECT_EQ(read_file(scratch.outside() / "victim"), "not yours to write");
        EXPECT_FALSE(has_temporary_files(scratch.target()));
        if (!c.installs) {
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(names_in(scratch.target()), before);  // nothing copied
            continue;
        }
        EXPECT_EQ(result.exit_code, 0);
        for (const auto& [name, bytes] : version1) {
            // Reading through the link would give victim's text, not the package's.
            if (fs::is_symlink(scratch.target() / name)) continue;  // kept, the user's
            EXPECT_EQ(read_file(scratch.target() / name), bytes) << name;
        }
        // symlink_status looks at the entry itself, so a link counts as present whatever it leads
        // to.
        for (const auto& name : before) EXPECT_TRUE(fs::exists(fs::symlink_status(scratch.target() / name))) << name;
    }
}

// Interrupted after KORVAN.EXE is replaced, with the new ZIVCYCLE.QPL
// written aside: the temporary file goes, each file is the old or the new
// one, and the next install finishes the update.
TEST(InstallInterrupted, ByEachSignalLeavesNoTemporaryFileAndEveryFileOldOrNew) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        Scratch scratch;
        ASSERT_EQ(install(scratch, scratch.package(version1)).exit_code, 0);
        fs::path package = scratch.package(version2(), "update");

        pid_t pid = start({package.string(), scratch.target().string()}, scratch.dir / "output", "ZIVCYCLE.QPL");
        int status = 0;
        // WUNTRACED makes the wait return at the child's SIGSTOP. Without it the test would hang,
        // since a stopped child does not end.
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_TRUE(has_temporary_files(scratch.target()));  // caught half way indeed
        // Sent while the child is stopped, the signal stays pending and takes effect on SIGCONT,
        // before the rename. In the opposite order the child could finish the update first.
        kill(pid, signal_number);
        kill(pid, SIGCONT);
        EXPECT_EQ(finish(pid), 128 + signal_number);

        EXPECT_FALSE(has_temporary_files(scratch.target())) << testing::PrintToString(names_in(scratch.target()));
        EXPECT_EQ(read_file(scratch.target() / "KORVAN.EXE"), "catalogue 2");
        EXPECT_EQ(read_file(scratch.target() / "ZIVCYCLE.QPL"), "pictures 1");
        // The rerun starts from a mix: KORVAN.EXE is already version 2, ZIVCYCLE.QPL still version
        // 1.
        ASSERT_EQ(install(scratch, package).exit_code, 0);
        expect_files(scratch.target(), version2());
    }
}

TEST(InstallRefusals, UsageAndMissingPackage) {
    Scratch scratch;
    // Exit code 2 means wrong usage; 1, as below, means that the arguments were understood but the
    // work was refused.
    EXPECT_EQ(run(scratch, {}).exit_code, 2);
    EXPECT_EQ(run(scratch, {"only-one"}).exit_code, 2);
    Result result = run(scratch, {(scratch.dir / "nothing").string(), scratch.target().string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("holds no package"), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(scratch.target()));
    // The refused install created no target, so this uninstall meets a directory that does not
    // exist.
    EXPECT_EQ(run(scratch, {"--uninstall", scratch.target().string()}).exit_code, 1);

    // The package into itself: refused, and left as it is.
    fs::path package = scratch.package(version1);
    // The detour through ".." spells the same directory differently, so comparing the two
    // arguments as text would not catch it.
    result = run(scratch, {package.string(), (package / ".." / "package").string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("is the package's own directory"), std::string::npos) << result.output;
    // An equal count shows that no manifest or temporary file was added to the package.
    EXPECT_EQ(names_in(package).size(), version1.size());
}

}  // namespace
