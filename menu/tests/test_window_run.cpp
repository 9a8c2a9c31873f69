// The menu in a real window on a private Xvfb server, with its own built
// picture library: the opening, every panel lit, the tutorial modes screen
// with its editor and list, the quit question, and at last the catalogue
// started in its place, as a person at the keyboard would go.
#include <gtest/gtest.h>

#if defined(QVL_HAVE_WINDOW)

#include "menu/tests/support.h"
#include "testing/window_suite.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL leaves allocations behind at exit that no program can free.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace menu_tests {
namespace {

using MenuWindow = testing_support::WindowSuite;

TEST_F(MenuWindow, FromTheOpeningThroughEveryScreenToTheCatalogue) {
    fs::path dir = testing_support::scratch_dir("menu-window");
    Cleanup cleanup{dir};
    fs::copy_file(fs::path(QVL_BIN_DIR) / "QVLMENU.QPL", dir / "QVLMENU.QPL");
    write_stand_in(dir, "KORVAN.EXE");
    slideset::Record abc = slideset::make_record("ABC.SET", "ABC.TUT", 1);
    write_file(dir / slideset::control_database, std::string(abc.begin(), abc.end()));

    std::string keys = after_opening + "{snap menu}";
    for (const char* key : {"{Right}", "{Right}", "{Right}", "{Down}", "{Left}", "{Up}"}) keys += key;
    keys += "{snap lit1}5{Enter}{PgDn}{PgUp}abc{Enter}{F2}{snap tutorial}{Enter}{Esc}{snap quit}n{PrtSc}4{Enter}";
    std::map<std::string, std::string> env = testing_support::window_environment();
    Result run = run_menu(dir, keys, env);
    ASSERT_EQ(run.exit_code, 0) << run.trace();

    EXPECT_EQ(cells(run, "menu", 19, 2, 19), "(1) Use Quillovant");
    EXPECT_EQ(cells(run, "tutorial", 29, 27, 50), "MODE: CREATE ABC");
    EXPECT_EQ(cells(run, "tutorial", 22, 62, 74), "ABC.SET");
    EXPECT_EQ(cells(run, "quit", 29, 61, 75), "      Quit");
    EXPECT_TRUE(fs::exists(dir / "QVLSCR00.PNG"));
    EXPECT_EQ(marks(dir), "started KORVAN.EXE\n");
    EXPECT_EQ(record(dir, 1), setup::field("CALLEDFROM=QVLMENU"));
    EXPECT_EQ(record(dir, 3), setup::field("CREATE:ABC"));
    const std::string trace = run.trace();
    EXPECT_EQ(trace.find(" failed\n"), std::string::npos);
    EXPECT_EQ(count_of(trace, " shown\n"), 20);
}

}  // namespace
}  // namespace menu_tests

#else

TEST(MenuWindow, NeedsTheWindowBackEnd) { GTEST_SKIP() << "built without SDL2"; }

#endif
