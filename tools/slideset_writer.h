// Making a slideset's files: the marker file (the slideset record first),
// the settings file, the picture library of the slides and the tutorial
// file. mkslideset builds the demonstration slidesets with this, and the
// installer's tests their small one.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pictures/qpl_encoder.h"
#include "shared/slideset.h"

namespace slideset_writer {

struct Slide {
    std::string name;  // the picture's name in the library
    pictures::PictureSource picture;
};

struct Slideset {
    std::string name;                   // ABC gives the marker file ABC.QVL
    slideset::Record record;            // names the settings and tutorial files
    std::string marker_tail;            // what follows the record in the marker file
    std::vector<std::string> settings;  // one line per record
    std::vector<Slide> slides;
    std::vector<std::string> tutorial;  // lines; blank records fill the rest
};

// Lines as fixed-length text records: each line padded with blanks to the
// record length less two, then carriage return and line feed, so that the
// file still reads as text. `count` records in all (blank records after the
// lines), or as many as there are lines when `count` is 0. False when a
// line is too long or there are too many.
bool text_records(const std::vector<std::string>& lines, int record_length, int count, std::string& out,
                  std::string& error);

// A palette block that makes colour number i show colours[i] (8-bit
// red, green, blue, kept to the adapter's 6 bits); the other DAC entries
// are black.
pictures::PaletteBlock palette_block(const std::array<pictures::Rgb, 16>& colours);

// The files' names as the installer finds them: <name>.QVL, the settings
// and tutorial names of the record, the library derived from the settings.
std::vector<std::string> file_names(const Slideset& slideset);

// The files' names and bytes, in the order of file_names. False, with the
// reason, when a part cannot be made (a picture, a line too long).
struct File {
    std::string name;
    std::string bytes;
};
bool make_files(const Slideset& slideset, std::vector<File>& files, std::string& error);

// Writes the files into `dir` (each through a temporary file, so a failure
// leaves no half-written file). The tutorial file is written when the
// record's tutorial flag is set.
bool write(const std::filesystem::path& dir, const Slideset& slideset, std::string& error);

}  // namespace slideset_writer
