// The DOS programs' text rules.
#include <gtest/gtest.h>

#include "platform/dos_text.h"

namespace {

TEST(DosText, UpperCasesOnlyTheLettersAToZ) {
    EXPECT_EQ(dos_text::upper("abc xyz09_\x81\xA4"), "ABC XYZ09_\x81\xA4");  // ü and ñ stay
    // The length is passed because a plain literal would end at the zero byte; the letter after it
    // must be changed too.
    EXPECT_EQ(dos_text::upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(DosText, TrimsBlanksOnlyAndPadsFields) {
    // A tab is no blank here, so the last case comes back whole from both functions.
    const struct {
        const char* text;
        const char* leading_cut;
        const char* trailing_cut;
    } cases[] = {
        {"  ab c  ", "ab c  ", "  ab c"},
        {"", "", ""},
        {"   ", "", ""},
        {"\tx\t", "\tx\t", "\tx\t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos_text::without_leading_blanks(c.text), c.leading_cut) << c.text;
        EXPECT_EQ(dos_text::without_trailing_blanks(c.text), c.trailing_cut) << c.text;
    }
    EXPECT_EQ(dos_text::padded("ab", 4), "ab  ");
    // The width is exact: a longer text loses its end, so "abcdef" in 4 columns keeps "abcd".
    EXPECT_EQ(dos_text::padded("abcdef", 4), "abcd");
    EXPECT_TRUE(dos_text::contains("CALLEDFROM=QVLMENU  ", "=QVLMENU"));
    EXPECT_FALSE(dos_text::contains("CALLEDFROM=QVLMEN", "=QVLMENU"));
}

}  // namespace
