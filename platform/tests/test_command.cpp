// The directory listing's lines, made from entries without a directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DirectoryListing, LinesOfTheEntriesSortedByName) {
    // The names are out of order on purpose, and the directory carries a size that must not count:
    // 1,234,567 + 86 = 1,234,653 for the two files.
    const std::vector<command::ListingEntry> entries = {
        {"ZIVANAT.QVL", false, 1234567}, {"ABC.QVL", false, 86}, {"SLIDES", true, 4096}};
    const Lines heading = {"", " Volume in drive C has no label", " Directory of C:\\QVL", ""};
    Lines plain = heading;
    plain.insert(plain.end(),
                 {"ABC      QVL            86", "SLIDES       <DIR>        ", "ZIVANAT  QVL     1,234,567",
                  "        2 file(s)      1,234,653 bytes", "                      10,000,000 bytes free"});
    EXPECT_EQ(command::listing_lines(entries, "QVL", false, 10000000), plain);

    // In the wide form each name fills 16 columns, with a directory in brackets: "[SLIDES]" is 8
    // characters and 8 blanks follow.
    Lines wide = heading;
    wide.insert(wide.end(), {"ABC.QVL         [SLIDES]        ZIVANAT.QVL     ",
                             "        2 file(s)      1,234,653 bytes", "                               0 bytes free"});
    EXPECT_EQ(command::listing_lines(entries, "QVL", true, 0), wide);
}

TEST(DirectoryListing, FiveNamesAWideLineAndNoEntriesIsFileNotFound) {
    std::vector<command::ListingEntry> six;
    for (char c = 'A'; c <= 'F'; ++c) six.push_back({std::string(1, c), false, 1});
    const Lines lines = command::listing_lines(six, "X", true, 0);
    // Four heading lines, two lines of names and two of totals make 8; five names of 16 columns
    // fill an 80-column line, so the sixth starts a new one.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "A               B               C               D               E               ");
    EXPECT_EQ(lines[5], "F               ");

    EXPECT_EQ(command::listing_lines({}, "X", true, 0).back(), "File not found");
}

}  // namespace
