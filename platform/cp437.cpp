/*
 * Maps single bytes to Unicode through one 256-entry table, and maps UTF-8 text back by searching
 * that same table, so the two directions cannot drift apart. lines_from_utf8 cuts the text into
 * lines and hands each to from_utf8, which takes one character at a time from next_character and
 * looks it up with code_of. The policy decides whether a character without a code stops the work
 * or is dropped. Nothing is kept between calls; results go into the caller's strings.
 */
#include "platform/cp437.h"

#include <array>

namespace cp437 {
namespace {

// Indexed by the character; 00h is shown as a blank, 7Fh is the house.
constexpr std::array<char32_t, 256> table{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

}  // namespace

// No range check is needed: a uint8_t cannot exceed 255, and the table has 256 entries.
char32_t unicode(uint8_t c) { return table[c]; }

std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x2588 becomes E2 96 88.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// A linear search where the lowest matching code wins. The table holds no code point below 0x20,
// so a tab or another control character in the text finds no code, even without `printable_only`.
std::optional<uint8_t> code_of(char32_t code_point, bool printable_only) {
    // From 01h up, so that a blank is 20h rather than the NUL shown as one.
    const int first = printable_only ? 0x20 : 1;
    for (int c = first; c < 256; ++c)
        if (table[static_cast<size_t>(c)] == code_point && !(printable_only && c == 0x7F))
            return static_cast<uint8_t>(c);
    return std::nullopt;
}

Character next_character(std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    // The lead byte alone gives the length. Continuation bytes (80h to BFh) get 0, as do C0h and
    // C1h, which could only start overlong two-byte forms, and everything above F4h.
    const size_t size = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
    // The default result has no code point and length 1, so a caller that skips it moves on by one
    // byte and can pick up the next good character.
    if (size == 0 || at + size > text.size()) return {};
    // The mask strips the length marker from the lead byte. For C3 A9, size is 2, the mask is 1Fh
    // and 3 remains; the loop then makes (3 << 6) | 29h = E9h.
    char32_t code_point = size == 1 ? lead : lead & (0xFFu >> (size + 1));
    for (size_t k = 1; k < size; ++k) {
        const auto next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    return {code_point, size};
}

// On a refusal `out` keeps what was decoded before the bad character; `bad` is written only then.
bool from_utf8(std::string_view text, std::string& out, std::string& bad, Policy policy) {
    out.clear();
    const bool refuse = policy.unheld == Unheld::refuse;
    for (size_t at = 0; at < text.size();) {
        const Character character = next_character(text, at);
        if (!character.code_point) {
            if (refuse) {
                bad = "a byte that is no UTF-8";
                return false;
            }
            at += character.length;
            continue;
        }
        const std::optional<uint8_t> code = code_of(*character.code_point, policy.printable_only);
        if (code) {
            out.push_back(static_cast<char>(*code));
        } else if (refuse) {
            bad = "the character \"" + std::string(text.substr(at, character.length)) + "\"";
            return false;
        }
        at += character.length;
    }
    return true;
}

// Lines are appended, so whatever `lines` already holds stays, as do the lines before a refused
// one. Empty text gives no lines and leaves `line` at 0.
bool lines_from_utf8(std::string_view text, std::vector<std::string>& lines, std::string& bad, int& line) {
    line = 0;
    while (!text.empty()) {
        ++line;
        size_t end = text.find('\n');
        std::string_view one = text.substr(0, end);
        // A final LF leaves nothing behind it and so adds no extra empty line: "a\n" gives one
        // line, "a\n\n" gives two.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // This must come before decoding, because the table has no CR and from_utf8 would refuse
        // it. Just one is removed, so a CR elsewhere in the line is still refused.
        if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
        std::string bytes;
        if (!from_utf8(one, bytes, bad)) return false;
        lines.push_back(std::move(bytes));
    }
    return true;
}

}  // namespace cp437
