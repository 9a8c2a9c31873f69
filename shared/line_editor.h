// The one-line editor of the name prompts: a field of up to eight
// characters on the graphics screen with a cursor line under the character
// being edited. The installer's slideset name prompt and the menu's
// tutorial modes screen both edit with it; each gives its own place and
// the keys that leave it.
#pragma once

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace line_editor {

struct Field {
    int row = 1, column = 1;  // text cell of the field's first character
    int cursor_y = 0;         // pixel row of the cursor line
    // Keys that end the edit (Enter and Esc, and whatever else the caller
    // handles itself, such as F10 for a directory listing).
    std::vector<keyboard::Key> exit_keys;
    // Backspace only when a character of the text stands before the cursor
    // (the menu's field). Without it (the installer's prompt) Backspace also
    // steps back over the empty place that Del on a one-character field
    // leaves before the cursor.
    bool backspace_within_text = false;
};

inline constexpr int field_length = 8;

struct Result {
    keyboard::Key key;  // the exit key that ended the edit
    std::string text;   // the edit text as it was then
    int position = 0;   // the cursor's place (from 0), still drawn
};

// Edits `text` (at most field_length characters; the caller has printed it)
// until one of the exit keys comes, in the current text colour:
//   Left, Right     move the cursor; Right never goes onto a blank or past
//                   the last character
//   Del             removes the character under the cursor; on a field of
//                   one character it empties the field
//   Backspace       removes the character before the cursor, but never the
//                   last one left (see backspace_within_text)
//   32 to 127       replaces the character under the cursor or appends; the
//                   cursor moves on, but stays on the last place
// The cursor line is drawn anew while no key is there. The cursor stays on
// the screen: the caller acts on the exit key, then erases it with
// erase_cursor (the installer lists the directory on F10 first).
Result edit(const Field& field, std::string text);
void erase_cursor(const Field& field, const Result& result);

// Pixel column of the cursor under character `position` (from 0).
int cursor_x(const Field& field, int position);

}  // namespace line_editor
