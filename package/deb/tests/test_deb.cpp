// The Debian package as `make deb` builds it: what it holds, what Debian's
// checkers say of it, and its launcher run from the package unpacked into
// a scratch root, for a user with a scratch home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

const fs::path deb_dir = QVL_DEB_DIR;
const fs::path package_dir = QVL_PACKAGE_DIR;

// What a command prints (stdout and stderr together), and its exit code.
struct Output {
    int exit_code = -1;
    std::string text;
};

Output shell(const std::string& command) {
    Output output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.text.append(buffer, n);
    int status = pclose(pipe);
    output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool have(const char* tool) { return shell(std::string("command -v ") + tool).exit_code == 0; }

// quillovant_VERSION_ARCH.deb
fs::path deb_file() {
    std::string arch = shell("dpkg --print-architecture").text;
    while (!arch.empty() && arch.back() == '\n') arch.pop_back();
    return deb_dir / ("quillovant_" QVL_VERSION "_" + arch + ".deb");
}

class DebPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed: no package to test";
        ASSERT_TRUE(fs::is_regular_file(deb_file())) << deb_file();
        root = testing_support::scratch_dir("deb");
        Output unpacked = shell("dpkg-deb -x " + quoted(deb_file()) + " " + quoted(root));
        ASSERT_EQ(unpacked.exit_code, 0) << unpacked.text;
    }
    fs::path root;
};

// Every path under `dir` with its size and time, to see that nothing changed.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        paths[fs::relative(entry.path(), dir).string()] = std::to_string(info.st_size) + " " +
                                                          std::to_string(info.st_mtim.tv_sec) + "." +
                                                          std::to_string(info.st_mtim.tv_nsec);
    }
    return paths;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

bool has_line_starting(const std::string& text, const std::string& start) {
    return text.starts_with(start) || text.find("\n" + start) != std::string::npos;
}

TEST_F(DebPackage, IsSmallAndPassesLintianAndTheValidators) {
    EXPECT_LE(fs::file_size(deb_file()), 1536u * 1024u);
    // lintian leaves a file of its own in TMPDIR: it gets one that goes with the test's scratch.
    const fs::path lintian_tmp = testing_support::scratch_dir("lintian-tmp");
    Output lintian = shell("TMPDIR=" + quoted(lintian_tmp) + " lintian " + quoted(deb_file()));
    EXPECT_FALSE(has_line_starting(lintian.text, "E:") || has_line_starting(lintian.text, "W:")) << lintian.text;

    const fs::path share = root / "usr" / "share";
    Output desktop =
        shell("desktop-file-validate " + quoted(share / "applications" / "org.quillovant.Quillovant.desktop"));
    EXPECT_EQ(desktop.exit_code, 0);
    EXPECT_EQ(desktop.text, "");
    Output appstream = shell("appstreamcli validate --no-net " +
                             quoted(share / "metainfo" / "org.quillovant.Quillovant.metainfo.xml"));
    EXPECT_EQ(appstream.exit_code, 0) << appstream.text;
    EXPECT_FALSE(has_line_starting(appstream.text, "E:") || has_line_starting(appstream.text, "W:")) << appstream.text;
}

TEST_F(DebPackage, HoldsThePackageTheCommandsTheirManPagesAndTheIcon) {
    const fs::path lib = root / "usr" / "lib" / "quillovant", share = root / "usr" / "share";
    EXPECT_EQ(names_in(lib), names_in(package_dir));
    for (const auto& name : names_in(lib)) {
        const std::string bytes = read_file(lib / name);
        if (bytes.starts_with("\x7f"
                              "ELF")) {  // stripped
            EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << name;
            EXPECT_EQ(bytes.find(".symtab"), std::string::npos) << name;
        } else {
            EXPECT_EQ(bytes, read_file(package_dir / name)) << name;
        }
    }
    EXPECT_TRUE(names_in(root / "usr" / "bin").contains("quillovant"));
    EXPECT_TRUE(names_in(root / "usr" / "bin").contains("qpltool"));
    for (const auto& command : names_in(root / "usr" / "bin"))
        EXPECT_TRUE(fs::exists(share / "man" / "man1" / (command + ".1.gz"))) << command;
    for (const std::string size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(fs::exists(share / "icons" / "hicolor" / size / "apps" / "quillovant.png")) << size;
    EXPECT_TRUE(fs::exists(share / "icons" / "hicolor" / "scalable" / "apps" / "quillovant.svg"));
    for (const std::string doc : {"copyright", "changelog.gz", "user-guide.txt"})
        EXPECT_TRUE(fs::exists(share / "doc" / "quillovant" / doc)) << doc;
}

// The launcher, run with a key script that reaches the main menu and
// leaves; what it prints is in Run::errors (its stdout goes there too).
testing_support::Run launch(const fs::path& root, const fs::path& home, const fs::path& here) {
    unsetenv("XDG_DATA_HOME");
    return testing_support::run_program("/bin/sh", here, "{wait 2}{snap main-menu}{Esc}y",
                                        {"-c", "exec \"$0\" 1>&2", (root / "usr" / "bin" / "quillovant").string()},
                                        {{"HOME", home.string()}, {"QVL_SPEED", "0"}});
}

TEST_F(DebPackage, ItsLauncherMakesTheUsersCopyAndUpdatesItKeepingTheUsersFiles) {
    const fs::path scratch = testing_support::scratch_dir("deb-home");
    const fs::path home = scratch / "home", here = scratch / "here";
    fs::create_directories(home);
    fs::create_directories(here);
    const fs::path lib = root / "usr" / "lib" / "quillovant";
    const fs::path copy = home / ".local" / "share" / "quillovant";
    const auto root_before = tree(root);

    testing_support::Run run = launch(root, home, here);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.trace().find("start QVLMENU.EXE"), std::string::npos);
    EXPECT_TRUE(fs::exists(here / "main-menu.png"));
    // Nothing was written outside the XDG directory: not in the package,
    // not elsewhere in the home.
    EXPECT_EQ(tree(root), root_before);
    for (const auto& [path, what] : tree(home))
        EXPECT_TRUE(path == ".local" || path == ".local/share" || path.starts_with(".local/share/quillovant")) << path;
    for (const auto& name : names_in(lib)) EXPECT_EQ(read_file(copy / name), read_file(lib / name)) << name;

    // A new package (two files changed) meets a copy in which the user
    // changed one of them and has files of their own.
    write_file(lib / "ZIVANAT.SET", read_file(lib / "ZIVANAT.SET") + "a new caption\r\n");
    write_file(lib / "KORVAN.CAT", read_file(lib / "KORVAN.CAT") + "a new page");
    write_file(copy / "KORVAN.CAT", "the catalogue of our own school");
    write_file(copy / "MYSET.QVL", "my marker");
    const std::string setup = read_file(copy / "QVLSETUP.INI");
    run = launch(root, home, here);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(read_file(copy / "ZIVANAT.SET"), read_file(lib / "ZIVANAT.SET"));
    EXPECT_EQ(read_file(copy / "KORVAN.CAT"), "the catalogue of our own school");
    EXPECT_EQ(read_file(copy / "MYSET.QVL"), "my marker");
    EXPECT_EQ(read_file(copy / "QVLSETUP.INI"), setup);  // the menu resets record 1 only, to what it was
    EXPECT_NE(run.errors.find("Installed 1 file"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("(the package's copy is not installed): KORVAN.CAT"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("MYSET.QVL"), std::string::npos) << run.errors;
}

}  // namespace
