// The opening sequence: its pictures in order and place, the ramps, the
// frame and the sweeps, the one-second wait and the keys typed meanwhile.
#include "menu/tests/support.h"
#include "platform/timer.h"

namespace menu_tests {
namespace {

TEST(Opening, PicturesInOrderAtTheirPlacesThenTheMenuPanels) {
    fs::path dir = menu_dir("opening");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> expected{"picture qvlfront0 8 10 shown", "picture qvltit0 120 70 shown"};
    for (int n = 0; n <= 9; ++n)
        expected.push_back("picture qvltit" + std::to_string(n) + " 120 " + std::to_string(70 - 5 * n) + " shown");
    expected.push_back("picture qvltitle 100 10 shown");
    for (const char* panel : {"menuqvl", "menuuser", "menuslid", "menukorv", "menutut"})
        expected.push_back(std::string("picture ") + panel + " 800 0 shown");
    expected.push_back("picture menuquit 480 330 shown");
    expected.push_back("picture qvlquit2 448 316 shown");
    EXPECT_EQ(trace_lines(run, "picture "), expected);

    // The warm ramp for the front picture, the greys on dark blue after it.
    std::vector<std::string> palette = trace_lines(run, "palette ");
    ASSERT_EQ(palette.size(), 32u);
    EXPECT_EQ(palette[0], "palette 0 16 8 6");
    EXPECT_EQ(palette[15], "palette 15 63 63 63");
    EXPECT_EQ(palette[16], "palette 0 0 0 24");
    EXPECT_EQ(palette[31], "palette 15 60 60 60");
    EXPECT_LT(run.trace().find("palette 15 63 63 63"), run.trace().find("picture qvlfront0"));
    EXPECT_LT(run.trace().find("palette 15 60 60 60"), run.trace().find("picture qvltit0"));
}

TEST(Opening, FrameAroundTheFrontPictureThenSweptAway) {
    fs::path dir = menu_dir("sweeps");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, "{snap front}" + after_opening + "{snap menu}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    auto front = pixels(run, "front");
    ASSERT_EQ(front.width, 640);
    EXPECT_EQ(front.at(8, 6), 15);
    EXPECT_EQ(front.at(632, 478), 15);
    EXPECT_EQ(front.at(300, 478), 15);
    EXPECT_EQ(front.at(8, 300), 15);
    EXPECT_EQ(front.at(9, 10), 8);  // the picture inside its frame
    EXPECT_EQ(front.at(631, 477), 8);
    EXPECT_EQ(front.at(300, 7), 0);

    // Every row from 0 to 478 was swept; what the menu draws came after.
    auto menu = pixels(run, "menu");
    EXPECT_EQ(menu.at(300, 478), 0);
    EXPECT_EQ(menu.at(8, 300), 0);
    EXPECT_EQ(menu.at(632, 300), 0);
    EXPECT_EQ(menu.at(300, 479), 15);  // the menu's own frame
    EXPECT_EQ(menu.at(101, 11), 10);   // the title
    EXPECT_EQ(menu.at(539, 131), 10);
}

TEST(Opening, AKeyEndsTheFirstSecondAndTheKeysTypedAheadAreDropped) {
    fs::path dir = menu_dir("opening-wait"), typed_dir = menu_dir("opening-keys");
    Cleanup cleanup{dir}, typed_cleanup{typed_dir};
    Result waited = run_menu(dir, after_opening + "{Esc}y");
    ASSERT_EQ(waited.exit_code, 0);
    const double full = trace_time(waited, "picture qvltit0") - trace_time(waited, "picture qvlfront0");

    // Fifteen keys typed at once (a full buffer): the first ends the wait,
    // the opening drops ten, the menu five before its first key wait.
    Result typed = run_menu(typed_dir, "{ahead 123456789{Esc}{Esc}{Esc}{Enter}{Esc}{Esc}}{snap menu}{Esc}y");
    ASSERT_EQ(typed.exit_code, 0);
    const double cut = trace_time(typed, "picture qvltit0") - trace_time(typed, "picture qvlfront0");
    EXPECT_NEAR(full - cut, 1.0, 0.01);
    EXPECT_EQ(pixels(typed, "menu").at(100, 200), 15 - 1);  // panel 1 lit, nothing else done
    EXPECT_EQ(count_of(typed.trace(), "picture qvlquit2"), 1);
}

// The pause after title picture n counts to 3000 - 200n. The fixture's
// title pictures are alike, so each costs the same to draw: the time from
// one to the next, less that cost (the time between the two showings of
// the first, which have no pause between them), is the pause.
TEST(Opening, TitlePicturesClimbWithShrinkingCountedPauses) {
    fs::path dir = menu_dir("title-pauses");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    std::vector<double> shown;
    std::istringstream in(run.trace());
    for (std::string line; std::getline(in, line);)
        if (line.find(" picture qvltit") != std::string::npos && line.find("qvltitle") == std::string::npos)
            shown.push_back(std::stod(line));
    ASSERT_EQ(shown.size(), 11u);
    const double drawing = shown[1] - shown[0];
    for (int n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const double pause = shown[static_cast<size_t>(n) + 2] - shown[static_cast<size_t>(n) + 1] - drawing;
        EXPECT_NEAR(pause, (3000 - 200 * n) * timer::seconds_per_count, 0.0015);
    }
}

TEST(Opening, LastsAFewSecondsOfProgramTime) {
    fs::path dir = menu_dir("opening-length");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    const double length = trace_time(run, "picture menuqvl") - trace_time(run, "start");
    EXPECT_GT(length, 2.5);
    EXPECT_LT(length, 8.0);
}

}  // namespace
}  // namespace menu_tests

namespace menu_tests {
namespace {

TEST(Opening, WithoutItsLibraryTheMenuGoesOnAndEachPictureSaysSo) {
    fs::path dir = testing_support::scratch_dir("menu-no-library");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{snap menu}{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(run.trace(), " failed\n"), 20);
    EXPECT_EQ(count_of(run.trace(), " shown\n"), 0);
    EXPECT_EQ(count_of(run.trace(), "memory-release"), 0);
    // The last failure's numbers, printed under its text on row 1 (which the
    // menu's frame crosses).
    EXPECT_EQ(cells(run, "menu", 2, 2, 15), "480  330  0  0");
    EXPECT_FALSE(fs::exists(dir / "QVLMENU.QPL"));
}

}  // namespace
}  // namespace menu_tests

namespace menu_tests {
namespace {

TEST(Opening, ADamagedLibraryGivesFailedPicturesNeverACrash) {
    const std::string real = read_file(fs::path(QVL_BIN_DIR) / "QVLMENU.QPL");
    ASSERT_GT(real.size(), 100000u);
    std::string noise(5000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string wrong_offsets = real.substr(0, 606) + std::string(2000, '\xff');
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than its directory", real.substr(0, 300)},
        {"cut in the middle of the pictures", real.substr(0, real.size() / 2)},
        {"the directory and nothing else", real.substr(0, 606)},
        {"pictures replaced by noise", wrong_offsets},
        {"noise", noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = testing_support::scratch_dir("menu-damaged");
        Cleanup cleanup{dir};
        write_file(dir / "QVLMENU.QPL", c.bytes);
        Result run = run_menu(dir, after_opening + "5{Enter}{Enter}{Esc}y");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(count_of(run.trace(), "picture "), 20);
        EXPECT_EQ(read_file(dir / "QVLMENU.QPL"), c.bytes);
    }
}

}  // namespace
}  // namespace menu_tests
