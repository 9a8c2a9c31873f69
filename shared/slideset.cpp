/*
 * Treats the record as a plain byte array that the field functions reach by offset and size. A new
 * record starts from the empty one and has its signature, two names and flag laid over it, so
 * whatever is not set stays zero or blank. Database reads use a file that the caller has already
 * opened.
 */
#include "shared/slideset.h"

#include <algorithm>
#include <span>

#include "platform/files.h"

namespace slideset {

Record empty_record() {
    Record record{};
    set_field(record, text_field_1, "", ' ');
    set_field(record, text_field_2, "", ' ');
    return record;
}

bool has_signature(const Record& record) { return std::equal(signature.begin(), signature.end(), record.begin()); }

std::string field_text(const Record& record, Field field) {
    return std::string(record.begin() + field.offset, record.begin() + field.offset + field.size);
}

std::string field_name(const Record& record, Field field) {
    std::string text = field_text(record, field);
    // Without a zero byte the search gives npos, and the whole field is returned.
    return text.substr(0, text.find('\0'));
}

// Writes every byte of the field, so nothing of an older value remains. A text that fills the
// field has no zero byte after it.
void set_field(Record& record, Field field, std::string_view text, char fill) {
    for (int i = 0; i < field.size; ++i) {
        char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : fill;
        record[static_cast<size_t>(field.offset) + static_cast<size_t>(i)] = static_cast<uint8_t>(c);
    }
}

int16_t tutorial_flag(const Record& record) {
    auto low = static_cast<uint16_t>(record[tutorial_flag_field.offset]);
    auto high = static_cast<uint16_t>(record[tutorial_flag_field.offset + 1]);
    // The low byte is stored first: bytes 01 02 give 0x0201, and FF FF give -1.
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

void set_tutorial_flag(Record& record, int16_t flag) {
    auto bits = static_cast<uint16_t>(flag);
    record[tutorial_flag_field.offset] = static_cast<uint8_t>(bits & 0xFF);
    record[tutorial_flag_field.offset + 1] = static_cast<uint8_t>(bits >> 8);
}

std::string picture_library_name(std::string_view settings_name) {
    size_t at = settings_name.find(".SET");
    if (at == std::string_view::npos) return "QPL";
    return std::string(settings_name.substr(0, at + 1)) + "QPL";
}

Record make_record(std::string_view settings_name, std::string_view tutorial_name, int16_t flag) {
    Record record = empty_record();
    std::copy(signature.begin(), signature.end(), record.begin());
    set_field(record, settings_name_field, settings_name, '\0');
    set_field(record, tutorial_name_field, tutorial_name, '\0');
    set_tutorial_flag(record, flag);
    return record;
}

// A negative length counts as no records.
long record_count(int64_t bytes) { return bytes < 0 ? 0 : static_cast<long>(bytes / record_length); }

bool read_control_record(int number, long n, Record& record) {
    return files::read_record(number, n, std::span<uint8_t>(record.data(), record.size()));
}

}  // namespace slideset
