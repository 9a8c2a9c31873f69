/*
 * Edits one line of text on the graphics screen, with an underline as the cursor. Each turn of the
 * loop draws the cursor, waits for a key, applies it to the text and the position, and erases the
 * cursor where it stood. An exit key ends the edit with the cursor still drawn, and the caller can
 * remove it by passing the result to erase_cursor().
 */
#include "shared/line_editor.h"

#include <algorithm>

#include "platform/screen.h"

namespace line_editor {
namespace {

bool is_exit_key(const Field& field, const keyboard::Key& key) {
    return std::find(field.exit_keys.begin(), field.exit_keys.end(), key) != field.exit_keys.end();
}

bool is_typed_character(const keyboard::Key& key) {
    if (key.size() != 1) return false;
    auto code = static_cast<unsigned char>(key[0]);
    return code >= 32 && code <= 127;
}

// The erase must come first because the spans overlap: going from x 0 to x 8, it clears -1 to 8
// and the new line covers 8 to 16.
void draw_cursor(const Field& field, int erase_at, int at) {
    const int qx = cursor_x(field, erase_at), cx = cursor_x(field, at);
    screen::line(qx - 1, field.cursor_y, qx + 8, field.cursor_y, 0);
    screen::line(cx, field.cursor_y, cx + 8, field.cursor_y, 15);
}

void erase_cursor(const Field& field, int at) {
    const int cx = cursor_x(field, at);
    screen::line(cx - 2, field.cursor_y, cx + 9, field.cursor_y, 0);
}

}  // namespace

// The erase after the key, then the one on leaving.
void erase_cursor(const Field& field, const Result& result) {
    erase_cursor(field, result.position);
    erase_cursor(field, result.position);
}

// Columns count from 1 and positions from 0, in cells 8 pixels wide: column 3, position 2 gives 16
// + 16 = 32.
int cursor_x(const Field& field, int position) { return 8 * (field.column - 1) + 8 * position; }

Result edit(const Field& field, std::string text) {
    if (text.size() > static_cast<size_t>(field_length)) text.resize(field_length);
    int position = 0;
    int drawn_at = 0;
    for (;;) {
        draw_cursor(field, drawn_at, position);
        drawn_at = position;
        keyboard::Key key;
        // While no key is there the cursor is drawn again and again.
        while ((key = keyboard::read_key()).empty()) draw_cursor(field, position, position);
        // The key may move the position, but the cursor on screen is still at the old one, which
        // the erase at the end of the turn needs.
        const int before = position;
        const auto size = static_cast<int>(text.size());
        const auto at = static_cast<size_t>(position);
        // Tested before the editing keys, so a field can claim any of them as an exit, even an
        // arrow.
        if (is_exit_key(field, key)) return {key, text, position};
        if (key == keyboard::keys::left) {
            if (position > 0) --position;
        } else if (key == keyboard::keys::right) {
            auto under = position < size ? static_cast<unsigned char>(text[at]) : 0;
            // Stops at the last character, and also on a space, since codes below 33 do not let
            // the cursor pass: in "AB C" it halts at position 2.
            if (position + 1 < size && position < field_length - 1 && under >= 33 && under <= 127) ++position;
        } else if (key == keyboard::keys::del) {
            if (size <= 1)
                text.clear();
            else if (position < size)
                text.erase(at, 1);
            // The added space paints over the last character of the longer old text.
            screen::print_at(field.row, field.column, text + " ");
        } else if (is_typed_character(key)) {
            // Typing replaces the character under the cursor and appends only past the end. In a
            // full field the cursor stays on the last cell, so further keys keep replacing that
            // character.
            if (position < size)
                text[at] = key[0];
            else
                text += key[0];
            screen::print_at(field.row, field.column + position, key);
            if (position < field_length - 1) ++position;
        } else if (key == "\b") {
            // Backspace leaves a single remaining character alone; Delete is the key that can
            // empty the field.
            if (size > 1 && position > 0 && (!field.backspace_within_text || position <= size)) {
                text.erase(at - 1, 1);
                screen::print_at(field.row, field.column, text + " ");
                --position;
            }
        }
        erase_cursor(field, before);
    }
}

}  // namespace line_editor
