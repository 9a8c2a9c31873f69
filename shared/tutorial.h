// The tutorial file: 400 records of 86 bytes, each a line of up to 84
// characters (code page 437) and CR LF. The slideset's own tutorial
// (<slideset>.TUT) and a teacher's own text (<slideset>.TCH) share it.
//
// The text is laid out by slides: a line that begins with "SLIDE" and a
// number n (1 to 50) starts the text of slide n, and the lines before the
// first such line are the introduction. A text without such lines is one
// text that goes with every slide.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tutorial {

inline constexpr int line_length = 84;
inline constexpr int record_length = 86;
inline constexpr int records = 400;
inline constexpr long file_bytes = long(record_length) * records;
inline constexpr int highest_slide = 50;

using Lines = std::vector<std::string>;

// The lines of a tutorial file's bytes: each record's 84 characters
// without the blanks at their end (a zero byte reads as a blank), records
// past the 400th ignored, the blank lines at the end dropped. A short last
// record counts as far as it goes.
Lines lines_of(std::string_view bytes);

// The file for `lines`: each line padded with blanks to 84 characters and
// ended by CR LF, blank records after them up to 400. False, with the
// reason, when there are more than 400 lines or one is longer than 84.
bool file_of(const Lines& lines, std::string& bytes, std::string& error);

// The n of a line that starts a slide's text ("SLIDE 3", "SLIDE 12  The
// crown"), or 0 for any other line. The number may follow "SLIDE" after
// blanks; a letter or digit right after it makes it no slide line.
int slide_number(std::string_view line);

struct Text {
    bool by_slides = false;  // holds SLIDE lines
    Lines introduction;      // all of it when there are no SLIDE lines
    // Each slide's lines, its SLIDE line first. A number that comes twice
    // keeps both parts, in the order of the file.
    std::map<int, Lines> slides;
};

Text text_of(const Lines& lines);

// The lines shown with slide n: its SLIDE line and what follows, on slide
// 1 after the introduction; the whole text when there are no SLIDE lines.
// Empty when the text has nothing for that slide. The blank lines at the
// end are dropped.
Lines lines_for_slide(const Text& text, int n);

// The text as lines again: the introduction, then the slides in order.
Lines lines_of(const Text& text);

}  // namespace tutorial
