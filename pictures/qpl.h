// The picture library component: opens a .QPL library, finds pictures by
// name and draws them straight into display memory of the declared screen
// mode, through the VGA registers as the adapter is driven.
//
// Every numeric argument is the 16-bit value of the caller's variable; of the
// palette and blanking flags only the low byte counts. Names are texts whose
// last character is a zero byte. Results: -1 success, 0 failure.
//
// The component keeps its files under DOS file numbers of its own, well
// above the programs' numbers: the library is file 200, a .QPX picture file
// being shown or inspected is file 201.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "pictures/qpl_format.h"

namespace pictures {

inline constexpr int library_file_number = 200;
inline constexpr int picture_file_number = 201;

int16_t qpl_set_mode(int16_t mode);
int16_t qpl_open(std::string_view name);
int16_t qpl_close();
int16_t qpl_alloc_buffer(int16_t segment);
int16_t qpl_free_buffer();
int16_t qpl_show(int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag, std::string_view name);
int16_t qpl_show_file(int16_t x, int16_t y, int16_t palette_flag, int16_t blanking_flag, std::string_view file_name);
int16_t qpl_info(std::span<int16_t, 7> info, std::string_view name);
int16_t qpl_file_info(std::span<int16_t, 7> info, std::string_view file_name);
int16_t qpl_detect_adapter();
int16_t qpl_select_page(int16_t page);

// The component's one set of state. Tests may look at it and reset it.
struct LibraryState {
    const ModeEntry* mode = nullptr;  // declared mode, nullptr when none
    uint16_t page_segment = 0;        // drawing page

    bool buffer_present = false;
    bool buffer_owned = false;
    uint16_t buffer_segment = 0;
    std::unique_ptr<uint8_t[]> owned_buffer;  // the 32768 bytes taken from the system
    long allocations = 0;                     // buffers taken from the system
    long releases = 0;                        // and given back
    bool refuse_allocation = false;           // the system has no memory to give

    bool library_open = false;
    std::array<uint8_t, directory_size> directory{};

    PictureHeader header;  // working copy, changed by placement
    PaletteBlock palette{};
    int parcel_source = 0;  // file number the parcels come from
    int64_t parcel_position = 0;
    bool failed = false;  // a parcel could not be read
};

LibraryState& library_state();

// Forgets everything: closes the component's files, drops the buffer.
void reset_library();

// Where placement put the last picture (working copies after placement).
const PictureHeader& placed_header();

}  // namespace pictures
