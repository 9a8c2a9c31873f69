#include "shared/setup_file.h"

#include <climits>
#include <cstdint>
#include <span>

#include "platform/dos_text.h"
#include "platform/files.h"

namespace setup {
namespace {

bool open_setup_file() { return files::open_random(file_number, file_name, record_length); }

std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string field(std::string_view text) { return dos_text::padded(text, record_length); }

Records default_records() { return {field("CALLEDFROM=SELF"), field("MENUMODE=NORMAL"), field("COMMANDLINE=NONE")}; }

int count_records() {
    if (!open_setup_file()) return -1;
    int64_t bytes = files::length(file_number);
    files::close(file_number);
    if (bytes < 0) return -1;
    int64_t count = bytes / record_length;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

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
    bool written = files::write_record(file_number, record, bytes_of(field(text)));
    bool closed = files::close(file_number);
    return written && closed;
}

bool record_contains(const std::string& record, std::string_view text) {
    return record.find(text) != std::string::npos;
}

}  // namespace setup
