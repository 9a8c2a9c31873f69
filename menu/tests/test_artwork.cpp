// The menu's own picture library as the build makes it from menu/art:
// every picture the menu shows is there, made for mode 12, where the menu
// needs it, and draws.
#include <unistd.h>

#include "menu/menu_internal.h"
#include "menu/tests/support.h"
#include "pictures/qpl.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/vga.h"

namespace menu_tests {
namespace {

struct Place {
    std::string name;
    int x1, y1, x2, y2;  // the stored position the menu relies on; x1 < 0: any
};

std::vector<Place> shown_pictures() {
    std::vector<Place> all{{"QVLFRONT", 8, 10, 631, 477},
                           {"QVLTITLE", 100, 10, 539, 131},
                           {"QVLQUIT2", 448, 316, 559, 415},
                           {"MENUQUIT", 484, 330, 600, 430}};
    // The panels shown at their stored places fill their highlight rectangles
    // (panel 5's frame is the one the menu draws again, one row short of it).
    for (int n = 0; n < 5; ++n) {
        const menu::Panel& p = menu::panels[n];
        all.push_back({dos_text::upper(p.picture), p.x1, p.y1, p.x2, n == 4 ? p.y2 - 1 : p.y2});
    }
    for (int n = 0; n <= 9; ++n) all.push_back({"QVLTIT" + std::to_string(n), 120, 70, 519, 129});
    // The slides fill the boxes the animation draws around them.
    for (int n = 1; n <= 4; ++n) all.push_back({"MENSLID" + std::to_string(n), 320, 136, 420, 240});
    return all;
}

TEST(MenuArtwork, EveryPictureTheMenuShowsIsInItsLibraryMadeForModeTwelve) {
    fs::path dir = testing_support::scratch_dir("menu-artwork");
    Cleanup cleanup{dir};
    fs::copy_file(fs::path(QVL_BIN_DIR) / "QVLMENU.QPL", dir / "QVLMENU.QPL");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    files::reset();
    pictures::reset_library();
    vga::set_mode(12);
    ASSERT_EQ(pictures::qpl_set_mode(12), -1);
    ASSERT_EQ(pictures::qpl_alloc_buffer(0), -1);
    ASSERT_EQ(pictures::qpl_open(std::string(menu::library_name)), -1);
    for (const Place& place : shown_pictures()) {
        SCOPED_TRACE(place.name);
        const std::string name = place.name + '\0';
        std::array<int16_t, 7> info{};
        ASSERT_EQ(pictures::qpl_info(info, name), -1);
        EXPECT_EQ(info[0], 12);  // made for mode 12
        EXPECT_EQ(info[2], place.x1);
        EXPECT_EQ(info[3], place.y1);
        EXPECT_EQ(info[4], place.x2);
        EXPECT_EQ(info[5], place.y2);
        EXPECT_EQ(info[1], place.name.rfind("MENSLID", 0) == 0 ? 1 : 0);  // the slides land on any pixel
        EXPECT_EQ(pictures::qpl_show(800, 0, 0, 0, name), -1);
    }
    pictures::reset_library();
    files::reset();
    fs::current_path(previous);
}

}  // namespace
}  // namespace menu_tests
