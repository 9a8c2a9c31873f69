// The build step that turns artwork into a picture library: SVGs rendered,
// mapped to the palette each picture is drawn for, encoded at their places.
#include "pictures/picture_routines.h"
#include "pictures/tests/picture_fixtures.h"

namespace fixtures {
namespace {

class Artwork : public PictureTest {
  protected:
    Image extract(const std::string& name) {
        const std::string library = std::string(QVL_TEST_PROGRAM_DIR) + "/ARTPROBE.QPL";
        const std::string command =
            std::string(QVL_BIN_DIR) + "/qpltool extract " + library + " " + name + " " + name + ".png >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        Image image;
        std::string error;
        EXPECT_TRUE(read_png(name + ".png", {}, image, error)) << error;
        return image;
    }
};

TEST_F(Artwork, EachPictureIsMappedToItsOwnPaletteAndStoredAtItsPlace) {
    const Image probe = extract("PROBE");
    ASSERT_EQ(probe.width, 16);
    ASSERT_EQ(probe.height, 4);
    EXPECT_EQ(probe.pixels[0], 12);   // light red of the standard colours
    EXPECT_EQ(probe.pixels[15], 15);  // white

    // Under the front ramp white is nearest to its brightest entry, light
    // red to one of the reddish ones; neither is a standard colour number.
    const Image front = extract("FRONT");
    ASSERT_EQ(front.width, 16);
    const auto ramp = ramp_colours(menu_pictures, 0);
    EXPECT_EQ(ramp[front.pixels[15]], ramp[15]);
    EXPECT_NE(front.pixels[0], front.pixels[15]);

    const std::string list =
        std::string(QVL_BIN_DIR) + "/qpltool list " + QVL_TEST_PROGRAM_DIR + "/ARTPROBE.QPL >list.txt 2>&1";
    ASSERT_EQ(std::system(list.c_str()), 0);
    const std::string listing = testing_support::read_file("list.txt");
    EXPECT_NE(listing.find("PROBE"), std::string::npos) << listing;
    EXPECT_NE(listing.find("8,16"), std::string::npos) << listing;
    EXPECT_NE(listing.find("nibble"), std::string::npos) << listing;
}

}  // namespace
}  // namespace fixtures
