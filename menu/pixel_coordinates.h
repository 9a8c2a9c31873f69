// The animations compute their coordinates in single precision, as the
// original's BASIC did; drawing takes whole pixels, the nearest one, a half
// going to the even neighbour (BASIC's CINT).
#pragma once

#include <cmath>

namespace pixel_coordinates {

inline int to_pixel(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace pixel_coordinates
