// libFuzzer: arbitrary bytes as a photograph given to qvlslides, through the
// photograph reader (a PNG of any kind, or a JPEG with its Exif orientation
// tag). It either refuses, with a message that names the file, or gives a
// picture of at least one pixel whose bytes are all there.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "pictures/photo_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::InScratch here;
    fuzz_support::write("photo.jpg", data, size);
    pictures::RgbImage image;
    std::string error;
    if (!pictures::read_photo("photo.jpg", 640, 464, image, error)) {
        if (error.find("photo.jpg") == std::string::npos) std::abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 ||
        image.rgb.size() != 3 * static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        std::abort();
    return 0;
}
