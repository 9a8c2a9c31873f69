// A photograph as a slide: fitted into the slide's 640 by 464 pixels with
// its proportions kept, centred on black, and given 16 colours of its own.
// qvlslides makes its slides with this; the quality benchmark measures it.
#pragma once

#include <array>

#include "pictures/photo_io.h"
#include "pictures/qpl_encoder.h"

namespace slide_picture {

inline constexpr int slide_width = 640, slide_height = 464;

// The photograph fitted into the slide (bars of black around it when its
// proportions differ): averaged over the area each slide pixel covers when
// it shrinks, interpolated between pixels when it grows.
pictures::RgbImage fit(const pictures::RgbImage& photo);

// The picture in 16 colours: its pixels as colour numbers and the colours
// they show as, each a colour the adapter can show (6 bits a channel).
// Colour 0 is the darkest and 15 the lightest, so that the slide viewer's
// text below the picture stands out. A picture of 16 colours or fewer keeps
// exactly its own; any other gets a palette chosen for it and, with
// `dither`, error diffusion between its colours.
struct Quantized {
    pictures::Image image;
    std::array<pictures::Rgb, 16> colours{};
};
Quantized quantize(const pictures::RgbImage& fitted, bool dither);

// The picture as the screen shows it: each colour number as its colour.
pictures::RgbImage shown(const Quantized& quantized);

// The colour as the adapter's 6-bit colour registers hold it.
pictures::Rgb on_adapter(const pictures::Rgb& colour);

}  // namespace slide_picture
