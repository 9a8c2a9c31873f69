// The keys of the BIOS keyboard: a key is an empty text (none waiting), one
// character, or character 0 followed by the extended scan code. The table
// of the extended keys and the keys' script tokens, which the key script,
// the trace, the window and the programs share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyboard {

using Key = std::string;

// The extended keys, each a character 0 and then a scan code: the one table
// of them that the key script (by name), the window (by the key pressed)
// and the programs (keys:: below) share. The codes each key gives plain,
// with Shift, with Ctrl and with Alt; 0 where the BIOS gives nothing. The
// keypad's 5 has no name in key scripts.
struct ExtendedKey {
    const char* name;
    uint8_t plain, shift, ctrl, alt;
};
inline constexpr ExtendedKey extended_keys[] = {
    {"Home", 71, 71, 119, 151}, {"Up", 72, 72, 141, 152},    {"PgUp", 73, 73, 132, 153},  {"Left", 75, 75, 115, 155},
    {nullptr, 76, 76, 143, 0},  {"Right", 77, 77, 116, 157}, {"End", 79, 79, 117, 159},   {"Down", 80, 80, 145, 154},
    {"PgDn", 81, 81, 118, 161}, {"Ins", 82, 82, 146, 162},   {"Del", 83, 83, 147, 163},   {"F1", 59, 84, 94, 104},
    {"F2", 60, 85, 95, 105},    {"F3", 61, 86, 96, 106},     {"F4", 62, 87, 97, 107},     {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},    {"F7", 65, 90, 100, 110},    {"F8", 66, 91, 101, 111},    {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},  {"F11", 133, 135, 137, 139}, {"F12", 134, 136, 138, 140},
};

// The row of the table for a name (nullptr for none).
constexpr const ExtendedKey* extended_key(std::string_view name) {
    for (const ExtendedKey& key : extended_keys)
        if (key.name != nullptr && name == key.name) return &key;
    return nullptr;
}
constexpr uint8_t plain_code(std::string_view name) {
    const ExtendedKey* key = extended_key(name);
    return key != nullptr ? key->plain : 0;
}
inline Key extended(uint8_t scan) { return scan == 0 ? Key{} : Key{'\0', static_cast<char>(scan)}; }

namespace keys {
inline const Key up = extended(plain_code("Up")), down = extended(plain_code("Down"));
inline const Key left = extended(plain_code("Left")), right = extended(plain_code("Right"));
inline const Key page_up = extended(plain_code("PgUp")), page_down = extended(plain_code("PgDn"));
inline const Key home = extended(plain_code("Home")), end = extended(plain_code("End"));
inline const Key insert = extended(plain_code("Ins")), del = extended(plain_code("Del"));
inline const Key f1 = extended(plain_code("F1")), f2 = extended(plain_code("F2"));
inline const Key f10 = extended(plain_code("F10"));
inline const Key f11 = extended(plain_code("F11")), f12 = extended(plain_code("F12"));
}  // namespace keys

// The keys that have a name in key scripts and the trace: Enter, Esc, Tab
// and Bksp, then the extended keys of the table.
struct NamedKey {
    const char* name;
    Key key;
};
const std::vector<NamedKey>& named_keys();

// A key as its script token, as the trace shows it and a key script types
// it: "a", "{Enter}", "{F10}", "{{"; a key without a name by its codes
// ("{scan N}", "{code N}").
std::string token_of(const Key& key);

}  // namespace keyboard
