/*
 * Handles the settings file so that each call opens it, does its work and closes it again, leaving
 * no file open between calls. Reading is all or nothing: a wrong count or a failed read gives the
 * complete default set, while writing touches a single record. The text functions build and take
 * apart records without going near the disc. At the end of a run the registered reset joins the
 * two sides, reading all three records first and writing only record 1.
 */
#include "shared/setup_file.h"

#include <climits>
#include <cstdint>
#include <span>

#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/programs.h"

namespace setup {
namespace {

bool open_setup_file() { return files::open_random(file_number, file_name, record_length); }

}  // namespace

std::string field(std::string_view text) { return dos_text::padded(text, record_length); }

Records default_records() {
    return {field(called_from_self), mode_record("NORMAL"), command_line_record("NORMAL", "")};
}

int count_records() {
    if (!open_setup_file()) return -1;
    int64_t bytes = files::length(file_number);
    files::close(file_number);
    if (bytes < 0) return -1;
    // Whole records only: 107 bytes count as 2, 143 as 3.
    int64_t count = bytes / record_length;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// On failure `unusable` keeps the value it came with, so the caller must set it beforehand.
bool read_setup_file(Records& records, bool& unusable) {
    if (!open_setup_file()) {
        records = default_records();
        return false;
    }
    int64_t bytes = files::length(file_number);
    if (bytes < 0 || bytes / record_length != 3) {
        files::close(file_number);
        records = default_records();
        return false;
    }
    // Read into a copy first: a read that fails half way leaves the
    // defaults, not a mixture of old and new records.
    Records read;
    for (int n = 0; n < 3; ++n) {
        std::string& record = read[static_cast<size_t>(n)];
        // The record gets its full length first, because the read fills exactly the bytes that the
        // span covers.
        record.assign(record_length, ' ');
        std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(record.data()), record.size());
        if (!files::read_record(file_number, n + 1, buffer)) {
            files::close(file_number);
            records = default_records();
            return false;
        }
    }
    files::close(file_number);
    records = read;
    unusable = false;
    return true;
}

bool write_record(int record, std::string_view text) {
    if (record < 1 || record > 3) return false;
    if (!open_setup_file()) return false;
    bool written = files::write_record(file_number, record, files::bytes_of(field(text)));
    bool closed = files::close(file_number);
    // A failed close counts as a failed write, even when the write itself succeeded.
    return written && closed;
}

bool record_contains(const std::string& record, std::string_view text) {
    return record.find(text) != std::string::npos;
}

void read_without_writing(Records& records, bool& unusable) {
    // The count decides `unusable` here, since the reading rule does not set it when it falls back
    // to the defaults.
    unusable = count_records() != 3;
    if (unusable)
        records = default_records();
    else
        read_setup_file(records, unusable);
}

bool called_by_menu(const Records& records) { return record_contains(records[0], "=QVLMENU"); }

bool started_by_hand(const Records& records) { return record_contains(records[0], "=SELF"); }

namespace {

void reset_caller() {
    // This test must come before the read, whose open would create a missing file.
    if (files::find(file_name).empty()) return;  // nothing is created
    Records records;
    bool unusable = true;
    if (!read_setup_file(records, unusable) || !called_by_menu(records)) return;
    write_record(1, called_from_self);
}

}  // namespace

void reset_caller_when_run_ends() { programs::when_run_ends(reset_caller); }

std::string mode_record(std::string_view mode) { return field(std::string(mode_key) + std::string(mode)); }

std::string mode_of_record(const std::string& record) {
    // The rightmost 36 - p characters, p the place of the first "=" (from
    // 1, 0 when there is none), without trailing blanks.
    const size_t equals = record.find('=');
    const size_t p = equals == std::string::npos ? 0 : equals + 1;
    // For "MENUMODE=TEACH" p is 9, so 27 of the 36 characters are kept, starting at the "T". An
    // "=" in the last place keeps none.
    const size_t keep = p >= record.size() ? 0 : record.size() - p;
    return std::string(dos_text::without_trailing_blanks(std::string_view(record).substr(record.size() - keep)));
}

std::string command_line_record(std::string_view mode, std::string_view name) {
    if (mode == "NORMAL") return field("COMMANDLINE=NONE");
    return field(std::string(mode) + ":" + std::string(name));
}

bool names_slideset(const std::string& record, std::string_view mode) {
    // The size test comes first so that the index of the colon lies inside the record.
    return record.size() > mode.size() && std::string_view(record).starts_with(mode) && record[mode.size()] == ':';
}

std::string slideset_name_of(const std::string& record, std::string_view mode) {
    const std::string_view text = dos_text::without_trailing_blanks(record);
    const size_t skipped = mode.size() + 1;
    return text.size() > skipped ? std::string(text.substr(skipped)) : std::string();
}

}  // namespace setup
