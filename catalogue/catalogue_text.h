// The catalogue text as it is kept in the repository (UTF-8, one block
// after another under "@" headings) and as the viewer reads it: KORVAN.CAT,
// records of 71 code page 437 characters ended by carriage return and line
// feed, 16 to a block.
#pragma once

#include <string>
#include <string_view>

namespace catalogue_text {

// Source form:
//   # a note, left out
//   @notice              block 0, the introductory notice
//   @page P item K       block 6(P - 1) + K, in order, through page 3 item 6
//   text lines           up to 15 a block, up to 70 characters each (blanks
//                        at the end do not count), characters of code page 437
// Gives the file's bytes, or false with `error` naming the line and fault.
bool build(std::string_view source, std::string& file, std::string& error);

}  // namespace catalogue_text
