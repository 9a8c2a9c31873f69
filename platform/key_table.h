// The physical keys of a PC keyboard as the window and the page report
// them, and the BIOS key each press gives: one table for both back ends,
// each of which only names the key that was pressed.
#pragma once

#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace key_table {

// The keys that give keys of their own; every other key types its
// character (or nothing).
enum class Physical {
    other,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    // The keypad's digits and point.
    pad_7,
    pad_8,
    pad_9,
    pad_4,
    pad_5,
    pad_6,
    pad_1,
    pad_2,
    pad_3,
    pad_0,
    pad_period,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    enter,
    pad_enter,
    escape,
    backspace,
    tab,
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
    // AltGr types the layout's third characters; it is neither Ctrl nor Alt.
    bool altgr = false;
    bool num_lock = false;
};

// The BIOS key a press gives. `character` is what the key types on the
// layout without modifiers when that is printable ASCII (32 to 126), else
// 0. Nothing (nullopt) when the key's character comes as typed text
// instead; an empty key when the press gives no key at all.
std::optional<keyboard::Key> bios_key(Physical key, int character, Modifiers held);

// Typed text (UTF-8) as code page 437 characters, one key each; characters
// the code page does not have, and control codes, are left out.
std::string cp437_text(const char* utf8);

}  // namespace key_table
