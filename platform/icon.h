// The package's icon as the window shows it: rendered from
// package/icon/quillovant.svg at build time and built into the platform.
#pragma once

#include <cstdint>
#include <vector>

namespace icon {

// The icon's pixels, each red, green, blue, alpha in memory order, row by
// row; false when the built-in picture cannot be read.
bool rgba(std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace icon
