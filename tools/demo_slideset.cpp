/*
 * Builds one fixed slideset in memory and hands it out as a record, a whole set, encoded library
 * bytes or written files. The set takes in the record, and both the library and the files are made
 * from a freshly built set, so a change to it reaches them all. No state is kept between calls.
 */
#include "tools/demo_slideset.h"

namespace demo_slideset {

slideset::Record record() {
    slideset::Record r = slideset::make_record("ABC.SET", "ABC.TUT", 1);
    slideset::set_field(r, slideset::name_field, "ABC.CRE", '\0');
    slideset::set_field(r, slideset::text_field_1, "ABC - three demonstration slides", ' ');
    slideset::set_field(r, slideset::text_field_2, "Made for the installer's tests", ' ');
    slideset::set_field(r, slideset::reserved_field_1, "\x01\x02\x03\x04", '\0');
    slideset::set_field(r, slideset::reserved_field_2, "\x05\x06\x07\x08\x09", '\0');
    return r;
}

slideset_writer::Slideset slideset() {
    slideset_writer::Slideset s;
    s.name = "ABC";
    s.record = record();
    // What follows the record belongs to the simulator; the installer
    // copies only the first 136 bytes.
    s.marker_tail = "SLIDES 3\r\n";
    s.settings = {"SPEED=NORMAL", "LAMP=HALOGEN"};

    pictures::PictureSource picture;
    picture.layout = pictures::Layout::nibble;
    picture.image.width = 16;
    picture.image.height = 8;
    // Pixels go in row by row. At x = 5, y = 3 the colour is 2 + 3 + 1 = 6; the largest, at x =
    // 15, y = 7, is 15, which still fits a nibble.
    for (int y = 0; y < picture.image.height; ++y)
        for (int x = 0; x < picture.image.width; ++x)
            picture.image.pixels.push_back(static_cast<uint8_t>((x / 2 + y + (x % 2)) % 16));
    s.slides.push_back({"SLIDE1", picture});

    for (int n = 1; n <= slideset::tutorial_records; ++n) s.tutorial.push_back("STEP " + std::to_string(n));
    return s;
}

std::string library_bytes() {
    std::vector<pictures::LibraryEntry> entries;
    // The loop's reference to the member keeps the whole temporary set alive until the loop ends.
    for (const auto& slide : slideset().slides)
        entries.push_back({slide.name, pictures::encode_picture(slide.picture).bytes});
    pictures::Encoded library = pictures::build_library(entries);
    return std::string(library.bytes.begin(), library.bytes.end());
}

// The writer's error text is dropped; callers learn only success or failure.
bool write(const std::filesystem::path& dir) {
    std::string error;
    return slideset_writer::write(dir, slideset(), error);
}

}  // namespace demo_slideset
