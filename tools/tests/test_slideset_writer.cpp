// Making slidesets: the record layouts of the text files, the installer
// tests' slideset ABC, mkslideset from a description and qvltext.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "pictures/qpl.h"
#include "platform/files.h"
#include "platform/vga.h"
#include "testing/run_program.h"
#include "tools/demo_slideset.h"
#include "tools/slideset_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

// Checks slideset output at three levels: the record and palette helpers called directly,
// slidesets written in-process, and the built tools run as child processes and judged by exit code
// and files. Tests that touch the disk work in a scratch directory and read the results back as
// raw bytes, so offsets and padding count. Pictures are checked by drawing them through the
// picture component and then reading the emulated screen, which is global state that show() leaves
// behind for its caller. The description tests share one valid description and append a statement
// or vary its tutorial text, so a refusal comes from that change alone.
const fs::path bin = QVL_BIN_DIR;

// Runs a tool with its arguments; the exit code.
int run_tool(const std::string& tool, const std::vector<std::string>& args) {
    // Single quotes keep blanks and backslashes from the shell, so an argument must not itself
    // hold a single quote.
    std::string command = "'" + (bin / tool).string() + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>/dev/null";
    int status = std::system(command.c_str());
    // -1 means the shell did not exit normally, which keeps that apart from the tools' own exit
    // code 1 for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Scratch = testing_support::ScratchDir;

std::set<std::string> names_in(const fs::path& dir) {
    // A set makes two listings comparable whatever order the directory is read in. Subdirectories
    // are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The record length includes the two line-end bytes, so a record of 6 holds 4 characters: "ABCD"
// fits and "ABCDE" does not. A count of 0 takes the number of lines given, so two lines make 2 * 6
// = 12 bytes.
TEST(TextRecords, LinesArePaddedAndEndInCarriageReturnLineFeed) {
    struct Case {
        std::vector<std::string> lines;
        int length, count;
        bool ok;
        size_t size;
    };
    const Case cases[] = {
        {{"AB", "C"}, 6, 0, true, 12},      // as many records as lines
        {{"AB"}, 6, 3, true, 18},           // blank records after the lines
        {{"ABCD"}, 6, 1, true, 6},          // a line that fills its record
        {{"ABCDE"}, 6, 1, false, 0},        // one too long
        {{"A", "B", "C"}, 6, 2, false, 0},  // more lines than records
        {{}, slideset::tutorial_record_length, slideset::tutorial_records, true, 34400},
    };
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_EQ(slideset_writer::text_records(c.lines, c.length, c.count, out, error), c.ok) << c.size;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(out.size(), c.size);
        // Steps from record to record and looks at the last two bytes of each, so blank filler
        // records must end like the filled ones.
        for (size_t at = 0; at < out.size(); at += static_cast<size_t>(c.length))
            EXPECT_EQ(out.substr(at + static_cast<size_t>(c.length) - 2, 2), "\r\n");
    }
    std::string out, error;
    ASSERT_TRUE(slideset_writer::text_records({"AB"}, 6, 2, out, error));
    // Both the short line and the blank record are filled with spaces, not zeros, up to the line
    // end.
    EXPECT_EQ(out, "AB  \r\n    \r\n");
}

// The block starts with the colour numbers, and the colour triples begin at byte 17, three bytes
// each. Components are 8-bit going in and 6-bit in the block, that is, divided by 4: colour 5 has
// red 5 * 16 = 80, stored as 20 at byte 32, while 4 becomes 1 and 255 becomes 63.
TEST(PaletteBlock, ColourNumbersShowTheirOwnColours) {
    std::array<pictures::Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 16), 4, 255};
    pictures::PaletteBlock block = slideset_writer::palette_block(colours);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[static_cast<size_t>(i)], i);
    EXPECT_EQ(block[17 + 3 * 5], 5 * 16 / 4);
    EXPECT_EQ(block[17 + 3 * 5 + 1], 1);
    EXPECT_EQ(block[17 + 3 * 5 + 2], 63);
    EXPECT_EQ(block[17 + 3 * 16], 0);  // beyond the sixteen: black
}

TEST(SmallSlideset, FilesAreWhatTheInstallerChecks) {
    Scratch scratch("abc");
    ASSERT_TRUE(demo_slideset::write(scratch.dir));
    std::string marker = read_file(scratch.dir / "ABC.QVL");
    // This must stop the test before the copy below, which takes record.size() bytes whatever the
    // file's length.
    ASSERT_GE(marker.size(), 136u);
    slideset::Record record{};
    std::memcpy(record.data(), marker.data(), record.size());
    EXPECT_TRUE(slideset::has_signature(record));
    EXPECT_EQ(slideset::field_name(record, slideset::settings_name_field), "ABC.SET");
    EXPECT_EQ(slideset::field_name(record, slideset::tutorial_name_field), "ABC.TUT");
    EXPECT_NE(slideset::tutorial_flag(record), 0);
    // The carried fields hold something, so that a copy that loses them shows.
    EXPECT_NE(record[21], 0);
    EXPECT_NE(record[34], ' ');
    EXPECT_NE(record[74], ' ');
    EXPECT_NE(record[120], 0);
    EXPECT_NE(record[126], 0);

    // The settings file is made of 49-byte records. An empty file would pass this too, hence the
    // next check.
    EXPECT_EQ(read_file(scratch.dir / "ABC.SET").size() % 49, 0u);
    EXPECT_FALSE(read_file(scratch.dir / "ABC.SET").empty());
    EXPECT_EQ(read_file(scratch.dir / "ABC.TUT").size(), 34400u);
    EXPECT_EQ(read_file(scratch.dir / "ABC.QPL"), demo_slideset::library_bytes());
}

// Shows picture `name` of library `library` in the current directory on a
// cleared mode 12 screen; false when the component refuses.
bool show(const std::string& library, const std::string& name, int16_t palette_flag = 0) {
    // The component and the file layer keep state between calls, so both start afresh here. The
    // library is opened by a bare name, so the caller must first make its directory the current
    // one.
    files::reset();
    pictures::reset_library();
    vga::set_mode(12);
    // The component's calls answer -1 for success, and names are handed over with a closing NUL.
    // The mode is set before the library is opened, and a buffer is allocated before anything is
    // shown.
    if (pictures::qpl_set_mode(12) != -1 || pictures::qpl_open(library + '\0') != -1) return false;
    if (pictures::qpl_alloc_buffer(0) != -1) return false;
    bool shown = pictures::qpl_show(0, 0, palette_flag, 0, name + '\0') == -1;
    // Lets go of the library and its files but leaves the screen alone, so callers can still read
    // pixels and colours after the return.
    pictures::reset_library();
    files::reset();
    return shown;
}

TEST(SmallSlideset, ItsPictureShowsAsDrawn) {
    Scratch scratch("abc-show");
    ASSERT_TRUE(demo_slideset::write(scratch.dir));
    fs::path here = fs::current_path();
    fs::current_path(scratch.dir);
    ASSERT_TRUE(show("ABC.QPL", "SLIDE1"));
    fs::current_path(here);
    // The expected pixels come from the slideset in memory, not from the written library, so a
    // fault in writing or in reading back shows up as a difference. show() draws at 0,0, so image
    // and screen coordinates agree.
    const slideset_writer::Slideset abc = demo_slideset::slideset();
    const pictures::Image& image = abc.slides.at(0).picture.image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) ASSERT_EQ(vga::pixel(x, y), image.at(x, y)) << x << "," << y;
}

// A description with two slides drawn as indexed PNGs and texts in UTF-8.
void write_description(const fs::path& dir, const std::string& tutorial_text) {
    std::array<pictures::Rgb, 16> palette{};
    // Multiples of 17 are the doubled hex digits 00, 11, 22 up to ff, so colour 2 has red 0x22.
    for (int i = 0; i < 16; ++i) palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 17), 0, 0};
    for (int n = 1; n <= 2; ++n) {
        pictures::Image image;
        image.width = 32;
        image.height = 4;
        // The pattern is shifted by the slide's number, so the top left pixel of slide n has
        // colour n and the two slides can be told apart on the screen.
        for (int i = 0; i < image.width * image.height; ++i) image.pixels.push_back(static_cast<uint8_t>((i + n) % 16));
        std::string error;
        // A fatal assertion needs a void function and returns from this helper only; the calling
        // test carries on.
        ASSERT_TRUE(
            pictures::write_indexed_png((dir / ("s" + std::to_string(n) + ".png")).string(), image, palette, error))
            << error;
    }
    write_file(dir / "settings.txt", "CAPTION1=Première\nCAPTION2=Second\n");
    write_file(dir / "tutorial.txt", tutorial_text);
    // The images and texts are named without a directory and are found beside the description,
    // even when the tool runs elsewhere. The closing line end matters: tests append further
    // statements straight after it.
    write_file(dir / "slideset.txt",
               "# a test slideset\n"
               "name TESTSET\nsettings TESTSET.SET\ntutorial TESTSET.TUT\n"
               "title A title of the slideset\nsubtitle Its subtitle\n"
               "colours 000000 110000 220000 330000 440000 550000 660000 770000 880000 990000 aa0000 "
               "bb0000 cc0000 dd0000 ee0000 ffffff\n"
               "settings-text settings.txt\ntutorial-text tutorial.txt\n"
               "slide ONE s1.png\nslide TWO s2.png\n");
}

TEST(Mkslideset, WritesTheSlidesetADescriptionGives) {
    Scratch scratch("describe");
    write_description(scratch.dir, "Lesson one\nLook at slide ONE.\n");
    fs::path out = scratch.dir / "out";
    ASSERT_EQ(run_tool("mkslideset", {out.string(), (scratch.dir / "slideset.txt").string()}), 0);

    std::string marker = read_file(out / "TESTSET.QVL");
    ASSERT_EQ(marker.size(), 136u);
    slideset::Record record{};
    std::memcpy(record.data(), marker.data(), record.size());
    EXPECT_TRUE(slideset::has_signature(record));
    EXPECT_EQ(slideset::field_name(record, slideset::settings_name_field), "TESTSET.SET");
    EXPECT_EQ(slideset::field_name(record, slideset::tutorial_name_field), "TESTSET.TUT");
    EXPECT_EQ(slideset::tutorial_flag(record), 1);
    // The title has 23 characters; the four blanks after it show that the field is padded with
    // spaces.
    EXPECT_EQ(slideset::field_text(record, slideset::text_field_1).substr(0, 27), "A title of the slideset    ");

    std::string settings = read_file(out / "TESTSET.SET");
    // Two caption lines give two records of 49 bytes.
    ASSERT_EQ(settings.size(), 2u * 49);
    // The accented letter takes two bytes in the UTF-8 input and one here, so the text is 17 bytes
    // long and the 18th is padding.
    EXPECT_EQ(settings.substr(0, 18), "CAPTION1=Premi\x8Are ");  // code page 437
    std::string tutorial = read_file(out / "TESTSET.TUT");
    ASSERT_EQ(tutorial.size(), 34400u);
    // Tutorial records are 86 bytes long, so the second line starts at byte 86.
    EXPECT_EQ(tutorial.substr(86, 20), "Look at slide ONE.  ");

    fs::path here = fs::current_path();
    fs::current_path(out);
    // The flag -1, unlike the default 0, has the picture's palette loaded as well, which the
    // colour check below depends on.
    EXPECT_TRUE(show("TESTSET.QPL", "TWO", -1));
    fs::current_path(here);
    EXPECT_EQ(vga::pixel(0, 0), 2);
    // The pixel's colour number goes through the attribute register to a DAC entry, whose
    // components have 6 bits: 0x22 is 34, stored as 8.
    EXPECT_EQ(vga::dac(vga::attribute(2))[0], 0x22 >> 2);  // the slide's own palette
}

TEST(Mkslideset, RefusesWhatCannotBeASlidesetAndWritesNothing) {
    struct Case {
        std::string name, tutorial, description_change;
    };
    // The first two cases lie just past the limits: a tutorial record of 86 bytes holds 84
    // characters, and the 34400-byte file holds 400 records.
    const Case cases[] = {
        {"tutorial line too long", std::string(85, 'x') + "\n", ""},
        {"tutorial of 401 lines", std::string(401, '\n'), ""},
        {"character not in the code page", "\xE2\x82\xAC euro\n", ""},
        {"unknown statement", "", "lamp bright\n"},
        {"missing image", "", "slide THREE s3.png\n"},
        {"bad picture name", "", "slide TOO_LONG_NAME s1.png\n"},
    };
    for (const Case& c : cases) {
        Scratch scratch("refuse");
        write_description(scratch.dir, c.tutorial);
        if (!c.description_change.empty()) {
            std::string d = read_file(scratch.dir / "slideset.txt");
            write_file(scratch.dir / "slideset.txt", d + c.description_change);
        }
        fs::path out = scratch.dir / "out";
        // Exactly 1 is expected, so a tool the shell cannot find, which gives 127, does not count
        // as a refusal.
        EXPECT_EQ(run_tool("mkslideset", {out.string(), (scratch.dir / "slideset.txt").string()}), 1) << c.name;
        // is_empty throws for a missing path, so the output directory has to exist even after a
        // refusal.
        EXPECT_TRUE(fs::is_empty(out)) << c.name;
    }
}

// The names of a slideset's files are DOS names in DIR: a path, a name too
// long for the record or a settings file the library cannot be named after
// is refused with its line, and nothing is written, in DIR or elsewhere.
TEST(Mkslideset, RefusesNamesThatAreNoDosNamesInDir) {
    struct Case {
        std::string statement, message;
    };
    // Each statement repeats one the description already has. Some messages are given only up to
    // the quoted name, since just the start of the output is compared.
    const Case cases[] = {
        {"name ../../E", "name takes a DOS name of 1 to 8 characters (the marker file NAME.QVL), not \"../../E\""},
        {"name ABC.QVL", "name takes a DOS name of 1 to 8 characters"},
        {"settings /tmp/x/E.SET", "settings takes a DOS 8.3 name ending in .SET, not \"/tmp/x/E.SET\""},
        {"settings ABCDEFGHIJ.SET", "settings takes a DOS 8.3 name ending in .SET, not \"ABCDEFGHIJ.SET\""},
        {"settings ABC.DAT", "settings takes a DOS 8.3 name ending in .SET"},
        {"tutorial ..\\T.TUT", "tutorial takes a DOS 8.3 name, not \"..\\T.TUT\""},
        {"tutorial A B.TUT", "tutorial takes a DOS 8.3 name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Scratch scratch("names");
        // The extra level is there for "../../E": seen from work/out it lands in the scratch
        // directory itself, where the listings before and after would differ.
        const fs::path dir = scratch.dir / "work";
        fs::create_directories(dir);
        write_description(dir, "");
        const std::string description = read_file(dir / "slideset.txt");
        const auto line = std::count(description.begin(), description.end(), '\n') + 1;
        write_file(dir / "slideset.txt", description + c.statement + "\n");
        const std::set<std::string> before = names_in(scratch.dir);
        // Running inside the directory with relative names keeps the path in the message short and
        // predictable. Unlike run_tool, this keeps the error output for checking.
        auto run = testing_support::run_program(bin / "mkslideset", dir, "", {"out", "slideset.txt"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.errors.find("mkslideset: slideset.txt:" + std::to_string(line) + ": " + c.message), 0u)
            << run.errors;
        EXPECT_TRUE(fs::is_empty(dir / "out"));
        EXPECT_EQ(names_in(scratch.dir), before);
        EXPECT_FALSE(fs::exists("/tmp/x/E.SET"));
    }
    // Blanks after a name and DOS line ends are no part of it.
    Scratch scratch("names");
    write_description(scratch.dir, "");
    write_file(scratch.dir / "slideset.txt", read_file(scratch.dir / "slideset.txt") + "name SHORT  \r\n");
    ASSERT_EQ(run_tool("mkslideset", {(scratch.dir / "out").string(), (scratch.dir / "slideset.txt").string()}), 0);
    // The appended name replaces the earlier TESTSET, so the last statement counts.
    EXPECT_TRUE(fs::exists(scratch.dir / "out" / "SHORT.QVL"));
}

TEST(Qvltext, WritesCodePage437WithDosLineEnds) {
    Scratch scratch("text");
    // The three lines end in LF, in CR LF and in nothing; each must come out with exactly one CR
    // LF.
    write_file(scratch.dir / "in.txt", "Price £5\n╔══╗\r\nlast line without end");
    ASSERT_EQ(run_tool("qvltext", {(scratch.dir / "in.txt").string(), (scratch.dir / "out.asc").string()}), 0);
    // The literal is split after \x9C because the digit 5 would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(read_file(scratch.dir / "out.asc"),
              "Price \x9C"
              "5\r\n\xC9\xCD\xCD\xBB\r\nlast line without end\r\n");

    write_file(scratch.dir / "bad.txt", "a € sign\n");
    EXPECT_EQ(run_tool("qvltext", {(scratch.dir / "bad.txt").string(), (scratch.dir / "bad.asc").string()}), 1);
    EXPECT_FALSE(fs::exists(scratch.dir / "bad.asc"));
    // The name with .new is checked too, so that a partial output under it would not go unnoticed.
    EXPECT_FALSE(fs::exists(scratch.dir / "bad.asc.new"));
}

}  // namespace
