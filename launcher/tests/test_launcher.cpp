// The launcher `quillovant` in the build tree (the package beside it in
// build/package): a copy of the user's own, made and brought up to date,
// the menu started there; its options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::write_file;

const fs::path launcher = fs::path(QVL_BIN_DIR) / "quillovant";
const fs::path package_dir = fs::path(QVL_BIN_DIR).parent_path() / "package";

// The menu's opening, its main menu, and the way out.
const std::string menu_and_out = "{wait 2}{snap main-menu}{Esc}y";

// Every path under `dir`, relative to it.
std::set<std::string> tree(const fs::path& dir) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        paths.insert(fs::relative(entry.path(), dir).string());
    return paths;
}

struct Scratch {
    fs::path dir = testing_support::scratch_dir("launcher");
    fs::path home = dir / "home";
    fs::path here = dir / "here";  // where it is started, and its snaps and trace
    Scratch() {
        fs::create_directories(home);
        fs::create_directories(here);
        unsetenv("XDG_DATA_HOME");
    }
    testing_support::Run run(const std::vector<std::string>& args = {},
                             const std::map<std::string, std::string>& env = {}) const {
        std::map<std::string, std::string> all{{"HOME", home.string()}, {"QVL_SPEED", "0"}};
        all.insert(env.begin(), env.end());
        return run_program(launcher, here, menu_and_out, args, all);
    }
};

TEST(Launcher, MakesTheUsersCopyStartsTheMenuThereAndUpdatesIt) {
    Scratch scratch;
    testing_support::Run run = scratch.run();
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.trace().find("start QVLMENU.EXE"), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch.here / "main-menu.png"));

    // Everything it wrote is in ~/.local/share/quillovant.
    const fs::path copy = scratch.home / ".local" / "share" / "quillovant";
    for (const auto& path : tree(scratch.home))
        EXPECT_TRUE(path == ".local" || path == ".local/share" || path.starts_with(".local/share/quillovant")) << path;
    for (const auto& entry : fs::directory_iterator(package_dir))
        EXPECT_EQ(read_file(copy / entry.path().filename()), read_file(entry.path())) << entry.path();
    EXPECT_TRUE(fs::exists(copy / "QVLSETUP.INI"));  // the menu ran there

    // A later run changes nothing of the user's and says nothing when
    // nothing is new.
    write_file(copy / "KORVAN.CAT", "my own catalogue");
    const std::string setup = read_file(copy / "QVLSETUP.INI");
    run = scratch.run();
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(read_file(copy / "KORVAN.CAT"), "my own catalogue");
    EXPECT_EQ(read_file(copy / "QVLSETUP.INI"), setup);
}

TEST(Launcher, TakesItsDirectoryFromXdgDataHomeOrDir) {
    Scratch scratch;
    fs::path data = scratch.dir / "data", stick = scratch.dir / "stick";
    ASSERT_EQ(scratch.run({}, {{"XDG_DATA_HOME", data.string()}}).exit_code, 0);
    EXPECT_TRUE(fs::exists(data / "quillovant" / "QVLMENU.EXE"));
    // A relative XDG_DATA_HOME counts for nothing.
    ASSERT_EQ(scratch.run({}, {{"XDG_DATA_HOME", "relative"}}).exit_code, 0);
    EXPECT_TRUE(fs::exists(scratch.home / ".local" / "share" / "quillovant" / "QVLMENU.EXE"));
    EXPECT_FALSE(fs::exists(scratch.here / "relative"));

    testing_support::Run run = scratch.run({"--dir", stick.string()});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(fs::exists(stick / "QVLSETUP.INI"));
}

TEST(Launcher, HelpVersionAndRefusals) {
    Scratch scratch;
    testing_support::Run run = scratch.run({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::is_empty(scratch.home));
    EXPECT_EQ(scratch.run({"--help"}).exit_code, 0);
    EXPECT_EQ(scratch.run({"--frobnicate"}).exit_code, 2);
    EXPECT_EQ(scratch.run({"--dir"}).exit_code, 2);
    // A copy that cannot be made: a message and no menu.
    write_file(scratch.dir / "file", "");
    run = scratch.run({"--dir", (scratch.dir / "file").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find("quillovant: cannot use the directory"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_empty(scratch.home));
}

}  // namespace
