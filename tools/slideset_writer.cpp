/*
 * Turns a Slideset held in memory into the bytes of its files and puts them in a directory.
 * Everything is encoded and checked before the first byte goes to disk, so content that cannot be
 * made leaves the directory untouched. Names come from the slideset record, contents from the
 * encoders, and the two are paired by position alone. A failure comes back as false with its
 * reason in `error`, which gains the name of the slide or part on its way up.
 */
#include "tools/slideset_writer.h"

#include <span>

#include "shared/tutorial.h"

namespace slideset_writer {
namespace {

bool write_bytes(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return pictures::write_file_atomically(path.string(), span, error);
}

}  // namespace

bool text_records(const std::vector<std::string>& lines, int record_length, int count, std::string& out,
                  std::string& error) {
    // Two bytes go to the line end: a 49-byte record holds 47 characters. The subtraction is
    // unsigned, so record_length must be at least 2.
    const size_t text_length = static_cast<size_t>(record_length) - 2;
    const size_t records = count == 0 ? lines.size() : static_cast<size_t>(count);
    if (lines.size() > records) {
        error = std::to_string(lines.size()) + " lines do not fit in " + std::to_string(records) + " records";
        return false;
    }
    out.clear();
    out.reserve(records * static_cast<size_t>(record_length));
    for (size_t n = 0; n < records; ++n) {
        std::string line = n < lines.size() ? lines[n] : std::string();
        if (line.size() > text_length) {
            error = "line " + std::to_string(n + 1) + " is longer than " + std::to_string(text_length) +
                    " characters: " + line;
            return false;
        }
        // This can pad but not cut, as longer lines were refused above.
        line.resize(text_length, ' ');
        out += line + "\r\n";
    }
    return true;
}

pictures::PaletteBlock palette_block(const std::array<pictures::Rgb, 16>& colours) {
    pictures::PaletteBlock block{};
    // Colour number i selects DAC entry i, which is why the loop below stores colour i in that
    // entry.
    for (int i = 0; i < 16; ++i) block[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    block[16] = 0;  // border
    // Dropping the low two bits takes 8 bits to 6: 255 becomes 63, 200 becomes 50.
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            block[pictures::palette_registers_size + 3 * i + c] = static_cast<uint8_t>(colours[i][c] >> 2);
    return block;
}

std::vector<std::string> file_names(const Slideset& s) {
    const std::string settings = slideset::field_name(s.record, slideset::settings_name_field);
    // make_files pairs contents with this order. The optional tutorial comes last, so leaving it
    // out moves no other part.
    std::vector<std::string> names{s.name + ".QVL", settings, slideset::picture_library_name(settings)};
    if (slideset::tutorial_flag(s.record) != 0)
        names.push_back(slideset::field_name(s.record, slideset::tutorial_name_field));
    return names;
}

bool make_files(const Slideset& s, std::vector<File>& files, std::string& error) {
    std::vector<pictures::LibraryEntry> entries;
    for (const Slide& slide : s.slides) {
        pictures::Encoded record = pictures::encode_picture(slide.picture);
        if (!record.ok()) {
            error = slide.name + ": " + record.error;
            return false;
        }
        entries.push_back({slide.name, std::move(record.bytes)});
    }
    pictures::Encoded library = pictures::build_library(entries);
    if (!library.ok()) {
        error = library.error;
        return false;
    }

    std::string settings, tutorial;
    if (!text_records(s.settings, slideset::settings_record_length, 0, settings, error)) {
        error = "settings: " + error;
        return false;
    }
    // Made whatever the tutorial flag says, so a bad tutorial fails the slideset even when its
    // file is not wanted.
    if (!tutorial::file_of(s.tutorial, tutorial, error)) {
        error = "tutorial: " + error;
        return false;
    }

    const std::vector<std::string> names = file_names(s);
    const std::string marker = std::string(s.record.begin(), s.record.end()) + s.marker_tail;
    const std::string pictures(library.bytes.begin(), library.bytes.end());
    const std::string contents[] = {marker, settings, pictures, tutorial};
    // Failures above leave the caller's list alone; an empty name below leaves it partly filled.
    files.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) {
            error = "the record names no file for part " + std::to_string(i + 1) + " of the slideset";
            return false;
        }
        files.push_back({names[i], contents[i]});
    }
    return true;
}

bool write(const std::filesystem::path& dir, const Slideset& s, std::string& error) {
    std::vector<File> files;
    if (!make_files(s, files, error)) return false;
    for (const File& file : files)
        if (!write_bytes(dir / file.name, file.bytes, error)) return false;
    return true;
}

}  // namespace slideset_writer
