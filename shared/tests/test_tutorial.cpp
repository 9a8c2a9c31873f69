// The tutorial file: its records as lines and back, and the SLIDE n layout.
#include "shared/tutorial.h"

#include <gtest/gtest.h>

namespace {

using tutorial::Lines;

// Builds the expected bytes of one record: 84 characters padded with blanks, then CR LF, 86 in
// all. The resize would cut a longer line silently, so callers stay within 84.
std::string record(const std::string& line) {
    std::string r = line;
    r.resize(84, ' ');
    return r + "\r\n";
}

TEST(TutorialFile, RecordsAreLinesWithoutTheirBlanksAndTheBlankEnd) {
    // The blank record between two lines stays as an empty line, the two at the end vanish, and
    // only blanks at a line's end are trimmed, so "  two" keeps its indent.
    std::string bytes = record("ONE  ") + record("") + record("  two") + record("") + record("");
    EXPECT_EQ(tutorial::lines_of(bytes), (Lines{"ONE", "", "  two"}));
    // Zero bytes read as blanks; a line end that comes early ends the line
    // (and the record still holds its 86 bytes).
    EXPECT_EQ(tutorial::lines_of(std::string("A\0B", 3) + std::string(83, '\0') + "C\r\nD"), (Lines{"A B", "C"}));
    // Only 400 records count.
    std::string many;
    for (int i = 0; i < 401; ++i) many += record("L" + std::to_string(i + 1));
    Lines lines = tutorial::lines_of(many);
    // Reading stops by count before blank lines are dropped, so record 401 is never looked at.
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines.back(), "L400");
    EXPECT_TRUE(tutorial::lines_of("").empty());
}

TEST(TutorialFile, IsWrittenAs400RecordsOf86Bytes) {
    std::string bytes, error;
    ASSERT_TRUE(tutorial::file_of({"SLIDE 1", "", std::string(84, 'x')}, bytes, error)) << error;
    ASSERT_EQ(bytes.size(), 34400u);
    EXPECT_EQ(bytes.substr(0, 86), record("SLIDE 1"));
    // Offset 172 is 2 times 86, the third record; its 84 characters fill it, leaving no room for
    // padding.
    EXPECT_EQ(bytes.substr(172, 86), std::string(84, 'x') + "\r\n");
    EXPECT_EQ(bytes.substr(34400 - 86), record(""));
    // The 397 blank records of padding disappear again on reading.
    EXPECT_EQ(tutorial::lines_of(bytes), (Lines{"SLIDE 1", "", std::string(84, 'x')}));

    EXPECT_FALSE(tutorial::file_of({std::string(85, 'x')}, bytes, error));
    EXPECT_EQ(error, "line 1 is longer than 84 characters");
    EXPECT_FALSE(tutorial::file_of(Lines(401, "x"), bytes, error));
    EXPECT_EQ(error, "401 lines, 1 more than the 400 a tutorial file holds");
    EXPECT_TRUE(tutorial::file_of(Lines(400, "x"), bytes, error));
}

TEST(TutorialFile, SlideLines) {
    const struct {
        const char* line;
        int n;
    } cases[] = {
        {"SLIDE 1", 1},        {"SLIDE 12  The crown", 12},
        {"SLIDE3", 3},         {"SLIDE 50", 50},
        {"SLIDE 7: stain", 7}, {"SLIDE 51", 0},
        {"SLIDE 0", 0},        {"SLIDE", 0},
        {"SLIDES 2", 0},       {"SLIDE 2a", 0},
        {" SLIDE 2", 0},       {"Slide 2", 0},
        {"SLIDE 0002", 0},     {"SLIDE -1", 0},
    };
    // At most three digits are taken: "SLIDE 0002" gives 000 with a digit still following, hence
    // 0. "SLIDE -1" has no digit after the blanks.
    for (const auto& c : cases) EXPECT_EQ(tutorial::slide_number(c.line), c.n) << c.line;
}

TEST(TutorialFile, TextOfEachSlide) {
    const Lines by_slides{"Intro", "", "SLIDE 2 Second", "two", "", "SLIDE 1 First",
                          "one",   "", "SLIDE 2 again",  "more"};
    tutorial::Text text = tutorial::text_of(by_slides);
    EXPECT_TRUE(text.by_slides);
    // The introduction's own blank end is dropped and one blank line put back before the slide, so
    // exactly one separates them.
    EXPECT_EQ(tutorial::lines_for_slide(text, 1), (Lines{"Intro", "", "SLIDE 1 First", "one"}));
    // The blank line between the two parts of slide 2 is inside the joined text, so it survives.
    EXPECT_EQ(tutorial::lines_for_slide(text, 2), (Lines{"SLIDE 2 Second", "two", "", "SLIDE 2 again", "more"}));
    EXPECT_TRUE(tutorial::lines_for_slide(text, 3).empty());
    // Here nothing is trimmed or inserted; the blank lines come from the input, and slide 1 moves
    // ahead of slide 2.
    EXPECT_EQ(tutorial::lines_of(text),
              (Lines{"Intro", "", "SLIDE 1 First", "one", "", "SLIDE 2 Second", "two", "", "SLIDE 2 again", "more"}));

    // Without SLIDE lines the one text goes with every slide.
    tutorial::Text one = tutorial::text_of({"All of it", "", "for every slide", ""});
    EXPECT_FALSE(one.by_slides);
    EXPECT_EQ(tutorial::lines_for_slide(one, 1), (Lines{"All of it", "", "for every slide"}));
    EXPECT_EQ(tutorial::lines_for_slide(one, 9), tutorial::lines_for_slide(one, 1));

    // Slide 1 without a text of its own still has the introduction.
    tutorial::Text later = tutorial::text_of({"Intro", "SLIDE 2", "two"});
    // The separating blank line goes again when no slide text follows it.
    EXPECT_EQ(tutorial::lines_for_slide(later, 1), (Lines{"Intro"}));
}

}  // namespace
