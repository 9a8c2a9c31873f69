// The small slideset ABC (ABC.QVL, ABC.SET, ABC.QPL, ABC.TUT) that the
// installer's tests start from: one small picture and something in every
// field of its record. The demonstration slidesets of the package are
// described in slidesets/ and made by mkslideset.
#pragma once

#include <filesystem>
#include <string>

#include "shared/slideset.h"
#include "tools/slideset_writer.h"

namespace demo_slideset {

// The marker file's record: settings ABC.SET, tutorial ABC.TUT with the
// tutorial flag set, and something in every carried field, so that a copy
// that is not byte for byte shows.
slideset::Record record();

slideset_writer::Slideset slideset();

// The picture library ABC.QPL: one picture SLIDE1 of 16 by 8 pixels in the
// nibble layout, a diagonal of every colour.
std::string library_bytes();

// Writes the four files into `dir`; false when one cannot be written.
bool write(const std::filesystem::path& dir);

}  // namespace demo_slideset
