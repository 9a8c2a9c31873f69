// The catalogue text: its source form built into KORVAN.CAT with the code
// page conversion and every refusal, the tool that does it at build time,
// and the catalogue files the build leaves beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "catalogue/catalogue_text.h"
#include "catalogue/tests/support.h"
#include "pictures/qpl.h"
#include "platform/files.h"

namespace {

using namespace catalogue_tests;

// Every heading in order, each followed by `body`.
std::string source_with(const std::string& body, int pages = 3) {
    std::string text = "# a note\n@notice\n" + body;
    // Three pages give 1 + 3 * 6 = 19 blocks, which at 16 records each are the 304 required.
    for (int p = 1; p <= pages; ++p)
        for (int k = 1; k <= 6; ++k) text += "@page " + std::to_string(p) + " item " + std::to_string(k) + "\n" + body;
    return text;
}

// Records are counted from 1, so record 17 starts at byte 16 * 73 = 1168. A start beyond the end
// makes substr throw, so the size is checked first.
std::string record(const std::string& file, int r) {
    return file.substr(size_t(r - 1) * catalogue::record_length, catalogue::record_length);
}

TEST(CatalogueText, BlocksOfSixteenRecordsOf71CharactersAndALineEnd) {
    std::string file, error;
    ASSERT_TRUE(catalogue_text::build(source_with("first line\n  second  \n"), file, error)) << error;
    ASSERT_EQ(file.size(), size_t(catalogue::required_records) * catalogue::record_length);
    // Ten characters and 61 blanks make 71, followed by the two bytes of the line end.
    EXPECT_EQ(record(file, 1), "first line" + std::string(61, ' ') + "\r\n");
    // Blanks before the text are kept: 8 characters and 63 blanks. Those after it in the source
    // merge into the padding.
    EXPECT_EQ(record(file, 2), "  second" + std::string(63, ' ') + "\r\n");
    for (int r = 3; r <= 16; ++r) EXPECT_EQ(record(file, r), std::string(71, ' ') + "\r\n") << r;
    EXPECT_EQ(record(file, 17).substr(0, 10), "first line");   // page 1 item 1
    // Page 2 item 6 is the 13th block, after the notice and eleven items: 12 * 16 + 1 = 193.
    EXPECT_EQ(record(file, 193).substr(0, 10), "first line");  // page 2 item 6
}

TEST(CatalogueText, CharactersBecomeTheirCodePageBytes) {
    std::string file, error;
    ASSERT_TRUE(catalogue_text::build(source_with("£12.50 é ░ ☺ ü\n"), file, error)) << error;
    // Fourteen characters become fourteen bytes, though several take more than one in UTF-8. The
    // literal is broken after \x9C because a hex escape takes in all the hex digits that follow
    // it, here the 1 and the 2 of the price.
    EXPECT_EQ(record(file, 1).substr(0, 14),
              "\x9C"
              "12.50 \x82 \xB0 \x01 \x81");
}

TEST(CatalogueText, LongerCataloguesAreBuiltWhole) {
    std::string file, error;
    ASSERT_TRUE(catalogue_text::build(source_with("x\n", 4), file, error)) << error;
    // Four pages are 1 + 24 = 25 blocks, or 400 records, so the required 304 are a minimum and not
    // a cut-off.
    EXPECT_EQ(file.size(), size_t(25 * 16) * catalogue::record_length);
}

TEST(CatalogueText, RefusesWhatTheViewerCouldNotShow) {
    struct Case {
        std::string label;
        std::string source;
        std::string error;  // a part of the message
    };
    // Fifteen lines are the most a block may have, so the one added below is the first too many.
    const std::string fifteen = [] {
        std::string lines;
        for (int i = 0; i < 15; ++i) lines += "line\n";
        return lines;
    }();
    // Length is counted in characters: the pound sign and 70 others are 71, though 72 bytes in
    // UTF-8. Each source has one fault, so the message can be tied to it.
    const std::vector<Case> cases = {
        {"71 characters shown", source_with(std::string(71, 'x') + "\n"), "line 3: longer than the 70"},
        {"a pound sign makes 71", source_with("£" + std::string(70, 'x') + "\n"), "longer than the 70"},
        {"a character outside the code page", source_with("price €12\n"), "\"€\" is not in code page 437"},
        {"a tab", source_with("a\tb\n"), "is not in code page 437"},
        {"no UTF-8", source_with("caf\xE9\n"), "no UTF-8"},
        {"sixteen lines", source_with(fifteen + "one more\n"), "more than the 15 lines"},
        {"text before the notice", "stray\n" + source_with(""), "line 1: text before \"@notice\""},
        {"a heading out of order", "@notice\n@page 1 item 2\n", "where \"@page 1 item 1\" comes next"},
        {"a page short", "@notice\n@page 1 item 1\n", "ends before \"@page 1 item 2\""},
        {"nothing at all", "", "ends before \"@notice\""},
    };
    for (const Case& c : cases) {
        // Starts out filled, so that the check below proves a refusal empties the result and does
        // not just leave it untouched.
        std::string file = "old", error;
        EXPECT_FALSE(catalogue_text::build(c.source, file, error)) << c.label;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
        EXPECT_TRUE(file.empty()) << c.label;
    }
    // Seventy characters and blanks after them are fine; so are CR LF lines.
    std::string file, error;
    // The line has 73 characters before its line end, so the blanks must be dropped before the
    // length is judged.
    EXPECT_TRUE(catalogue_text::build(source_with(std::string(70, 'x') + "   \r\n"), file, error)) << error;
}

// The order matters: the bad source runs while the old content is still there to be kept, and the
// good one then replaces it.
TEST(CatalogueText, TheToolWritesTheFileWholeOrLeavesItAlone) {
    Scratch dir("tool");
    const std::string tool = std::string(QVL_BIN_DIR) + "/mkcatalogue";
    write_file(dir / "good.txt", source_with("good\n"));
    write_file(dir / "bad.txt", source_with(std::string(80, 'x') + "\n"));
    write_file(dir / "OUT.CAT", "what was there");
    auto run = [&](const std::string& source) {
        const std::string command =
            tool + " " + (dir / source).string() + " " + (dir / "OUT.CAT").string() + " 2>" + (dir / "errors").string();
        int status = std::system(command.c_str());
        // The status from system has to be unpacked to get the exit code. A tool ended by a signal
        // gives -1, which cannot pass for the 1 of a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("bad.txt"), 1);
    EXPECT_EQ(read_file(dir / "OUT.CAT"), "what was there");
    // The tool puts the name of the source before the message that build returns.
    EXPECT_NE(read_file(dir / "errors").find("bad.txt: line 3: longer than the 70"), std::string::npos);
    EXPECT_EQ(run("good.txt"), 0);
    EXPECT_EQ(fs::file_size(dir / "OUT.CAT"), size_t(catalogue::required_records) * catalogue::record_length);
    EXPECT_EQ(run("missing.txt"), 1);
    // Looked for after a refusal, a success and a missing source, so none of the three may leave
    // the partial file behind.
    EXPECT_FALSE(fs::exists(dir / "OUT.CAT.partial"));
}

TEST(CatalogueFiles, TheBuiltCatalogueHoldsWholeRecordsAndThePricesInPounds) {
    const std::string file = read_file(built_text);
    // The built text may hold more than the 304 records, but the remainder checked next must be
    // zero.
    ASSERT_GE(file.size() / catalogue::record_length, size_t(catalogue::required_records));
    EXPECT_EQ(file.size() % catalogue::record_length, 0u);
    for (size_t r = 0; r < file.size() / catalogue::record_length; ++r)
        EXPECT_EQ(file.substr(r * catalogue::record_length + 71, 2), "\r\n") << r + 1;
    // Every item of the two pages the viewer shows has a text, and a price.
    for (int page = 1; page <= catalogue::last_page; ++page) {
        for (int item = 1; item <= 6; ++item) {
            // A page is six blocks, 96 records, and the notice takes the first 16. Page 1 item 1
            // starts at 17, page 2 item 6 at 96 + 96 + 1 = 193.
            const int first = 96 * (page - 1) + 16 * item + 1;
            std::string block;
            // Only the 70 characters that can be shown are joined, so a text hidden in column 71
            // would not count.
            for (int r = first; r < first + catalogue::shown_records; ++r) block += record(file, r).substr(0, 70);
            EXPECT_NE(block.find("ITEM " + std::to_string(item)), std::string::npos) << page << " " << item;
            EXPECT_NE(block.find('\x9C'), std::string::npos) << page << " " << item;
        }
    }
    EXPECT_NE(record(file, 1).find_first_not_of(' '), 70u);  // the notice
}

TEST(CatalogueFiles, TheBuiltLibraryHoldsTheThreePagesForMode12) {
    Scratch dir("library");
    fs::copy_file(built_library, dir / "KORVAN.QPL");
    // The library is opened by its bare name, so the working directory has to be changed for the
    // whole process and is put back at the end.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // Open files and the library are state shared by the process. They are reset here so that
    // nothing from an earlier test remains, and again below for the tests that follow.
    files::reset();
    pictures::reset_library();
    // The names are passed with a closing zero byte, and -1 is the result for success.
    ASSERT_EQ(pictures::qpl_open(std::string("KORVAN.QPL") + '\0'), -1);
    struct Expected {
        const char* name;
        int x1, y1, x2, y2;
    };
    // The corners are included: page0 is 631 - 32 + 1 = 600 pixels wide and 462 high, which leaves
    // room for the frame, while the other two fill 640 by 480.
    for (Expected e :
         {Expected{"page0", 32, 16, 631, 477}, Expected{"page1", 0, 0, 639, 479}, Expected{"page2", 0, 0, 639, 479}}) {
        std::array<int16_t, 7> info{};
        ASSERT_EQ(pictures::qpl_info(info, std::string(e.name) + '\0'), -1) << e.name;
        EXPECT_EQ(info[0], 12) << e.name;  // made for screen mode 12
        EXPECT_EQ(info[2], e.x1) << e.name;
        EXPECT_EQ(info[3], e.y1) << e.name;
        EXPECT_EQ(info[4], e.x2) << e.name;
        EXPECT_EQ(info[5], e.y2) << e.name;
    }
    pictures::reset_library();
    files::reset();
    fs::current_path(before);
}

}  // namespace
