#include "platform/key_table.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace key_table {
namespace {

// The keys that give extended keys, by the name of their row in the
// keyboard's table of scan codes.
struct Extended {
    Physical key;
    const char* name;  // nullptr: the keypad's 5
    bool keypad;       // with Alt, the keypad types codes by number instead
};
constexpr std::array<Extended, 33> extended_keys{{
    {Physical::home, "Home", false},
    {Physical::up, "Up", false},
    {Physical::page_up, "PgUp", false},
    {Physical::left, "Left", false},
    {Physical::right, "Right", false},
    {Physical::end, "End", false},
    {Physical::down, "Down", false},
    {Physical::page_down, "PgDn", false},
    {Physical::insert, "Ins", false},
    {Physical::del, "Del", false},
    // The keypad with Num Lock off.
    {Physical::pad_7, "Home", true},
    {Physical::pad_8, "Up", true},
    {Physical::pad_9, "PgUp", true},
    {Physical::pad_4, "Left", true},
    {Physical::pad_5, nullptr, true},
    {Physical::pad_6, "Right", true},
    {Physical::pad_1, "End", true},
    {Physical::pad_2, "Down", true},
    {Physical::pad_3, "PgDn", true},
    {Physical::pad_0, "Ins", true},
    {Physical::pad_period, "Del", true},
    {Physical::f1, "F1", false},
    {Physical::f2, "F2", false},
    {Physical::f3, "F3", false},
    {Physical::f4, "F4", false},
    {Physical::f5, "F5", false},
    {Physical::f6, "F6", false},
    {Physical::f7, "F7", false},
    {Physical::f8, "F8", false},
    {Physical::f9, "F9", false},
    {Physical::f10, "F10", false},
    {Physical::f11, "F11", false},
    {Physical::f12, "F12", false},
}};

static_assert(
    [] {
        for (const Extended& key : extended_keys) {
            bool found = key.name == nullptr;
            for (const keyboard::ExtendedKey& row : keyboard::extended_keys)
                found = found || (row.name != nullptr && std::string_view(row.name) == key.name);
            if (!found) return false;
        }
        return true;
    }(),
    "every key of the table names a row of the keyboard's table");

// The keyboard's row for a key of the table above.
const keyboard::ExtendedKey& scan_codes_of(const Extended& key) {
    if (key.name != nullptr) return *keyboard::extended_key(key.name);
    for (const keyboard::ExtendedKey& row : keyboard::extended_keys)
        if (row.name == nullptr) return row;
    return keyboard::extended_keys[0];
}

bool is_keypad_digit(Physical key) { return key >= Physical::pad_7 && key <= Physical::pad_period; }

keyboard::Key extended(int scan) { return scan == 0 ? keyboard::Key{} : keyboard::Key{'\0', static_cast<char>(scan)}; }
keyboard::Key ascii(int code) { return keyboard::Key(1, static_cast<char>(code)); }

// Alt with a letter gives the scan code of the letter's key.
constexpr const char* alt_letter_rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr int alt_letter_row_start[] = {16, 30, 44};

int alt_scan(int character) {
    for (int row = 0; row < 3; ++row) {
        const char* at = std::strchr(alt_letter_rows[row], character);
        if (character >= 'a' && character <= 'z' && at != nullptr)
            return alt_letter_row_start[row] + static_cast<int>(at - alt_letter_rows[row]);
    }
    if (character >= '1' && character <= '9') return 120 + (character - '1');
    if (character == '0') return 129;
    if (character == '-') return 130;
    if (character == '=') return 131;
    return 0;
}

keyboard::Key ctrl_character(int character) {
    if (character >= 'a' && character <= 'z') return ascii(character - 'a' + 1);
    switch (character) {
        case '[': return ascii(27);
        case '\\': return ascii(28);
        case ']': return ascii(29);
        case '6': return ascii(30);
        case '-': return ascii(31);
        case '2': return extended(3);
        case ' ': return ascii(32);
        default: return {};
    }
}

// The keys with a code of their own, whatever the layout.
std::optional<keyboard::Key> named_key(Physical key, bool shift, bool ctrl, bool alt) {
    switch (key) {
        case Physical::enter:
        case Physical::pad_enter: return alt ? extended(28) : ascii(ctrl ? 10 : 13);
        case Physical::escape: return alt ? extended(1) : ascii(27);
        case Physical::backspace: return alt ? extended(14) : ascii(ctrl ? 127 : 8);
        case Physical::tab: return alt ? extended(165) : ctrl ? extended(148) : shift ? extended(15) : ascii(9);
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<keyboard::Key> bios_key(Physical key, int character, Modifiers held) {
    const bool ctrl = !held.altgr && held.ctrl;
    const bool alt = !held.altgr && held.alt;
    const bool shift = held.shift;

    if (is_keypad_digit(key)) {
        // Num Lock on gives digits as text; Shift turns the keypad around.
        bool numbers = held.num_lock != shift;
        if (numbers && !ctrl && !alt) return std::nullopt;
    }
    for (const Extended& row : extended_keys) {
        if (row.key != key) continue;
        const keyboard::ExtendedKey& codes = scan_codes_of(row);
        if (row.keypad) return extended(alt ? 0 : ctrl ? codes.ctrl : codes.plain);
        return extended(alt ? codes.alt : ctrl ? codes.ctrl : shift ? codes.shift : codes.plain);
    }
    if (auto named = named_key(key, shift, ctrl, alt)) return named;
    bool printable = character >= 32 && character < 127;
    if (printable && ctrl) return ctrl_character(character);
    if (printable && alt) return character == ' ' ? ascii(32) : extended(alt_scan(character));
    // Plain and shifted characters, and whatever the layout makes of the
    // rest, arrive as typed text.
    return std::nullopt;
}

std::string cp437_text(const char* utf8) {
    // The printable part only, so that typed text can never smuggle in a
    // control code; what the code page cannot hold is left out.
    std::string out, ignored;
    if (utf8 != nullptr) cp437::from_utf8(utf8, out, ignored, {cp437::Unheld::skip, true});
    return out;
}

}  // namespace key_table
