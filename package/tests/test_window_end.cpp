// Closing the window ends the package's run, not only the program that
// shows it: the package itself, from the menu to the catalogue, in a window
// on a private Xvfb server, closed as a window manager's close button does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "shared/setup_file.h"
#include "testing/run_program.h"
#include "testing/window_suite.h"

#ifdef QVL_HAVE_WINDOW
// Last: it brings Xlib's macros.
#include "testing/window_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

using PackageWindow = testing_support::WindowSuite;

TEST_F(PackageWindow, ClosingAProgramTheMenuStartedEndsTheRunAndTheCallerIsSelfAgain) {
    fs::path dir = testing_support::scratch_dir("package-window-end");
    fs::copy(QVL_PACKAGE_DIR, dir, fs::copy_options::recursive);
    // Three records and a tail beyond them that the programs ignore: only
    // record 1 may change, and only back to the menu's value at its start.
    const std::string tail = "kept as it is";
    testing_support::write_file(
        dir / setup::file_name,
        setup::field("CALLEDFROM=SELF") + setup::field("MENUMODE=TEACH") + setup::field("TEACH:ZIVANAT") + tail);

    testing_support::Running run;
    testing_support::start_program(run, dir / "QVLMENU.EXE", dir, "{wait 2}4{Enter}{snap catalogue}",
                                   testing_support::window_environment());
    ASSERT_TRUE(testing_support::wait_until([&] { return fs::exists(dir / "catalogue.txt"); }, 30)) << run.trace();
    EXPECT_EQ(read_file(dir / setup::file_name).substr(0, 36), setup::field("CALLEDFROM=QVLMENU"));
    std::string window = testing_support::window_of(run.pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(testing_support::ask_window_to_close(window));
    ASSERT_TRUE(run.wait_exit(15)) << "the catalogue went on after its window was closed";

    EXPECT_EQ(run.exit_code, 0);
    const std::string trace = run.trace();
    EXPECT_NE(trace.find(" start KORVAN.EXE\n"), std::string::npos) << trace;
    EXPECT_EQ(testing_support::count_of(trace, " start QVLMENU.EXE\n"), 1) << "the menu was started again:\n" << trace;
    EXPECT_TRUE(trace.ends_with(" exit 0\n")) << trace;
    EXPECT_EQ(read_file(dir / setup::file_name),
              setup::field("CALLEDFROM=SELF") + setup::field("MENUMODE=TEACH") + setup::field("TEACH:ZIVANAT") + tail);
}

}  // namespace

#else

TEST(PackageWindow, NeedsTheWindowBackEnd) { GTEST_SKIP() << "built without SDL2"; }

#endif
