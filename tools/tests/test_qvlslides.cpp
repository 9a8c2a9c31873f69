// qvlslides end to end: pictures of known content made into a slideset,
// installed by SLIDEINS.EXE and shown by the slide viewer, read back from
// its snaps; the files it writes; the bad inputs it refuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "pictures/qpl_encoder.h"
#include "testing/photo_files.h"
#include "testing/run_program.h"
#include "testing/snap_pixels.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using Colour = std::array<uint8_t, 3>;

// The programs under test are run from here. The path has to be absolute, because qvlslides()
// changes directory before it starts the program.
const fs::path bin = QVL_BIN_DIR;

// Owns a directory for one test or suite. The destructor removes it with all its contents, also
// when a failed ASSERT leaves the test early. A copy would remove the same directory a second
// time, so hand on `dir` rather than the object.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string& label) : dir(testing_support::scratch_dir("qvlslides-" + label)) {}
    ~Scratch() { fs::remove_all(dir); }
};

// ---- pictures of known content ----

// RGBA, row by row, from a function of the pixel's place.
struct Drawing {
    int width, height;
    std::vector<uint8_t> rgba;
};
// Calls `at` once for each pixel, left to right and top to bottom, so pixel (x, y) starts at byte
// 4 * (y * width + x) of rgba. The write functions below count on that order.
Drawing draw(int width, int height, const std::function<std::array<uint8_t, 4>(int, int)>& at) {
    Drawing d{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto p = at(x, y);
            d.rgba.insert(d.rgba.end(), p.begin(), p.end());
        }
    return d;
}
std::array<uint8_t, 4> opaque(Colour c) { return {c[0], c[1], c[2], 255}; }

// A PNG of the drawing as RGB, RGBA or 16-bit grey (from its red channel).
void write_png(const fs::path& path, const Drawing& d, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(d.width);
    image.height = static_cast<png_uint_32>(d.height);
    image.format = format;
    const size_t pixels = d.rgba.size() / 4;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
    for (size_t i = 0; i < pixels; ++i) {
        // Multiplying by 257 spreads 8 bits over the whole 16-bit range: 0 stays 0 and 255 becomes
        // 65535, so black and white remain exact.
        if (format == PNG_FORMAT_LINEAR_Y) words.push_back(static_cast<uint16_t>(d.rgba[4 * i] * 257));
        // For RGB the fourth byte, alpha, is dropped; a drawing meant to be transparent must be
        // written as PNG_FORMAT_RGBA.
        const size_t channels = format == PNG_FORMAT_RGBA ? 4 : 3;
        if (format != PNG_FORMAT_LINEAR_Y) bytes.insert(bytes.end(), &d.rgba[4 * i], &d.rgba[4 * i + channels]);
    }
    const void* buffer = format == PNG_FORMAT_LINEAR_Y ? static_cast<const void*>(words.data()) : bytes.data();
    // A failed ASSERT returns from this helper, not from its caller, so the test goes on and fails
    // again at the missing picture. It also obliges the function to return void. The first 0 asks
    // for no conversion to 8 bits, the second for rows packed without gaps.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, buffer, 0, nullptr)) << image.message;
}

// An indexed PNG through the picture writer's own routine.
void write_indexed(const fs::path& path, int width, int height, const std::vector<Colour>& colours,
                   const std::function<uint8_t(int, int)>& index) {
    // `index` must stay below the number of colours, as its result is stored unchecked as the
    // pixel.
    pictures::Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels.push_back(index(x, y));
    std::vector<pictures::Rgb> palette(colours.begin(), colours.end());
    std::string error;
    ASSERT_TRUE(pictures::write_indexed_png(path.string(), image, palette, error)) << error;
}

// A JPEG of the drawing (quality 95) with an Exif orientation tag.
void write_jpeg(const fs::path& path, const Drawing& d, int orientation, bool cmyk = false) {
    std::vector<uint8_t> rgb;
    // Takes three bytes out of every four, leaving alpha out.
    for (size_t i = 0; i < d.rgba.size(); i += 4) rgb.insert(rgb.end(), &d.rgba[i], &d.rgba[i + 3]);
    const std::vector<uint8_t> file = testing_support::jpeg_file(d.width, d.height, rgb, orientation, 95, cmyk);
    write_file(path, std::string(file.begin(), file.end()));
}

// ---- running it ----

struct Result {
    // The exit status, or -1 when the program did not end by itself, for instance on a signal.
    int code;
    std::string errors, output;
};

// Runs qvlslides through the shell with `dir` as its current directory, so tests can give bare
// file names and find the results there. Standard output and standard error go to separate files,
// since the tests check which of the two a message appears on.
Result qvlslides(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path out = dir / ".out", err = dir / ".err";
    std::string command = "cd '" + dir.string() + "' && '" + (bin / "qvlslides").string() + "'";
    // Single quotes let spaces and letters beyond ASCII through unchanged, but an argument must
    // not contain a single quote itself.
    for (const auto& a : args) command += " '" + a + "'";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err), read_file(out)};
    // The capture files lie in the directory under test and must be gone before names_in lists it,
    // or the comparisons of its contents would fail.
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Bare names of what lies directly in `dir`, hidden files included, so a leftover temporary file
// shows up too. As a set it compares equal whatever order the directory is read in.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The colour a snap shows at (x, y).
Colour colour_at(const testing_support::SnapPixels& snap, int x, int y) { return snap.palette.at(snap.at(x, y)); }

// Compares channel by channel, the limit included: 200 and 208 are near within 8, 200 and 209 are
// not. The subtraction is done in int, so it cannot wrap around.
bool near(Colour a, Colour b, int within) {
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > within) return false;
    return true;
}

// The viewer shows the whole slide above its text row (row 30, y 464 on).
constexpr int above_caption = 464;

// The box of the picture's pixels that are not black: x1, y1, x2, y2.
std::array<int, 4> lit_box(const testing_support::SnapPixels& snap) {
    // Starts inside out, so that the first lit pixel sets all four edges. A wholly black slide
    // keeps 640, 464, -1, -1, which matches no expected box. A pixel counts as lit when at least
    // one channel is above 24; this keeps faint noise in the bars from widening the box.
    std::array<int, 4> box{snap.width, above_caption, -1, -1};
    for (int y = 0; y < above_caption; ++y)
        for (int x = 0; x < snap.width; ++x)
            if (!near(colour_at(snap, x, y), {0, 0, 0}, 24))
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
}

const Colour red{255, 0, 0}, blue{0, 0, 255}, green{0, 200, 0};

// A picture of many colours: four corner colours blended across it.
Colour shade(int x, int y) {
    const Colour corners[4] = {{200, 40, 30}, {40, 60, 190}, {240, 220, 120}, {20, 140, 60}};
    // u and v run from 0 at the first column or row to 1 at the last, and the four weights add up
    // to 1. So (0, 0) is exactly the first corner colour and (639, 463) exactly the last.
    const double u = x / 639.0, v = y / 463.0;
    Colour c{};
    for (size_t k = 0; k < 3; ++k)
        c[k] = static_cast<uint8_t>(std::lround((1 - u) * (1 - v) * corners[0][k] + u * (1 - v) * corners[1][k] +
                                                (1 - u) * v * corners[2][k] + u * v * corners[3][k]));
    return c;
}

// The sixteen colours of the exact picture, each one the adapter can show.
std::vector<Colour> sixteen() {
    std::vector<Colour> colours;
    // Each channel stays within the DAC's 0 to 63: for k = 15 they are 60, 18 and 345 % 64 = 25.
    // Red differs for every k, so no two colours coincide.
    for (int k = 0; k < 16; ++k) colours.push_back(pictures::rgb_of_dac(k * 4, 63 - k * 3, (k * 23) % 64));
    return colours;
}

// One slideset of pictures whose look is known, with captions and a
// tutorial of the teacher's, installed and shown slide by slide.
class KnownPictures : public ::testing::Test {
  protected:
    // Runs once for the suite: write the pictures, make the slideset, install it, view it. The
    // tests then read the same results and must not change them. Nothing is asserted here; the
    // three outcomes are kept for SetUp to check.
    static void SetUpTestSuite() {
        scratch = new Scratch("known");
        const fs::path& d = scratch->dir;
        write_png(d / "wide.png", draw(320, 160, [](int x, int) { return opaque(x < 160 ? red : blue); }),
                  PNG_FORMAT_RGB);
        write_jpeg(d / "tall.jpg", draw(100, 200, [](int, int) { return opaque(green); }), 1);
        // Stored on its side: the left half red; upright (turned a quarter
        // clockwise) the red half is on top.
        write_jpeg(d / "turned.jpg", draw(64, 32, [](int x, int) { return opaque(x < 32 ? red : blue); }), 6);
        // Cells of 40 by 29 pixels, 16 across and 16 down. Each row and each column of cells holds
        // every colour once; pixel (45, 60) has colour 1 + 2 = 3.
        write_indexed(d / "sixteen.png", 640, 464, sixteen(),
                      [](int x, int y) { return uint8_t((x / 40 + y / 29) % 16); });
        // Three bands: opaque green, white at half strength from x = 320, and white that is fully
        // transparent from x = 600. If alpha were ignored, the last two would both come out white
        // instead of grey and black.
        write_png(d / "alpha.png",
                  draw(640, 464,
                       [](int x, int) -> std::array<uint8_t, 4> {
                           return x < 320   ? opaque(green)
                                  : x < 600 ? std::array<uint8_t, 4>{255, 255, 255, 128}
                                            : std::array<uint8_t, 4>{255, 255, 255, 0};
                       }),
                  PNG_FORMAT_RGBA);
        // Scaled by 10 this becomes 640 by 460, with the step from black to white at x = 320.
        write_png(d / "grey.png",
                  draw(64, 46,
                       [](int x, int) {
                           return opaque(x < 32 ? Colour{0, 0, 0} : Colour{255, 255, 255});
                       }),
                  PNG_FORMAT_LINEAR_Y);
        // Already the slide's size, so a screen pixel can be compared with shade() at the same
        // place.
        write_png(d / "shades.png", draw(640, 464, [](int x, int y) { return opaque(shade(x, y)); }), PNG_FORMAT_RGB);
        // A printer's JPEG, in inks.
        write_jpeg(d / "inks.jpg", draw(320, 232, [](int x, int) { return opaque(x < 160 ? red : blue); }), 0, true);
        // Two captions for eight pictures: slide 3 onwards must fall back on the file's name. The
        // é here and the ½ in the tutorial are two bytes each in UTF-8 but one in code page 437.
        write_file(d / "captions.txt", "Café au lait, wide\nTall and green\n");
        write_file(d / "tutorial.txt", "Known pictures\n\nSLIDE 1\nThe bars above and below are black. ½\n");
        // The order of the images sets the slide numbers the tests use. The name is given in small
        // letters, while the files are expected as KNOWN.*.
        made = qvlslides(d, {"known", "wide.png", "tall.jpg", "turned.jpg", "sixteen.png", "alpha.png", "grey.png",
                             "shades.png", "inks.jpg", "--captions", "captions.txt", "--tutorial", "tutorial.txt"});
        if (made.code != 0) return;
        installed = testing_support::run_program(bin / "SLIDEINS.EXE", d, "", {"IN:KNOWN"}, {{"QVL_SPEED", "0"}});
        std::string keys;
        // One snap for each slide, then on to the next. The count must match the number of images
        // above; the snap names are those slide() opens.
        for (int n = 1; n <= 8; ++n) keys += "{snap slide" + std::to_string(n) + "}{PgDn}";
        viewed = testing_support::run_program(bin / "QVLVIEW.EXE", d, keys + "{Esc}", {}, {{"QVL_SPEED", "0"}});
    }
    // Deleting the Scratch also removes the snaps, so this has to wait for the last test.
    static void TearDownTestSuite() { delete scratch; }
    // Slide numbers start at 1. The snap is read afresh on each call, so keep the result in a
    // variable before looping over pixels.
    static testing_support::SnapPixels slide(int n) {
        return testing_support::read_snap((scratch->dir / ("slide" + std::to_string(n) + ".png")).string());
    }
    // Repeats the outcome of the shared run for each test. A failed ASSERT here skips the test
    // body, so a broken run shows the program's own message rather than a missing snap.
    void SetUp() override {
        ASSERT_EQ(made.code, 0) << made.errors;
        ASSERT_EQ(installed.exit_code, 0) << installed.errors;
        ASSERT_EQ(viewed.exit_code, 0) << viewed.errors;
    }
    // A pointer, so that the directory is made in SetUpTestSuite and removed in TearDownTestSuite
    // instead of living as long as the program.
    static inline Scratch* scratch = nullptr;
    static inline Result made{};
    static inline testing_support::Run installed, viewed;
};

TEST_F(KnownPictures, EachIsFittedWithItsProportionsAndCentredOnBlack) {
    struct Case {
        int slide;
        std::array<int, 4> box;  // x1, y1, x2, y2 of what is not black
    };
    // The scale is the smaller of 640 / width and 464 / height. For 320 by 160 that is 2, giving
    // 640 by 320 with (464 - 320) / 2 = 72 black rows above, so rows 72 to 391 are lit. For 100 by
    // 200 it is 2.32, giving 232 by 464 and (640 - 232) / 2 = 204 columns on the left.
    const Case cases[] = {
        {1, {0, 72, 639, 391}},   // 2:1 shrunk to 640 by 320, bars above and below
        {2, {204, 0, 435, 463}},  // 1:2 made 232 by 464, bars left and right
        {3, {204, 0, 435, 463}},  // 2:1 on its side, upright 1:2
        {4, {0, 0, 639, 463}},    // the slide's own size, as it is
    };
    for (const Case& c : cases) {
        const testing_support::SnapPixels snap = slide(c.slide);
        ASSERT_EQ(snap.width, 640);
        const std::array<int, 4> box = lit_box(snap);
        // An edge may be one pixel out, which leaves room for blending and rounding where picture
        // meets bar.
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.box[k], 1) << "slide " << c.slide << " edge " << k;
    }
    const testing_support::SnapPixels wide = slide(1), tall = slide(2), turned = slide(3);
    // Sampled well away from the step at x = 320, where interpolation mixes red and blue.
    EXPECT_TRUE(near(colour_at(wide, 100, 230), red, 8));
    EXPECT_TRUE(near(colour_at(wide, 540, 230), blue, 8));
    EXPECT_TRUE(near(colour_at(tall, 320, 230), green, 12));
    // Upright, the red half covers rows 0 to 231 and the blue half the rest. Without the turn the
    // box above would be that of slide 1. JPEG loss calls for the wider limit.
    EXPECT_TRUE(near(colour_at(turned, 320, 100), red, 24));
    EXPECT_TRUE(near(colour_at(turned, 320, 360), blue, 24));
    // 320 by 232 is exactly half the slide each way, so it fills the slide and the colours change
    // at x = 320.
    const testing_support::SnapPixels inks = slide(8);
    EXPECT_TRUE(near(colour_at(inks, 100, 230), red, 24));
    EXPECT_TRUE(near(colour_at(inks, 540, 230), blue, 24));
}

TEST_F(KnownPictures, ColoursComeThroughAsTheScreenCanShowThem) {
    // Sixteen colours on a picture of the slide's size: exactly its own.
    const testing_support::SnapPixels exact = slide(4);
    // These colours come from 6-bit values, so the adapter can show them without loss and equality
    // can be demanded. ASSERT stops at the first wrong pixel; EXPECT could report up to 296,960 of
    // them.
    const std::vector<Colour> colours = sixteen();
    for (int y = 0; y < above_caption; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(colour_at(exact, x, y), colours[size_t((x / 40 + y / 29) % 16)]) << x << "," << y;
    // Transparency on black; a 16-bit grey picture's black and white.
    const testing_support::SnapPixels alpha = slide(5), grey = slide(6);
    // Going from 8 bits to 6 shifts a channel slightly, hence the limit of 4. White at alpha 128
    // over black gives 255 * 128 / 255 = 128.
    EXPECT_TRUE(near(colour_at(alpha, 100, 100), green, 4));
    EXPECT_TRUE(near(colour_at(alpha, 450, 100), {128, 128, 128}, 4));
    EXPECT_EQ(colour_at(alpha, 620, 100), (Colour{0, 0, 0}));
    EXPECT_EQ(colour_at(grey, 100, 230), (Colour{0, 0, 0}));
    EXPECT_EQ(colour_at(grey, 540, 230), (Colour{255, 255, 255}));
}

TEST_F(KnownPictures, ManyColoursBecomeSixteenThatKeepTheShadesOfEachArea) {
    const testing_support::SnapPixels shades = slide(7);
    std::set<Colour> used;
    for (int y = 0; y < above_caption; ++y)
        for (int x = 0; x < 640; ++x) used.insert(colour_at(shades, x, y));
    // At most 16, as the slide has no more colour numbers; at least 12, so that a palette left
    // largely unused fails as well.
    EXPECT_LE(used.size(), 16u);
    EXPECT_GE(used.size(), 12u);
    // Dithered: over each block of 16 by 16 pixels the mean colour is near
    // the picture's own. Least near at the edges: the outermost shades lie
    // beyond the sixteen colours, which sit among the picture's colours.
    double total = 0, worst = 0;
    // 464 / 16 = 29 and 640 / 16 = 40 leave no remainder, so the blocks cover every pixel above
    // the caption.
    const int blocks_down = above_caption / 16, blocks_across = 640 / 16;
    for (int by = 0; by < blocks_down; ++by)
        for (int bx = 0; bx < blocks_across; ++bx) {
            // Totals over the block's 256 pixels, for the screen and for the original. Dithering
            // makes single pixels differ widely, so just the averages can be compared.
            double sum[3] = {0, 0, 0}, want[3] = {0, 0, 0};
            for (int y = by * 16; y < by * 16 + 16; ++y)
                for (int x = bx * 16; x < bx * 16 + 16; ++x)
                    for (size_t k = 0; k < 3; ++k) sum[k] += colour_at(shades, x, y)[k], want[k] += shade(x, y)[k];
            for (size_t k = 0; k < 3; ++k) {
                const double off = std::abs(sum[k] - want[k]) / 256;
                total += off, worst = std::max(worst, off);
            }
        }
    // Averages 3 channels of 29 * 40 = 1160 blocks, 3480 differences in all. The mean judges the
    // picture as a whole; the worst value sets a looser limit for a single block.
    const double mean = total / (3.0 * blocks_down * blocks_across);
    EXPECT_LT(mean, 6.0) << "at most " << worst;
    EXPECT_LT(worst, 40.0);
}

// Follows the texts from UTF-8 input to the screen and to the bytes on disk. Rows of the screen
// text count from 0, and 29 rows of 16 pixels end at y 464, where the caption begins. The blanks
// around each text in the search make sure that nothing is joined to it, such as the .jpg of
// turned.jpg.
TEST_F(KnownPictures, CaptionsAndTutorialAreTheTeachersInCodePage437) {
    // As the viewer shows them: the caption from the file, else the file's name.
    EXPECT_NE(viewed.text("slide1").at(29).find(" Café au lait, wide "), std::string::npos);
    EXPECT_NE(viewed.text("slide2").at(29).find(" Tall and green "), std::string::npos);
    EXPECT_NE(viewed.text("slide3").at(29).find(" turned "), std::string::npos);
    // As the files hold them.
    const std::string settings = read_file(scratch->dir / "KNOWN.SET");
    // Each settings record is 47 characters and a line end, 49 bytes. "CAPTION1=" takes 9 of the
    // 47 and leaves 38 for the caption, the limit the refusal cases test.
    ASSERT_EQ(settings.size() % 49, 0u);
    std::string caption = "CAPTION1=Caf\x82 au lait, wide";
    caption.resize(47, ' ');
    EXPECT_NE(settings.find(caption + "\r\n"), std::string::npos);
    const std::string tutorial = read_file(scratch->dir / "KNOWN.TUT");
    // 400 records of 86 bytes each: 84 characters, carriage return and line feed. The file has
    // this size however short the text is.
    ASSERT_EQ(tutorial.size(), 34400u);
    std::string line = "The bars above and below are black. \xab";
    line.resize(84, ' ');
    // Records count from 0, so the fourth line of tutorial.txt, after the blank one and SLIDE 1,
    // starts at 3 * 86. The record after it lies beyond the text and must be all blanks.
    EXPECT_EQ(tutorial.substr(3 * 86, 86), line + "\r\n");
    EXPECT_EQ(tutorial.substr(4 * 86, 86), std::string(84, ' ') + "\r\n");
    // The record the installer copied into the control database.
    const std::string database = read_file(scratch->dir / "QVL_CTRL.DTA");
    // The installer must copy the first 136 bytes of the marker file unchanged. The settings
    // file's name stands 8 bytes into them.
    EXPECT_EQ(database, read_file(scratch->dir / "KNOWN.QVL").substr(0, 136));
    EXPECT_EQ(database.substr(8, 9), std::string("KNOWN.SET"));
}

// Progress belongs on standard error. Standard output gets a single line, with the files made and
// the command that installs them.
TEST_F(KnownPictures, SaysWhatItDidAndHowToInstallIt) {
    EXPECT_NE(made.errors.find("image 1 of 8: wide.png"), std::string::npos) << made.errors;
    EXPECT_NE(made.errors.find("image 8 of 8: inks.jpg"), std::string::npos);
    EXPECT_NE(made.output.find("KNOWN.QVL, KNOWN.SET, KNOWN.QPL and KNOWN.TUT"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("./SLIDEINS.EXE IN:KNOWN"), std::string::npos);
    EXPECT_EQ(std::count(made.output.begin(), made.output.end(), '\n'), 1);
}

TEST(Qvlslides, WithoutTextsTheTutorialNamesEachSlideAndItsCaption) {
    Scratch s("plain");
    write_png(s.dir / "first.png", draw(8, 8, [](int, int) { return opaque(red); }), PNG_FORMAT_RGB);
    write_png(s.dir / "second.png", draw(8, 8, [](int, int) { return opaque(blue); }), PNG_FORMAT_RGB);
    const Result r = qvlslides(s.dir, {"two", "first.png", "second.png", "--no-dither"});
    ASSERT_EQ(r.code, 0) << r.errors;
    const std::string tutorial = read_file(s.dir / "TWO.TUT");
    // Record n without its line end and padding. For a blank record find_last_not_of gives npos,
    // and adding 1 wraps it to 0, so the result is an empty string.
    auto record = [&](size_t n) {
        std::string line = tutorial.substr(n * 86, 84);
        return line.substr(0, line.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(record(0), "TWO - 2 slides");
    EXPECT_EQ(record(2), "SLIDE 1  first");
    EXPECT_EQ(record(3), "SLIDE 2  second");
    // An exact match of the whole directory, so a temporary file left behind would fail it.
    EXPECT_EQ(names_in(s.dir),
              (std::set<std::string>{"first.png", "second.png", "TWO.QVL", "TWO.SET", "TWO.QPL", "TWO.TUT"}));
}

// ---- what it refuses ----

struct Refusal {
    const char* what;
    // Null when the case needs no files.
    std::function<void(const fs::path&)> make;  // the files the case needs
    std::vector<std::string> args;
    // 2 when the command line itself is incomplete or has an unknown option, 1 when a name, a file
    // or its content is refused.
    int code;
    std::vector<std::string> said;  // parts of the message
};

// Made on the first call and kept, as many cases need it. It is returned by value, so callers may
// cut or patch their copy.
std::string png_bytes() {
    static std::string bytes;
    if (bytes.empty()) {
        Scratch s("png");
        write_png(s.dir / "p.png",
                  draw(40, 30,
                       [](int x, int y) {
                           return opaque({uint8_t(x * 6), uint8_t(y * 8), 9});
                       }),
                  PNG_FORMAT_RGB);
        bytes = read_file(s.dir / "p.png");
    }
    return bytes;
}

// The PNG with another width and height in its header (its check sum made
// good), so that only the size is wrong.
std::string png_of_size(uint32_t width, uint32_t height) {
    std::string bytes = png_bytes();
    // A PNG starts with 8 bytes of signature, then the header chunk: length at 8, type at 12,
    // width at 16, height at 20, check sum at 29. Numbers are stored high byte first, so 20000
    // becomes 00 00 4E 20.
    for (int k = 0; k < 4; ++k) {
        bytes[16 + static_cast<size_t>(k)] = static_cast<char>(width >> (24 - 8 * k));
        bytes[20 + static_cast<size_t>(k)] = static_cast<char>(height >> (24 - 8 * k));
    }
    // The check sum covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, but
    // not its length.
    const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int k = 0; k < 4; ++k) bytes[29 + static_cast<size_t>(k)] = static_cast<char>(sum >> (24 - 8 * k));
    return bytes;
}

void good(const fs::path& d) { write_file(d / "good.png", png_bytes()); }

// Names the same file n times, so going past the limit on images takes no more than one picture on
// disk.
std::vector<std::string> many(size_t n) {
    std::vector<std::string> args{"MANY"};
    for (size_t k = 0; k < n; ++k) args.push_back("good.png");
    return args;
}

// Limits are tested just past their edge: 51 images for 50, 39 characters for 38, 85 for 84, 401
// lines for 400, and 20000 * 5001 = 100,020,000 pixels for 100 million. Where a text file is at
// fault, good lines come first, so the line number in the message is checked too. The abc.qpl case
// shows that an existing file counts whatever the case of its letters, and that one of the set is
// enough.
const Refusal refusals[] = {
    {"no arguments", nullptr, {}, 2, {"no slideset name"}},
    {"no image", nullptr, {"ABC"}, 2, {"no image"}},
    {"an unknown option", good, {"ABC", "good.png", "--fast"}, 2, {"unknown option --fast"}},
    {"an option without its file", good, {"ABC", "good.png", "--captions"}, 2, {"--captions needs"}},
    {"a name too long", good, {"ABCDEFGHI", "good.png"}, 1, {"ABCDEFGHI", "1 to 8 letters, digits, _ or -"}},
    {"a name with a dot", good, {"A.B", "good.png"}, 1, {"1 to 8 letters"}},
    {"a name with a letter beyond ASCII", good, {"CAFÉ", "good.png"}, 1, {"1 to 8 letters"}},
    {"more than 50 images", good, many(51), 1, {"51 images", "at most 50"}},
    {"a text, not an image",
     [](const fs::path& d) { write_file(d / "notes.png", "not a picture\n"); },
     {"ABC", "notes.png"},
     1,
     {"notes.png", "not a PNG or JPEG image"}},
    {"a truncated PNG",
     [](const fs::path& d) { write_file(d / "cut.png", png_bytes().substr(0, png_bytes().size() / 2)); },
     {"ABC", "cut.png"},
     1,
     {"cut.png", "damaged or truncated"}},
    {"a truncated JPEG",
     [](const fs::path& d) {
         write_jpeg(d / "whole.jpg",
                    draw(64, 64,
                         [](int x, int y) {
                             return opaque({uint8_t(x * 4), uint8_t(y * 4), 0});
                         }),
                    1);
         std::string bytes = read_file(d / "whole.jpg");
         // Two thirds keep the start of the file, so it is still recognised as a JPEG and must be
         // reported as damaged, not as some other kind of file.
         write_file(d / "cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
     },
     {"ABC", "cut.jpg"},
     1,
     {"cut.jpg", "damaged or truncated JPEG"}},
    {"an image of 0 pixels",
     [](const fs::path& d) { write_file(d / "empty.png", png_of_size(0, 30)); },
     {"ABC", "empty.png"},
     1,
     {"empty.png"}},
    {"an image over 100 megapixels",
     [](const fs::path& d) { write_file(d / "huge.png", png_of_size(20000, 5001)); },
     {"ABC", "huge.png"},
     1,
     {"huge.png", "20000x5001", "more than 100 megapixels"}},
    {"a missing image", good, {"ABC", "good.png", "gone.jpg"}, 1, {"cannot read gone.jpg"}},
    {"a directory",
     [](const fs::path& d) { fs::create_directory(d / "photos"); },
     {"ABC", "photos"},
     1,
     {"photos", "directory"}},
    {"a FIFO, which is never waited on",
     [](const fs::path& d) { ::mkfifo((d / "pipe.jpg").c_str(), 0600); },
     {"ABC", "pipe.jpg"},
     1,
     {"pipe.jpg", "not a regular file"}},
    {"a FIFO as the captions",
     [](const fs::path& d) { good(d), ::mkfifo((d / "pipe.txt").c_str(), 0600); },
     {"ABC", "good.png", "--captions", "pipe.txt"},
     1,
     {"pipe.txt", "not a regular file"}},
    {"a slideset already there",
     [](const fs::path& d) { good(d), write_file(d / "abc.qpl", "old"); },
     {"ABC", "good.png"},
     1,
     {"abc.qpl", "already there", "--replace"}},
    {"a directory that is not there", good, {"ABC", "good.png", "--into", "nowhere"}, 1, {"cannot write into nowhere"}},
    {"a file given as the directory",
     good,
     {"ABC", "good.png", "--into", "good.png"},
     1,
     {"cannot write into good.png", "not a directory"}},
    {"a caption outside the code page",
     [](const fs::path& d) { good(d), write_file(d / "c.txt", "fine\nprice in €\n"); },
     {"ABC", "good.png", "good.png", "--captions", "c.txt"},
     1,
     {"c.txt:2:", "€"}},
    {"a caption longer than its record",
     [](const fs::path& d) { good(d), write_file(d / "c.txt", "a\nb\n" + std::string(39, 'x') + "\n"); },
     {"ABC", "good.png", "good.png", "good.png", "--captions", "c.txt"},
     1,
     {"c.txt:3:", "at most 38"}},
    {"a tutorial line too long",
     [](const fs::path& d) { good(d), write_file(d / "t.txt", "1\n2\n3\n4\n" + std::string(85, 'y') + "\n"); },
     {"ABC", "good.png", "--tutorial", "t.txt"},
     1,
     {"t.txt:5:", "85 characters"}},
    {"a tutorial too long",
     [](const fs::path& d) {
         good(d);
         std::string text;
         for (int n = 0; n < 401; ++n) text += "line\n";
         write_file(d / "t.txt", text);
     },
     {"ABC", "good.png", "--tutorial", "t.txt"},
     1,
     {"t.txt:401:", "at most 400 lines"}},
    {"a captions file that is not there",
     good,
     {"ABC", "good.png", "--captions", "none.txt"},
     1,
     {"cannot read none.txt"}},
};

TEST(Qvlslides, RefusesBadInputNamingWhatIsWrongAndWritesNothing) {
    for (const Refusal& c : refusals) {
        // A fresh directory for each case, so that no case sees another's files.
        Scratch s("refuse");
        if (c.make) c.make(s.dir);
        // Listed after the case's own files are made, so any difference later is the program's
        // doing. EXPECT rather than ASSERT below lets the remaining cases run after a failure, and
        // c.what tells which one it was.
        const std::set<std::string> before = names_in(s.dir);
        const Result r = qvlslides(s.dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.errors;
        for (const std::string& part : c.said)
            EXPECT_NE(r.errors.find(part), std::string::npos) << c.what << ": " << r.errors;
        EXPECT_EQ(names_in(s.dir), before) << c.what;
    }
}

TEST(Qvlslides, ReplacesAnOldSlidesetOnlyWhenToldAndOnlyWhenAllWent) {
    Scratch s("replace");
    good(s.dir);
    write_file(s.dir / "bad.png", "no picture");
    // Works without --replace, as no OLD files exist yet. Its library is kept below to compare
    // with.
    ASSERT_EQ(qvlslides(s.dir, {"old", "good.png"}).code, 0);
    const std::string old_library = read_file(s.dir / "OLD.QPL");
    const std::set<std::string> files = names_in(s.dir);
    // A failing picture leaves the old slideset as it was, --replace or not.
    EXPECT_EQ(qvlslides(s.dir, {"old", "good.png", "bad.png", "--replace"}).code, 1);
    // The bad picture was the second one, so the failure came after a good one had been named.
    // Equal bytes and equal names show that neither the library nor the list of files changed.
    EXPECT_EQ(read_file(s.dir / "OLD.QPL"), old_library);
    EXPECT_EQ(names_in(s.dir), files);
    // With --replace and good pictures the new one takes its place.
    const Result r = qvlslides(s.dir, {"old", "good.png", "good.png", "--replace", "--no-dither"});
    ASSERT_EQ(r.code, 0) << r.errors;
    // The new slideset has two slides where the old had one, so its library cannot be the same
    // bytes.
    EXPECT_NE(read_file(s.dir / "OLD.QPL"), old_library);
    EXPECT_EQ(names_in(s.dir), files);
}

// Asking for help is no error: the code is 0 and the text goes to standard output, although no
// slideset name is given.
TEST(Qvlslides, HelpSaysHowToUseIt) {
    Scratch s("help");
    const Result r = qvlslides(s.dir, {"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.output.find("usage: qvlslides NAME IMAGE..."), std::string::npos);
    EXPECT_NE(r.output.find("SLIDEINS.EXE IN:NAME"), std::string::npos);
}

}  // namespace
