#include "platform/font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace font {
namespace data {
extern const uint8_t glyphs[256][16];
}  // namespace data

namespace {

// Built once: the UTF-8 of every character, and the glyphs sorted for
// lookup by shape.
struct FontTables {
    std::array<std::string, 256> utf8;
    struct Entry {
        std::array<uint8_t, glyph_height> rows;
        int character;
    };
    std::array<Entry, 256> by_shape;
};

// Where codes share one shape, the printable character is the one meant:
// a space rather than NUL or the no-break space, the middle dot rather
// than the bullet symbol among the control codes.
int preference(int c) {
    bool control = c < 0x20 || c == 0x7F || c == 0xFF;
    return control ? 1 : 0;
}

const FontTables& tables() {
    static const FontTables built = [] {
        FontTables t;
        for (int c = 0; c < 256; ++c) {
            t.utf8[size_t(c)] = cp437::utf8(cp437::unicode(uint8_t(c)));
            std::memcpy(t.by_shape[size_t(c)].rows.data(), data::glyphs[c], glyph_height);
            t.by_shape[size_t(c)].character = c;
        }
        std::sort(t.by_shape.begin(), t.by_shape.end(), [](const auto& a, const auto& b) {
            if (a.rows != b.rows) return a.rows < b.rows;
            int pa = preference(a.character), pb = preference(b.character);
            if (pa != pb) return pa < pb;
            return a.character < b.character;
        });
        return t;
    }();
    return built;
}

}  // namespace

const uint8_t* glyph(uint8_t c) { return data::glyphs[c]; }

const char* utf8(uint8_t c) { return tables().utf8[c].c_str(); }

int recognise(const uint8_t rows[glyph_height]) {
    const auto& shapes = tables().by_shape;
    std::array<uint8_t, glyph_height> key;
    std::memcpy(key.data(), rows, glyph_height);
    auto found =
        std::lower_bound(shapes.begin(), shapes.end(), key, [](const auto& e, const auto& k) { return e.rows < k; });
    if (found == shapes.end() || found->rows != key) return -1;
    return found->character;
}

}  // namespace font
