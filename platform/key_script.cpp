#include "platform/key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/snap.h"

namespace key_script {
namespace {

constexpr double longest_wait = 24 * 60 * 60;

// The brace that closes the token opened at `open`, or text.size(). Only
// {ahead TEXT} holds tokens of its own (and {{ and }} typed as braces), so
// only there is the nesting counted; any other token ends at its first }.
size_t closing_brace(std::string_view text, size_t open) {
    if (!text.substr(open + 1).starts_with("ahead ")) {
        size_t close = text.find('}', open + 1);
        return close == std::string_view::npos ? text.size() : close;
    }
    size_t depth = 0, j = open;
    for (; j < text.size(); ++j) {
        bool doubled = j + 1 < text.size() && text[j + 1] == text[j];
        if (depth == 1 && doubled && (text[j] == '{' || text[j] == '}')) {
            ++j;  // {{ and }} inside {ahead} are braces typed
            continue;
        }
        if (text[j] == '{') ++depth;
        if (text[j] == '}' && --depth == 0) break;
    }
    return j;
}

// A plain character at text[at]: a script is UTF-8, and a character beyond
// ASCII is typed as the PC types it, its code page 437 code. Bytes that are
// no UTF-8 stand for themselves (a script written in code page 437).
bool typed_character(std::string_view text, size_t at, size_t& length, char& key, std::string& error) {
    length = 1;
    key = text[at];
    if (static_cast<uint8_t>(text[at]) < 0x80) return true;  // ASCII stands for itself
    const cp437::Character character = cp437::next_character(text, at);
    if (!character.code_point) return true;
    // A control code is typed by {code N}, never by a character.
    std::string typed, bad;
    if (!cp437::from_utf8(text.substr(at, character.length), typed, bad, {cp437::Unheld::refuse, true})) {
        error = bad + " is not in code page 437";
        return false;
    }
    length = character.length;
    key = typed[0];
    return true;
}

// Parses plain characters and key tokens only (the contents of {ahead}).
bool parse_keys(std::string_view text, std::vector<Item>& out, std::string& error, bool allow_commands);

bool parse_command(std::string_view body, std::vector<Item>& out, std::string& error, bool allow_commands) {
    for (const auto& named : keyboard::named_keys()) {
        if (body == named.name) {
            out.push_back({Kind::key, named.key, 0, {}, {}});
            return true;
        }
    }
    if (body == "PrtSc") {
        out.push_back({Kind::print_screen, {}, 0, {}, {}});
        return true;
    }
    auto space = body.find(' ');
    std::string_view word = body.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    if (!allow_commands && (word == "wait" || word == "ahead" || word == "snap")) {
        error = "{" + std::string(word) + "} cannot stand inside {ahead}";
        return false;
    }
    if (word == "scan" || word == "code") {
        std::string number(rest);
        char* end = nullptr;
        long code = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || code < 1 || code > 255) {
            error = "{" + std::string(word) + " N} needs a code from 1 to 255";
            return false;
        }
        keyboard::Key key =
            word == "scan" ? keyboard::extended(static_cast<uint8_t>(code)) : keyboard::Key(1, static_cast<char>(code));
        out.push_back({Kind::key, key, 0, {}, {}});
        return true;
    }
    if (word == "wait") {
        std::string number(rest);
        char* end = nullptr;
        double seconds = std::strtod(number.c_str(), &end);
        // A wait beyond a day is no pause anyone means, and a clock pushed
        // that far has lost its milliseconds.
        if (number.empty() || end == nullptr || *end != '\0' || !(seconds >= 0) || !(seconds <= longest_wait)) {
            error = "{wait S} needs a number of seconds from 0 to 86400, not \"" + number + "\"";
            return false;
        }
        out.push_back({Kind::wait, {}, seconds, {}, {}});
        return true;
    }
    if (word == "snap") {
        if (!snap::plain_name(rest)) {
            error = "{snap NAME} needs a plain file name";
            return false;
        }
        out.push_back({Kind::snap, {}, 0, {}, std::string(rest)});
        return true;
    }
    if (word == "ahead") {
        std::vector<Item> inner;
        if (!parse_keys(rest, inner, error, false)) return false;
        Item ahead{Kind::ahead, {}, 0, {}, {}};
        for (auto& item : inner) {
            if (item.kind == Kind::key) ahead.keys.push_back(item.key);
        }
        out.push_back(std::move(ahead));
        return true;
    }
    error = "unknown key token {" + std::string(body) + "}";
    return false;
}

bool parse_keys(std::string_view text, std::vector<Item>& out, std::string& error, bool allow_commands) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t item_at = i, items_before = out.size();
        char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out.push_back({Kind::key, "{", 0, {}, {}});
            i += 2;
        } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out.push_back({Kind::key, "}", 0, {}, {}});
            i += 2;
        } else if (c == '{') {
            size_t j = closing_brace(text, i);
            if (j >= text.size()) {
                error = "a { without its }";
                return false;
            }
            if (!parse_command(text.substr(i + 1, j - i - 1), out, error, allow_commands)) return false;
            i = j + 1;
        } else if (c == '}') {
            error = "a } without its {";
            return false;
        } else {
            size_t length = 1;
            char key = c;
            if (!typed_character(text, i, length, key, error)) return false;
            out.push_back({Kind::key, std::string(1, key), 0, {}, {}});
            i += length;
        }
        if (out.size() > items_before) out.back().source_at = item_at;
    }
    return true;
}

}  // namespace

std::optional<std::deque<Item>> parse(std::string_view text, std::string& error) {
    std::vector<Item> items;
    if (!parse_keys(text, items, error, true)) return std::nullopt;
    return std::deque<Item>(items.begin(), items.end());
}

std::string wait_token(double seconds) {
    // To the microsecond, as the clock goes over to the next program, in
    // the shortest text that reads back as that number.
    char number[64];
    const double rounded = std::round(seconds * 1e6) / 1e6;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto [end, failed] = std::to_chars(number, number + sizeof number, rounded);
    return "{wait " + std::string(number, failed == std::errc{} ? end : number) + "}";
#else
    // A library without floating-point to_chars (the page's): six decimals,
    // trailing zeros dropped, which read back as the same number.
    std::string text(number, static_cast<size_t>(std::max(0, std::snprintf(number, sizeof number, "%.6f", rounded))));
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool point = text.back() == '.';
        text.pop_back();
        if (point) break;
    }
    return "{wait " + text + "}";
#endif
}

std::string to_text(const std::deque<Item>& items) {
    std::string text;
    for (const auto& item : items) {
        switch (item.kind) {
            case Kind::key: text += keyboard::token_of(item.key); break;
            case Kind::print_screen: text += "{PrtSc}"; break;
            case Kind::snap: text += "{snap " + item.name + "}"; break;
            case Kind::wait: text += wait_token(item.seconds); break;
            case Kind::ahead:
                text += "{ahead ";
                for (const auto& key : item.keys) text += keyboard::token_of(key);
                text += "}";
                break;
        }
    }
    return text;
}

}  // namespace key_script
