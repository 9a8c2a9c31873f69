// qpltool end to end: build, list, info, render, extract and its exit codes.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include "pictures/picture_routines.h"
#include "pictures/tests/picture_fixtures.h"

namespace fixtures {
namespace {

// What one run of the program left behind. Both texts are complete, because they are read back
// only after the command has ended.
struct Result {
    // The exit code, or -1 when the shell itself did not exit normally. No test expects -1, so
    // such a run fails on the status check.
    int status;
    std::string out, err;
};

// Runs the built program as a separate process through the shell, so the tests see what a user
// sees: exit status, the two streams and the files it wrote. The helpers below make the PNG inputs
// and the expected screens inside the test process.
class Tool : public PictureTest {
  protected:
    // `timeout` turns a tool that would wait for ever (a FIFO) into a
    // failure (status 124) instead of a suite that hangs.
    Result tool(const std::string& arguments, const std::string& environment = "") {
        // The environment assignment must come first, since the shell applies it to `timeout`,
        // which hands it on to the tool. The arguments are pasted in unquoted, so a file name with
        // a space or a shell character would be split or interpreted. The streams go to fixed
        // names, so each run overwrites the texts of the one before.
        std::string command =
            environment + " timeout 60 " + std::string(QVL_BIN_DIR) + "/qpltool " + arguments + " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        // std::system gives a wait status and not an exit code, and WEXITSTATUS has a meaning only
        // where WIFEXITED holds.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::read_file("out.txt"),
                testing_support::read_file("err.txt")};
    }
    // Reads the palette of a mode out of the emulated display. The mode has to be set before the
    // colours are read, so a call also changes the display mode of the test process.
    static std::vector<Rgb> standard(int mode = 12) {
        vga::set_mode(mode);
        std::vector<Rgb> palette;
        for (int i = 0; i < find_mode_entry(mode)->colours; ++i) {
            // The colour is packed as 0xRRGGBB and each cast keeps the low eight bits: 0x00AA55
            // gives 0x00, 0xAA and 0x55.
            uint32_t c = vga::rgb_of(static_cast<uint8_t>(i));
            palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
        return palette;
    }
    // ASSERT_TRUE leaves only the function it stands in, which must return void. After a failed
    // write the calling test is marked as failed but still runs on.
    static void save(const std::string& path, const Image& image, int mode = 12) {
        std::string error;
        ASSERT_TRUE(write_indexed_png(path, image, standard(mode), error)) << error;
    }
    // A function that returns a value cannot use ASSERT_TRUE, so a failed read is recorded and the
    // image is returned as read_png left it.
    static Image load(const std::string& path) {
        Image image;
        std::string error;
        EXPECT_TRUE(read_png(path, {}, image, error)) << error;
        return image;
    }
    // The screen of a mode holding `image` at (x, y) on `background`.
    static Image screen_with(const Image& image, int x, int y, int background, int mode = 12) {
        const ModeEntry& m = *find_mode_entry(mode);
        // The function is asked for every screen pixel and turns it into image coordinates. With a
        // 50x20 image at 7,9, screen pixel 7,9 is image pixel 0,0 and 56,28 is 49,19, while 57,28
        // falls outside and takes the background.
        Image screen = make_image(m.width, m.height, [&](int sx, int sy) {
            int ix = sx - x, iy = sy - y;
            return ix >= 0 && iy >= 0 && ix < image.width && iy < image.height ? image.at(ix, iy) : background;
        });
        return screen;
    }
};

TEST_F(Tool, BuildThenRenderGivesTheImageBack) {
    Image a = pattern(75, 30), b = pattern(41, 17, 11);
    save("a.png", a);
    save("b.png", b);
    // One library holds both layouts: the first picture has the default byte rows, the second
    // nibbles. The name is given as `front` and found below as FRONT and as front, so case must
    // not matter.
    ASSERT_EQ(tool("build LIB.QPL front=a.png@13,21 SIDE=b.png@100,200:nibble").status, 0);
    // x and y are where the top left pixel must land. Byte rows keep their place within a byte:
    // stored x 13 is 8 + 5, so a request for 300 = 37 * 8 + 4 lands on 37 * 8 + 5 = 301. Row 470
    // is pulled up to 480 - 30 = 450 so that the picture fits. 65535 and -1 are the same 16-bit
    // pattern and keep the whole stored position, row included. Nibble pictures land on the exact
    // column, here 3.
    struct Case {
        std::string args;
        const Image* image;
        int x, y, background;
    } cases[] = {
        {"FRONT", &a, 13, 21, 0},
        {"front --background 9", &a, 13, 21, 9},
        {"FRONT --at 300,470", &a, 301, 450, 0},
        {"FRONT --at=65535,5", &a, 13, 21, 0},
        {"FRONT --at -1,5", &a, 13, 21, 0},
        {"SIDE", &b, 100, 200, 0},
        {"SIDE --at 3,-0 --background 15", &b, 3, 0, 15},
    };
    for (const Case& c : cases) {
        // The output name has to go between the picture name and its options: "front --background
        // 9" becomes "render LIB.QPL front out.png --background 9". Without a space, find gives
        // npos; the first substr then takes the whole string, but the second would throw, hence
        // the test.
        Result r = tool("render LIB.QPL " + c.args.substr(0, c.args.find(' ')) + " out.png" +
                        (c.args.find(' ') == std::string::npos ? "" : c.args.substr(c.args.find(' '))));
        EXPECT_EQ(r.status, 0) << c.args << r.err;
        Image got = load("out.png");
        Image want = screen_with(*c.image, c.x, c.y, c.background);
        EXPECT_EQ(got.width, 640);
        EXPECT_EQ(got.height, 480);
        // Comparing inside EXPECT_TRUE keeps a failure message down to the arguments, instead of a
        // dump of two lists of 307200 pixels.
        EXPECT_TRUE(got.pixels == want.pixels) << c.args;
    }
    // Unlike render, extract writes the picture alone at its own size, so the result is compared
    // with the source image and not with a screen.
    ASSERT_EQ(tool("extract LIB.QPL side part.png").status, 0);
    Image part = load("part.png");
    EXPECT_EQ(part.width, b.width);
    EXPECT_TRUE(part.pixels == b.pixels);
}

// A .QPX file holds a single picture, so build takes the image without NAME= and render and info
// take no picture name.
TEST_F(Tool, PictureFilesAndOtherModes) {
    Image img = pattern(50, 20, 4);
    // The image is saved with the palette of mode 1, the mode it is built for, and has only the
    // four colours that mode can show.
    save("c.png", img, 1);
    ASSERT_EQ(tool("build PIC.QPX c.png@7,9 --mode 1").status, 0);
    Result r = tool("render PIC.QPX out.png --mode 1 --background 2");
    EXPECT_EQ(r.status, 0) << r.err;
    Image got = load("out.png");
    EXPECT_EQ(got.width, 320);
    EXPECT_TRUE(got.pixels == screen_with(img, 7, 9, 2, 1).pixels);
    Result info = tool("info PIC.QPX");
    EXPECT_EQ(info.status, 0);
    // The corners are inclusive: 7 + 50 - 1 = 56 and 9 + 20 - 1 = 28.
    EXPECT_NE(info.out.find("information: 1 0 7 9 56 28 "), std::string::npos) << info.out;
}

TEST_F(Tool, TrueColourImagesTakeTheNearestColour) {
    // A true-colour image in the menu's title ramp, slightly off each shade.
    Ramp ramp = ramp_colours(menu_pictures, 1);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 1;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16; ++i) {
        Rgb c = rgb_of_dac(ramp[size_t(i)][0], ramp[size_t(i)][1], ramp[size_t(i)][2]);
        // Moves each channel by two without leaving the byte range: 170 becomes 168, while 0
        // becomes 2 where a subtraction would wrap to 254.
        for (uint8_t v : c) rgb.push_back(static_cast<uint8_t>(v > 2 ? v - 2 : v + 2));
    }
    // A row stride of 0 tells libpng that the rows are packed, here 16 * 3 = 48 bytes, and the
    // null pointer is the colour map that an RGB image does not have.
    ASSERT_TRUE(png_image_write_to_file(&image, "rgb.png", 0, rgb.data(), 0, nullptr));
    ASSERT_EQ(tool("build T.QPX rgb.png:nibble --palette menu-title").status, 0);
    ASSERT_EQ(tool("render T.QPX out.png").status, 0);
    Image got = load("out.png");
    // The picture is stored at 0,0 by default, so its only row is the first 16 pixels of the
    // screen. Each shade must have come back as its own index in the ramp.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.pixels[size_t(i)], i);
}

TEST_F(Tool, ListAndInfo) {
    save("a.png", pattern(64, 8));
    ASSERT_EQ(tool("build LIB.QPL A=a.png@8,2 B2=a.png:nibble").status, 0);
    Result list = tool("list LIB.QPL");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("2 entries"), std::string::npos) << list.out;
    // The match includes the column spacing, so a change to the list's layout shows up here. The
    // corners are inclusive: 8 + 64 - 1 = 71 and 2 + 8 - 1 = 9.
    EXPECT_NE(list.out.find("1   A               606 byte-row  8,2-71,9"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("2   B2 "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("nibble    0,0-63,7"), std::string::npos) << list.out;
    Result info = tool("info LIB.QPL b2");
    EXPECT_EQ(info.status, 0);
    // The second number tells the layouts apart: 1 for this nibble picture, 0 for the byte rows of
    // PIC.QPX in the test above.
    EXPECT_NE(info.out.find("information: 12 1 0 0 63 7 "), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("stored position 0,0 to 63,7"), std::string::npos) << info.out;
}

// Status 2 is for a command line that cannot be accepted as written, status 1 for a well-formed
// command that fails when carried out.
TEST_F(Tool, ExitStatusesAndMessages) {
    save("a.png", pattern(64, 8));
    // Three pixels wide, so at x = 1 it covers columns 1 to 3, all within one screen byte. Byte
    // rows refuse that case and the message points to :nibble.
    save("one.png", pattern(3, 3));
    ASSERT_EQ(tool("build LIB.QPL A=a.png").status, 0);
    // The copy is a readable library, so the refusal expected below can come only from its name.
    fs::copy_file("LIB.QPL", "odd..name.QPL");
    struct Case {
        std::string args;
        int status;
        const char* message;  // part of stderr
    } cases[] = {
        {"", 2, "no command"},
        {"frobnicate", 2, "unknown command"},
        {"render LIB.QPL out.png", 2, "needs a picture NAME"},
        {"render LIB.TXT A out.png", 2, "SOURCE must be"},
        {"render LIB.QPL A out.png --at 5", 2, "--at 5"},
        {"render LIB.QPL A out.png --at 70000,0", 2, "16-bit"},
        {"render LIB.QPL A out.png --mode 4", 2, "not a mode"},
        {"render LIB.QPL A out.png --background 16", 2, "0 to 15"},
        {"render LIB.QPL A out.png --colour 1", 2, "unknown option"},
        {"render LIB.QPL NOSUCH out.png", 1, "LIB.QPL: no picture NOSUCH"},
        {"render MISSING.QPL A out.png", 1, "cannot read"},
        {"render LIB.QPL A nodir/out.png", 1, "cannot write nodir/out.png"},
        {"build NEW.QPL bad_name=a.png", 2, "letters and digits"},
        {"build NEW.QPL A=a.png a=a.png", 2, "given twice"},
        {"build NEW.QPL A=a.png@600,0", 1, "does not fit"},
        {"build NEW.QPL A=one.png@1,0", 1, "use :nibble"},
        {"build NEW.QPL A=missing.png", 1, "cannot open"},
        {"build NEW.QPL A=a.png --palette rainbow", 2, "--palette rainbow"},
        {"extract LIB.QPL NOSUCH out.png", 1, "LIB.QPL: no picture NOSUCH"},
        {"list a.png", 2, ".QPL"},
        // The component finds files by DOS names: never one that names
        // another place.
        {"info odd..name.QPL A", 1, "cannot read odd..name.QPL: the picture library takes no name with"},
    };
    for (const Case& c : cases) {
        // Clears the output of earlier cases. It also leaves no out.png after the loop, so the
        // file found further down must come from the render run just before that check.
        fs::remove("out.png");
        Result r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    // What a failed show drew is still written; a failed build leaves nothing.
    EXPECT_EQ(tool("render LIB.QPL NOSUCH out.png").status, 1);
    EXPECT_TRUE(fs::exists("out.png"));
    // Searches for the name anywhere in each file name, so a leftover temporary such as
    // NEW.QPL.tmp would be caught too.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("NEW.QPL"), std::string::npos);
    // Help that was asked for goes to stdout with status 0, whereas an empty command line is an
    // error on stderr with status 2.
    Result help = tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("qpltool render SOURCE [NAME] OUT.png"), std::string::npos);
}

// A PNG whose header claims `width` x `height`: a 1x1 image with its IHDR
// changed (and its check sum made right), the pixel data as it was.
void png_claiming(const std::string& path, uint32_t width, uint32_t height) {
    std::string error;
    ASSERT_TRUE(write_indexed_png(path, pattern(1, 1), {{Rgb{0, 0, 0}}}, error)) << error;
    std::string bytes = testing_support::read_file(path);
    // Guards the fixed offsets below. A PNG starts with 8 signature bytes and a 4-byte length, so
    // the chunk type is at 12, the width at 16, the height at 20 and the check sum at 12 + 4 + 13
    // = 29.
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG numbers are stored with the high byte first: 16000 is 0x3E80 and becomes 00 00 3E
        // 80.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    // The check sum covers the type and the 13 data bytes, 17 in all, so it must be computed after
    // both sizes are in place.
    put32(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
    testing_support::write_file(path, bytes);
}

// Directories, FIFOs and devices are refused before anything is read from
// them, by every command, with the failure status.
TEST_F(Tool, SourcesThatAreNoRegularFilesAreRefused) {
    save("a.png", pattern(16, 2));
    ASSERT_EQ(tool("build LIB.QPL A=a.png").status, 0);
    fs::create_directory("dir.QPL");
    fs::create_directory("dir.png");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A tool that tried it would end with the timeout's 124 and not the expected 1.
    ASSERT_EQ(mkfifo("fifo.QPL", 0600), 0);
    ASSERT_EQ(mkfifo("fifo.QPX", 0600), 0);
    ASSERT_EQ(mkfifo("fifo.png", 0600), 0);
    // The link gives an endless device a name with an accepted ending, so the check has to look at
    // what the name leads to.
    fs::create_symlink("/dev/zero", "zero.QPL");
    fs::create_symlink("/dev/zero", "zero.png");
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"list dir.QPL", "cannot read dir.QPL: a directory"},
        {"list fifo.QPL", "cannot read fifo.QPL: not a regular file"},
        {"list zero.QPL", "cannot read zero.QPL: not a regular file"},
        {"list missing.QPL", "cannot read missing.QPL: No such file"},
        {"info dir.QPL A", "cannot read dir.QPL: a directory"},
        {"info fifo.QPX", "cannot read fifo.QPX: not a regular file"},
        {"info zero.QPL A", "cannot read zero.QPL: not a regular file"},
        {"render fifo.QPL A out.png", "cannot read fifo.QPL"},
        {"render dir.QPL A out.png", "cannot read dir.QPL"},
        {"extract zero.QPL A out.png", "cannot read zero.QPL"},
        {"build NEW.QPL A=fifo.png", "cannot open fifo.png: not a regular file"},
        {"build NEW.QPL A=zero.png", "cannot open zero.png: not a regular file"},
        {"build NEW.QPX dir.png", "cannot open dir.png: a directory"},
    };
    for (const Case& c : cases) {
        Result r = tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
}

// A library is read where it is, and of it only the directory and the
// headers its entries point at: a 4 GiB sparse library lists and shows at
// once, and no temporary directory is needed (none can be made here).
TEST_F(Tool, SourcesAreReadWhereTheyAreAndOnlyWhereEntriesPoint) {
    Image img = pattern(24, 5);
    std::vector<uint8_t> a = record(img, 8, 2);
    std::vector<uint8_t> bytes = library({{"A", a}, {"FAR", a}, {"PAST", a}});
    // Both offsets need all 32 bits: `far` is 512 bytes below 4 GiB and `past` 16 bytes below it.
    // The file ends with the record written at `far`, so no header can be read at `past`.
    constexpr uint32_t far = 0xFFFFFE00u, past = 0xFFFFFFF0u;
    // The offset sits 8 bytes into a directory entry, low byte first. Entries count from 0, so 1
    // is FAR and 2 is PAST.
    auto set_offset = [&](int entry, uint32_t offset) {
        for (int i = 0; i < 4; ++i)
            bytes[size_t(directory_first_entry + entry_size * entry + 8 + i)] = uint8_t(offset >> (8 * i));
    };
    set_offset(1, far);
    set_offset(2, past);
    int fd = ::open("BIG.QPL", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The first record starts at 606, so this writes the directory and record A and leaves out the
    // other two copies. The gap up to `far` is never written and stays a hole that takes no disk
    // space.
    ASSERT_EQ(::pwrite(fd, bytes.data(), 606 + a.size(), 0), static_cast<ssize_t>(606 + a.size()));
    ASSERT_EQ(::pwrite(fd, a.data(), a.size(), far), static_cast<ssize_t>(a.size()));
    ::close(fd);

    Result list = tool("list BIG.QPL");
    EXPECT_EQ(list.status, 0) << list.err;
    // The offset is printed unsigned: 4294967296 - 512 = 4294966784. A signed 32-bit value would
    // show as -512.
    EXPECT_NE(list.out.find("2   FAR      4294966784 byte-row  8,2-31,6"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("3   PAST     4294967280 (no header there)"), std::string::npos) << list.out;

    const std::string no_temporary = "TMPDIR=" + (dir_ / "none").string();
    Result info = tool("info BIG.QPL FAR", no_temporary);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("stored position 8,2 to 31,6"), std::string::npos) << info.out;

    // In another directory, by a relative and by an absolute path; what
    // the tool writes lands where the command line says.
    fs::create_directory("sub");
    write_bytes("sub/small.qpl", library({{"A", a}}));
    for (const std::string& source : {std::string("sub/small.qpl"), (dir_ / "sub/small.qpl").string()}) {
        Result r = tool("render " + source + " A out.png", no_temporary);
        EXPECT_EQ(r.status, 0) << source << ": " << r.err;
        EXPECT_TRUE(load("out.png").pixels == screen_with(img, 8, 2, 0).pixels) << source;
        r = tool("extract " + source + " a part.png", no_temporary);
        EXPECT_EQ(r.status, 0) << source << ": " << r.err;
        EXPECT_TRUE(load("part.png").pixels == img.pixels) << source;
        // Without the removal, the second source could pass on the files the first one produced.
        fs::remove("out.png");
        fs::remove("part.png");
    }
    write_bytes("PIC.QPX", a);
    EXPECT_EQ(tool("info PIC.QPX", no_temporary).status, 0);
    EXPECT_FALSE(fs::exists("sub/out.png"));
    // Nothing was added beside the sources.
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 1);
}

// The image's size is judged from the PNG header before it is decoded, and
// libpng's own messages stay out of stderr.
TEST_F(Tool, ImagesLargerThanAnyScreenAreRefusedFromTheirHeader) {
    // Too large both ways, then in width only, then in height only, where 481 is one row over the
    // limit. The pixel data still belongs to a 1x1 image, so a tool that decoded first would
    // report something other than the size.
    png_claiming("huge.png", 16000, 16000);
    png_claiming("wide.png", 20000, 1);
    png_claiming("tall.png", 1, 481);
    save("fits.png", pattern(8, 2));
    std::string fits = testing_support::read_file("fits.png");
    // Half of a good file starts as a valid PNG and then stops, which makes libpng itself report
    // the error.
    testing_support::write_file("cut.png", fits.substr(0, fits.size() / 2));
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"build NEW.QPL A=huge.png",
         "huge.png: a 16000x16000 image is larger than any screen (at most 720 wide and 480 high)"},
        {"build NEW.QPL A=wide.png", "wide.png: a 20000x1 image is larger than any screen"},
        {"build NEW.QPX tall.png", "tall.png: a 1x481 image is larger than any screen"},
        {"build NEW.QPX cut.png", "cut.png: not a readable PNG file ("},
    };
    for (const Case& c : cases) {
        Result r = tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.find("libpng"), std::string::npos) << c.args << ": " << r.err;
        // Exactly one line break means one message and no extra warning beside it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists("NEW.QPL"));
    EXPECT_FALSE(fs::exists("NEW.QPX"));
}

}  // namespace
}  // namespace fixtures
