/*
 * Stateless helpers over single bytes; the trimmers return views into the caller's text, which
 * must outlive them.
 */
#include "platform/dos_text.h"

namespace dos_text {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

std::string_view without_leading_blanks(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    // Text that is empty or all blanks gives npos, on which substr would throw.
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view without_trailing_blanks(std::string_view text) {
    size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string padded(std::string_view text, size_t length) {
    std::string out(text.substr(0, length));
    out.resize(length, ' ');
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Both outputs are overwritten even when the result is false.
bool split_83(std::string_view name, std::string& base, std::string& extension) {
    size_t dot = name.find('.');
    base = std::string(name.substr(0, dot));
    extension = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    // The split is at the first dot, so A.B.C leaves "B.C", which passes the length test and is
    // refused here.
    if (extension.find('.') != std::string::npos) return false;
    for (char c : base + extension) {
        // Where char is signed, codes from 80h up would compare as negative and be refused without
        // the cast.
        if (static_cast<unsigned char>(c) <= ' ' ||
            std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace dos_text
