// The launcher in a window on a private Xvfb server: the menu it starts
// has the launcher's own process, and closing its window, as a window
// manager's close button does, ends the launcher with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "testing/run_program.h"
#include "testing/window_suite.h"

#ifdef QVL_HAVE_WINDOW
// Last: it brings Xlib's macros.
#include "testing/window_program.h"

namespace {

namespace fs = std::filesystem;

using LauncherWindow = testing_support::WindowSuite;

TEST_F(LauncherWindow, ClosingTheMenusWindowEndsTheLauncherWithExitZero) {
    const fs::path scratch = testing_support::scratch_dir("launcher-window");
    const fs::path home = scratch / "home", here = scratch / "here";
    fs::create_directories(home);
    fs::create_directories(here);
    unsetenv("XDG_DATA_HOME");
    std::map<std::string, std::string> env = testing_support::window_environment();
    env["HOME"] = home.string();

    testing_support::Running run;
    testing_support::start_program(run, fs::path(QVL_BIN_DIR) / "quillovant", here, "{wait 2}{snap main-menu}", env);
    ASSERT_TRUE(testing_support::wait_until([&] { return fs::exists(here / "main-menu.txt"); }, 30)) << run.trace();
    std::string window = testing_support::window_of(run.pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(testing_support::ask_window_to_close(window));
    ASSERT_TRUE(run.wait_exit(15)) << "the menu went on after its window was closed";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "quillovant" / "QVLSETUP.INI"));
}

}  // namespace

#else

TEST(LauncherWindow, NeedsTheWindowBackEnd) { GTEST_SKIP() << "built without SDL2"; }

#endif
