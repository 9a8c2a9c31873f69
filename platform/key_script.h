// The key script of QVL_KEYS, parsed into items that remember where they
// stand in the text, so that the rest of a script can go to the next
// program after a start in place as it was written.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace key_script {

enum class Kind { key, wait, ahead, snap, print_screen };

struct Item {
    Kind kind;
    keyboard::Key key;                // kind key
    double seconds = 0;               // kind wait
    std::vector<keyboard::Key> keys;  // kind ahead
    std::string name;                 // kind snap
    size_t source_at = 0;             // where the item's text begins in the script
};

// Parses a script; on a malformed one returns nothing and says why.
std::optional<std::deque<Item>> parse(std::string_view text, std::string& error);

// The script text for items (the inverse of parse).
std::string to_text(const std::deque<Item>& items);

// "{wait S}" for what is left of a wait.
std::string wait_token(double seconds);

}  // namespace key_script
