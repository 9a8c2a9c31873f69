/*
 * Compiles the UTF-8 source line by line into fixed-length records. build holds the lines of the
 * block in hand and writes them out through add_block when the next heading or the end of the
 * source closes it. The count of blocks begun is also the number of the next one, so heading_of
 * turns it into the one heading accepted there. A failure leaves the output empty.
 */
#include "catalogue/catalogue_text.h"

#include <vector>

#include "catalogue/catalogue_internal.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"

namespace catalogue_text {
namespace {

// 304 / 16 gives 19 blocks, and 19 / 6 in whole numbers drops the notice, leaving 3 pages.
constexpr int pages_needed = catalogue::required_records / catalogue::block_records / catalogue::items_per_page;

// Block 7 gives page 2 item 1, block 18 page 3 item 6.
std::string heading_of(int block) {
    if (block == 0) return "@notice";
    const int page = (block - 1) / catalogue::items_per_page + 1;
    const int item = (block - 1) % catalogue::items_per_page + 1;
    return "@page " + std::to_string(page) + " item " + std::to_string(item);
}

// One block's records: its lines, then blank records to make up 16.
void add_block(std::string& file, const std::vector<std::string>& lines) {
    for (int r = 0; r < catalogue::block_records; ++r) {
        const std::string text = r < int(lines.size()) ? lines[size_t(r)] : std::string();
        file += dos_text::padded(text, catalogue::line_length);
        file += "\r\n";
    }
}

}  // namespace

bool build(std::string_view source, std::string& file, std::string& error) {
    file.clear();
    int blocks = 0;  // blocks begun
    std::vector<std::string> lines;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        file.clear();
        return false;
    };
    while (!source.empty()) {
        size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        // Without the npos case a last line lacking its line feed would come round for ever, since
        // npos + 1 is 0.
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("#")) continue;
        if (line.starts_with("@")) {
            const std::string expected = heading_of(blocks);
            if (dos_text::without_trailing_blanks(line) != expected)
                return fail("\"" + std::string(line) + "\" where \"" + expected + "\" comes next");
            if (blocks > 0) add_block(file, lines);
            lines.clear();
            ++blocks;
            continue;
        }
        // An empty line counts as text too, so only # notes may stand before the notice.
        if (blocks == 0) return fail("text before \"@notice\"");
        std::string bytes, bad;
        if (!cp437::from_utf8(line, bytes, bad)) return fail(bad + " is not in code page 437");
        bytes = std::string(dos_text::without_trailing_blanks(bytes));
        // Measured after conversion, at one byte a character, so a multi-byte UTF-8 character
        // counts once.
        if (int(bytes.size()) > catalogue::shown_length)
            return fail("longer than the " + std::to_string(catalogue::shown_length) + " characters shown");
        if (int(lines.size()) == catalogue::shown_records)
            return fail("more than the " + std::to_string(catalogue::shown_records) + " lines a block shows");
        lines.push_back(bytes);
    }
    if (blocks > 0) add_block(file, lines);
    if (blocks < pages_needed * catalogue::items_per_page + 1) {
        error = "the text ends before \"" + heading_of(blocks) + "\": it needs the notice and " +
                std::to_string(pages_needed) + " pages of " + std::to_string(catalogue::items_per_page) + " items";
        file.clear();
        return false;
    }
    return true;
}

}  // namespace catalogue_text
