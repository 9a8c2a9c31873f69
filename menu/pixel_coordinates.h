// The animations compute their coordinates in single precision, as the
// menu always has; drawing takes whole pixels, the nearest one, a half
// going to the even neighbour (round half to even).
#pragma once

#include <cmath>

namespace pixel_coordinates {

inline int to_pixel(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace pixel_coordinates
