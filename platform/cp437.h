// Code page 437, the PC's character set, as Unicode, and the one decoder of
// UTF-8 text into it: for the font generator and the font, the key
// scripts, the window's typed text and the text tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cp437 {

// The code point character c shows. The control codes 01h-1Fh are the PC's
// graphic symbols; NUL shows as a blank.
char32_t unicode(uint8_t c);

// A code point as UTF-8.
std::string utf8(char32_t code_point);

// The character that shows code point `code_point`, if the code page has
// one. A blank is 20h (not the NUL that also shows as one). With
// `printable_only` only the codes 20h to FFh but 7Fh count: a typed
// character never gives a control code.
std::optional<uint8_t> code_of(char32_t code_point, bool printable_only = false);

// One UTF-8 character at text[at] (at < text.size()): its code point and
// its length in bytes. A byte that starts no whole UTF-8 character gives
// no code point and a length of 1.
struct Character {
    std::optional<char32_t> code_point;
    size_t length = 1;
};
Character next_character(std::string_view text, size_t at);

// The decoder's policy. A character the code page holds becomes its code
// (`printable_only` as for code_of). A character it cannot hold, and a byte
// that is no UTF-8, either stops the decoding (refuse: false, with `bad`
// naming the character, or "a byte that is no UTF-8") or is left out (skip).
enum class Unheld { refuse, skip };
struct Policy {
    Unheld unheld = Unheld::refuse;
    bool printable_only = false;
};

// UTF-8 text as code page 437 bytes, by the policy.
bool from_utf8(std::string_view text, std::string& out, std::string& bad, Policy policy = {});

// The lines of a UTF-8 text (ended by LF or CR LF) as code page 437 bytes,
// without their ends. False at the first line that from_utf8 refuses:
// `bad` names the character, `line` is that line's number from 1.
bool lines_from_utf8(std::string_view text, std::vector<std::string>& lines, std::string& bad, int& line);

}  // namespace cp437
