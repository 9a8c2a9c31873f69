// Code page 437 and Unicode: the character each code shows, and text typed
// in UTF-8 turned back into the code page.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryCodeButTheZeroComesBackFromItsCharacter) {
    for (int c = 1; c < 256; ++c) {
        const auto code = static_cast<uint8_t>(c);
        EXPECT_EQ(cp437::code_of(cp437::unicode(code)), code) << c;
        std::string bytes, bad;
        ASSERT_TRUE(cp437::from_utf8(cp437::utf8(cp437::unicode(code)), bytes, bad)) << c << " " << bad;
        EXPECT_EQ(bytes, std::string(1, static_cast<char>(code))) << c;
    }
    EXPECT_EQ(cp437::code_of(U' '), 0x20);  // the blank, not the NUL shown as one
}

TEST(Cp437, TextOutsideTheCodePageOrNotUtf8IsRefusedByName) {
    struct Case {
        std::string text;
        std::string bad;
    };
    const Case cases[] = {
        {"price \xE2\x82\xAC"
         "5",
         "the character \"\xE2\x82\xAC\""},  // the euro sign
        {"a\tb", "the character \"\t\""},
        {"caf\xE9", "a byte that is no UTF-8"},
        {"\xE2\x82", "a byte that is no UTF-8"},  // cut short
        {"\x80", "a byte that is no UTF-8"},      // a continuation byte alone
    };
    for (const Case& c : cases) {
        std::string bytes, bad;
        EXPECT_FALSE(cp437::from_utf8(c.text, bytes, bad)) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
    }
    std::string bytes, bad;
    ASSERT_TRUE(
        cp437::from_utf8("\xC2\xA3"
                         "12 \xE2\x95\x90",
                         bytes, bad));
    EXPECT_EQ(bytes,
              "\x9C"
              "12 \xCD");
}

TEST(Cp437, LinesOfAUtf8TextEndedEitherWayAndTheFirstBadLine) {
    std::vector<std::string> lines;
    std::string bad;
    int line = 0;
    ASSERT_TRUE(
        cp437::lines_from_utf8("\xC2\xA3"
                               "1\r\n\nlast",
                               lines, bad, line));
    EXPECT_EQ(lines, (std::vector<std::string>{"\x9C"
                                               "1",
                                               "", "last"}));
    lines.clear();
    EXPECT_FALSE(cp437::lines_from_utf8("ok\nok\n\xE2\x82\xAC\nok\n", lines, bad, line));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(bad, "the character \"\xE2\x82\xAC\"");
}

// The decoder's policy, one table for the ways the programs and tools use
// it: text tools refuse, typed text skips and takes printable codes only.
TEST(Cp437, PolicyRefusesOrSkipsWhatTheCodePageCannotHold) {
    struct Case {
        const char* text;
        cp437::Policy policy;
        bool decoded;
        std::string out;
    };
    const cp437::Policy refuse{}, skip{cp437::Unheld::skip, false}, typed{cp437::Unheld::skip, true};
    const Case cases[] = {
        {"\xE2\x98\xBA", refuse, true, "\x01"},  // ☺, the glyph of 01h
        {"\xE2\x98\xBA", typed, true, ""},       // but no control code by a typed character
        {"\xE2\x8C\x82", typed, true, ""},       // nor 7Fh
        {"a\xE2\x82\xAC"
         "b",
         skip, true, "ab"},  // € left out
        {"a\xFF"
         "b",
         skip, true, "ab"},  // a byte that is no UTF-8 left out
        {"\xC2\xA0", typed, true, "\xFF"},
        {"\xE2\x82\xAC", refuse, false, ""},
    };
    for (const Case& c : cases) {
        std::string out, bad;
        EXPECT_EQ(cp437::from_utf8(c.text, out, bad, c.policy), c.decoded) << c.text;
        if (c.decoded) {
            EXPECT_EQ(out, c.out) << c.text;
        }
    }
}

}  // namespace
