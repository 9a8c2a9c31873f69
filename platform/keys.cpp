#include "platform/keys.h"

namespace keyboard {

// Token names and the BIOS keys they stand for: the control keys, then
// the extended keys of the keyboard's table.
const std::vector<NamedKey>& named_keys() {
    static const std::vector<NamedKey> table = [] {
        std::vector<NamedKey> t{{"Enter", "\r"}, {"Esc", "\x1b"}, {"Tab", "\t"}, {"Bksp", "\b"}};
        for (const ExtendedKey& key : extended_keys)
            if (key.name != nullptr) t.push_back({key.name, extended(key.plain)});
        return t;
    }();
    return table;
}

std::string token_of(const Key& key) {
    for (const auto& named : named_keys()) {
        if (named.key == key) return "{" + std::string(named.name) + "}";
    }
    if (key == "{") return "{{";
    if (key == "}") return "}}";
    // Keys without a name of their own (Alt and Ctrl combinations, from a
    // real keyboard): by their codes, so that they survive a start in place.
    if (key.size() == 2 && key[0] == '\0') return "{scan " + std::to_string(static_cast<unsigned char>(key[1])) + "}";
    if (key.size() == 1 && (static_cast<unsigned char>(key[0]) < 32 || static_cast<unsigned char>(key[0]) > 126))
        return "{code " + std::to_string(static_cast<unsigned char>(key[0])) + "}";
    return key;
}

}  // namespace keyboard
