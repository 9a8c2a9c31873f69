// Build-time tool: takes the 8x16 shapes of the 256 PC characters from a
// PSF console font (PSF1 or PSF2, gzip) through its Unicode table and
// writes them out as C++ source. The shade and block characters are drawn
// here instead, so that they tile exactly as on the VGA.
//
//   fontgen <font.psf.gz> [<more fonts.psf.gz>...] <out font_data.cpp>
//
// A character the first font lacks is taken from the next font that has
// it, then from a near look-alike code point.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int rows_per_glyph = 16;
using Glyph = std::array<uint8_t, rows_per_glyph>;

struct ConsoleFont {
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> by_code_point;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<uint8_t> read_gzip(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        fail("console font " + path +
             " not found (install the Debian package console-setup-linux, or set "
             "QVL_CONSOLE_FONT)");
    }
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) fail("cannot open " + path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        int n = gzread(in, chunk, sizeof chunk);
        if (n < 0) {
            gzclose(in);
            fail("cannot decompress " + path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    gzclose(in);
    return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void take_glyphs(ConsoleFont& font, const std::vector<uint8_t>& bytes, size_t at, size_t count,
                 size_t bytes_per_glyph) {
    if (at + count * bytes_per_glyph > bytes.size()) fail("font file is cut short");
    for (size_t i = 0; i < count; ++i) {
        Glyph g{};
        for (int r = 0; r < rows_per_glyph; ++r) g[size_t(r)] = bytes[at + i * size_t(bytes_per_glyph) + size_t(r)];
        font.glyphs.push_back(g);
    }
}

// PSF1: 16-bit code points per glyph, FFFEh starts sequences, FFFFh ends.
void read_psf1(ConsoleFont& font, const std::vector<uint8_t>& bytes) {
    uint8_t mode = bytes[2];
    size_t height = bytes[3];
    if (height != rows_per_glyph) fail("the font is not 16 pixels high");
    size_t count = (mode & 0x01) ? 512 : 256;
    take_glyphs(font, bytes, 4, count, height);
    if ((mode & 0x02) == 0) fail("the font has no Unicode table");
    size_t at = 4 + count * height;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > bytes.size()) fail("the font's Unicode table is cut short");
            char32_t u = char32_t(bytes[at]) | char32_t(bytes[at + 1]) << 8;
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) in_sequence = true;
            if (!in_sequence) font.by_code_point.emplace(u, glyph);
        }
    }
}

std::optional<char32_t> next_utf8(const std::vector<uint8_t>& b, size_t& at) {
    uint8_t lead = b[at++];
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t u = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
    for (int i = 0; i < extra; ++i) {
        if (at >= b.size()) return std::nullopt;
        u = u << 6 | (b[at++] & 0x3F);
    }
    return u;
}

// PSF2: UTF-8 per glyph, FEh starts sequences, FFh ends.
void read_psf2(ConsoleFont& font, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 32) fail("font file is cut short");
    uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16);
    uint32_t per_glyph = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
    if (height != rows_per_glyph || width != 8 || per_glyph != rows_per_glyph) fail("the font is not 8x16");
    take_glyphs(font, bytes, header, count, per_glyph);
    if ((flags & 1) == 0) fail("the font has no Unicode table");
    size_t at = header + size_t(count) * per_glyph;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= bytes.size()) fail("the font's Unicode table is cut short");
            if (bytes[at] == 0xFF) {
                ++at;
                break;
            }
            if (bytes[at] == 0xFE) {
                ++at;
                in_sequence = true;
                continue;
            }
            auto u = next_utf8(bytes, at);
            if (!u) fail("the font's Unicode table is cut short");
            if (!in_sequence) font.by_code_point.emplace(*u, glyph);
        }
    }
}

ConsoleFont read_font(const std::string& path) {
    std::vector<uint8_t> bytes = read_gzip(path);
    ConsoleFont font;
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04)
        read_psf1(font, bytes);
    else if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
        read_psf2(font, bytes);
    else
        fail(path + " is not a PSF font");
    return font;
}

// The shades are dot patterns covering a quarter, a half and three
// quarters of the cell; the blocks are whole or half cells.
std::optional<Glyph> drawn_glyph(uint8_t c) {
    Glyph g{};
    switch (c) {
        case 0x00:
        case 0x20:
        case 0xFF: return g;
        case 0xB0:
            for (int r = 0; r < 16; ++r) g[size_t(r)] = r % 2 ? 0x88 : 0x22;
            return g;
        case 0xB1:
            for (int r = 0; r < 16; ++r) g[size_t(r)] = r % 2 ? 0xAA : 0x55;
            return g;
        case 0xB2:
            for (int r = 0; r < 16; ++r) g[size_t(r)] = r % 2 ? 0x77 : 0xDD;
            return g;
        case 0xDB: g.fill(0xFF); return g;
        case 0xDC:
            for (int r = 8; r < 16; ++r) g[size_t(r)] = 0xFF;
            return g;
        case 0xDD: g.fill(0xF0); return g;
        case 0xDE: g.fill(0x0F); return g;
        case 0xDF:
            for (int r = 0; r < 8; ++r) g[size_t(r)] = 0xFF;
            return g;
        default: return std::nullopt;
    }
}

// Look-alikes for characters no font may have.
char32_t look_alike(char32_t u) {
    switch (u) {
        case 0x25BA: return 0x25B6;  // right-pointing pointer -> triangle
        case 0x25C4: return 0x25C0;  // left-pointing pointer -> triangle
        default: return 0;
    }
}

std::optional<Glyph> find_glyph(const std::vector<ConsoleFont>& fonts, char32_t u) {
    for (char32_t wanted : {u, look_alike(u)}) {
        if (wanted == 0) continue;
        for (const ConsoleFont& font : fonts) {
            auto found = font.by_code_point.find(wanted);
            if (found != font.by_code_point.end()) return font.glyphs[found->second];
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontgen <font.psf.gz> [<more fonts.psf.gz>...] <out font_data.cpp>\n");
        return 2;
    }
    std::vector<ConsoleFont> fonts;
    std::string font_names;
    for (int i = 1; i + 1 < argc; ++i) {
        fonts.push_back(read_font(argv[i]));
        font_names += std::string(font_names.empty() ? "" : ", ") + argv[i];
    }

    std::string out =
        "// Generated by fontgen from the console font; do not edit.\n"
        "#include <cstdint>\n\n"
        "namespace font::data {\n"
        "extern const uint8_t glyphs[256][16];\n"
        "const uint8_t glyphs[256][16] = {\n";
    char line[160];
    for (int c = 0; c < 256; ++c) {
        std::optional<Glyph> g = drawn_glyph(uint8_t(c));
        if (!g) {
            char32_t u = cp437::unicode(uint8_t(c));
            g = find_glyph(fonts, u);
            if (!g) {
                std::snprintf(line, sizeof line, "no glyph for character %02Xh (U+%04X) in ", c, unsigned(u));
                fail(line + font_names);
            }
        }
        out += "    {";
        for (int r = 0; r < rows_per_glyph; ++r) {
            std::snprintf(line, sizeof line, "0x%02X%s", (*g)[size_t(r)], r < 15 ? ", " : "");
            out += line;
        }
        std::snprintf(line, sizeof line, "},  // %02Xh\n", c);
        out += line;
    }
    out += "};\n}  // namespace font::data\n";

    // Written aside and renamed, so a failed run leaves no half file.
    std::string target = argv[argc - 1];
    std::string temporary = target + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out;
        if (!file.flush()) fail("cannot write " + temporary);
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) fail("cannot write " + target + ": " + error.message());
    return 0;
}
