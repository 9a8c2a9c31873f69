// The main menu: its screen, the keys that light the panels (seen in the
// colour numbers of the snap: a lit panel shows colour c as 15 - c), the
// keys typed ahead, and the quit question.
#include "menu/tests/support.h"

namespace menu_tests {
namespace {

// A point inside each panel of the fixture library, which draws panel n
// in colour n.
struct Point {
    int x, y;
};
const Point panel_points[6] = {{96, 215}, {249, 206}, {389, 206}, {544, 206}, {76, 392}, {542, 380}};

// The lit panel (1 to 6) read from a snap; 0 when the panels do not show
// exactly one lit panel and the others plain.
int lit_panel(const testing_support::SnapPixels& snap) {
    int lit = 0;
    for (int n = 1; n <= 6; ++n) {
        const Point& p = panel_points[n - 1];
        const int colour = snap.at(p.x, p.y);
        if (colour == 15 - n) {
            if (lit != 0) return 0;
            lit = n;
        } else if (colour != n) {
            return 0;
        }
    }
    return lit;
}

TEST(MainMenu, ScreenTextsAndBoxes) {
    fs::path dir = menu_dir("screen");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{snap menu}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(cells(run, "menu", 19, 2, 19), "(1) Use Quillovant");
    EXPECT_EQ(cells(run, "menu", 19, 23, 36), "(2) User-Guide");
    EXPECT_EQ(cells(run, "menu", 19, 39, 58), "(3) Slide Management");
    EXPECT_EQ(cells(run, "menu", 19, 60, 79), "(4) Korvan Catalogue");
    EXPECT_EQ(cells(run, "menu", 29, 4, 21), "(5) Tutorial Modes");
    EXPECT_EQ(cells(run, "menu", 29, 61, 71), "(6)   Quit");
    const char* welcome[] = {"QUILLOVANT VER 1.0 - MENU", "Welcome to the tiny World", "of Quillovant. To Select",
                             "option: use left & right",  "Arrow keys to light a",     "panel, then press <ENTER>."};
    // The line under the first text crosses the top of row 23.
    for (int n = 0; n < 6; ++n)
        if (n != 1) {
            EXPECT_EQ(cells(run, "menu", 22 + n, 27, 52), welcome[n]);
        }
    EXPECT_EQ(cells(run, "menu", 29, 27, 50), "MODE: NORMAL");

    auto snap = pixels(run, "menu");
    EXPECT_EQ(snap.at(0, 0), 15);
    EXPECT_EQ(snap.at(639, 479), 15);
    EXPECT_EQ(snap.at(200, 400), 15);  // the welcome box
    EXPECT_EQ(snap.at(420, 340), 15);
    EXPECT_EQ(snap.at(300, 352), 15);  // its two lines
    EXPECT_EQ(snap.at(300, 444), 15);
    EXPECT_EQ(lit_panel(snap), 1);
}

TEST(MainMenu, KeysLightThePanels) {
    struct KeyCase {
        const char* keys;
        int lit;
    };
    const KeyCase cases[] = {
        {"", 1},
        {"{Right}", 2},
        {"{Right}{Right}{Right}{Right}{Right}", 6},
        {"{Right}{Right}{Right}{Right}{Right}{Right}", 6},  // kept on 6
        {"{Left}", 1},                                      // kept on 1
        {"{Right}{Right}{Left}", 2},
        {"{Down}", 5},
        {"4{Down}", 6},
        {"2{Down}", 2},
        {"3{Down}", 3},
        {"5{Down}", 5},
        {"6{Down}", 6},
        {"5{Up}", 1},
        {"6{Up}", 4},
        {"1{Up}", 1},
        {"2{Up}", 2},
        {"3{Up}", 3},
        {"4{Up}", 4},
        {"3", 3},
        {"6", 6},
        {"52", 2},
        {"5{Right}", 6},
        {"6{Left}", 5},
        {"4x7{F1}{PgDn} ", 4},  // other keys do nothing
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::path dir = menu_dir("keys");
        Cleanup cleanup{dir};
        Result run = run_menu(dir, after_opening + c.keys + "{snap lit}{Esc}y");
        ASSERT_EQ(run.exit_code, 0);
        EXPECT_EQ(lit_panel(pixels(run, "lit")), c.lit);
        EXPECT_EQ(count_of(run.trace(), "start-in-place"), 0);  // a digit starts nothing
    }
}

TEST(MainMenu, AtMostFiveKeysTypedAheadAreDroppedBeforeEachKeyWait) {
    fs::path dir = menu_dir("ahead");
    Cleanup cleanup{dir};
    // "1" is read; the next wait drops Esc and 2 to 5; "3" is read.
    Result run = run_menu(dir, after_opening + "{ahead 1{Esc}23453}{snap lit}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(lit_panel(pixels(run, "lit")), 3);
    EXPECT_EQ(count_of(run.trace(), "picture qvlquit2"), 1);
}

TEST(MainMenu, QuitQuestionAnswers) {
    struct QuitCase {
        const char* keys;
        bool leaves;
    };
    const QuitCase cases[] = {
        {"{Esc}y", true},      {"{Esc}Y", true},        {"6{Enter}y", true}, {"3{Esc}y", true},       {"{Esc}n", false},
        {"{Esc}{Esc}", false}, {"{Esc}{Enter}", false}, {"{Esc}x", false},   {"{Esc}{Right}", false},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::path dir = menu_dir("quit");
        Cleanup cleanup{dir};
        Result run = run_menu(dir, after_opening + c.keys + "{snap back}");
        if (c.leaves) {
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_FALSE(fs::exists(dir / "back.png"));
            const std::string trace = run.trace();
            EXPECT_NE(trace.find("memory-take-back 40000\n"), std::string::npos);
            EXPECT_LT(trace.find("picture qvlquit2 448 316 shown\n"), trace.find("beep"));
        } else {
            EXPECT_EQ(run.exit_code, 3);  // waiting in the menu again when the script ran out
            EXPECT_EQ(lit_panel(pixels(run, "back")), 6);
        }
    }
}

TEST(MainMenu, QuitQuestionClimbsAndGoesBackLeavingTheScreenAsItWas) {
    fs::path dir = menu_dir("quit-block");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "6{snap before}{Enter}{snap asked}n{snap after}{Esc}y");
    ASSERT_EQ(run.exit_code, 0);
    auto before = pixels(run, "before");
    auto asked = pixels(run, "asked");
    auto after = pixels(run, "after");
    ASSERT_EQ(before.width, 640);
    EXPECT_EQ(asked.at(448, 316), 7);  // the question, over the block
    EXPECT_EQ(asked.at(559, 415), 7);
    EXPECT_EQ(asked.at(562, 380), 15 - 6);  // the lit panel in the block, up and left
    EXPECT_EQ(asked.at(500, 418), 15 - 6);
    EXPECT_EQ(before.indices, after.indices);
}

TEST(MainMenu, TwentyKeysTypedAheadAreDroppedBeforeTheQuitAnswer) {
    fs::path dir = menu_dir("quit-ahead");
    Cleanup cleanup{dir};
    Result run = run_menu(dir, after_opening + "{ahead {Esc}yyyyyyyyyyyyyy}n{snap back}{Esc}y");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::exists(dir / "back.png"));
    EXPECT_EQ(count_of(run.trace(), "picture qvlquit2"), 2);
}

}  // namespace
}  // namespace menu_tests
