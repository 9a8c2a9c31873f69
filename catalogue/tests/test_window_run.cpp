// The whole catalogue in a real window on a private Xvfb server: the key
// script goes from the title page through both pages, every item and the
// order form, with PrtSc on it, as a person at the keyboard would.
#include <gtest/gtest.h>

#if defined(QVL_HAVE_WINDOW)

#include "catalogue/tests/support.h"
#include "testing/window_suite.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL leaves allocations behind at exit that no program can free.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

using namespace catalogue_tests;

using CatalogueWindow = testing_support::WindowSuite;

TEST_F(CatalogueWindow, AWholeTourEndsAtTheOrderForm) {
    Scratch dir("window");
    fs::copy_file(built_library, dir / "KORVAN.QPL");
    fs::copy_file(built_text, dir / "KORVAN.CAT");
    std::string keys = "{snap title}x{snap notice}x{snap page1}";
    for (char item = '1'; item <= '6'; ++item) keys += std::string(1, item) + "{snap p1i" + item + "}x";
    keys += "{PgUp}{PgDn}{snap page2}";
    for (char item = '1'; item <= '6'; ++item) keys += std::string(1, item) + "{snap p2i" + item + "}x";
    keys += "{PgDn}{Esc}{snap form}{PrtSc}{snap printed}x";
    std::map<std::string, std::string> env = testing_support::window_environment();
    Result run = run_viewer(dir, keys, env);
    ASSERT_EQ(run.exit_code, 0) << run.trace();

    EXPECT_EQ(cells(run, "notice", 4, 12, 67), "KORVAN EQUIPMENT: QUALITY INSTRUMENTS AT ECONOMIC PRICES");
    EXPECT_EQ(cells(run, "page1", 1, 32, 44), " Page:  1");
    EXPECT_EQ(cells(run, "page2", 1, 32, 44), " Page:  2");
    for (int page = 1; page <= 2; ++page) {
        for (int item = 1; item <= 6; ++item) {
            const std::string snap = "p" + std::to_string(page) + "i" + std::to_string(item);
            EXPECT_EQ(cells(run, snap, item < 5 ? 15 : 2, 6, 12), "ITEM " + std::to_string(item) + ":") << snap;
        }
    }
    EXPECT_EQ(row(run, "form", 25), "  {Press any other key to clear}");
    EXPECT_EQ(read_file(dir / "form.txt"), read_file(dir / "printed.txt"));
    EXPECT_TRUE(fs::exists(dir / "QVLSCR00.PNG"));
    const std::string trace = run.trace();
    EXPECT_EQ(count_of(trace, " beep\n"), 2);  // FIRST! and LAST!
    EXPECT_EQ(trace.find(" failed\n"), std::string::npos);
}

}  // namespace

#else

TEST(CatalogueWindow, NeedsTheWindowBackEnd) { GTEST_SKIP() << "built without SDL2"; }

#endif
