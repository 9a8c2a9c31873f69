// The emulated VGA adapter: display memory, the registers the picture
// library drives, the palette, and the pixels the screen shows.
//
// Display memory is the PC's 128 KiB window from A0000h to BFFFFh,
// addressed physically (segment * 16 + offset). How A000h behaves depends
// on the mode:
//   planar modes (7, 8, 9, 12): four 64 KiB bit planes behind the sequencer
//     map mask, the graphics controller read map select, write modes 0 and
//     2, the bit mask and the latches;
//   linear mode 13: one byte per pixel;
// and B000h (mode 3) and B800h (modes 1 and 2, and the 80x25 text mode)
// are plain bytes. Nothing here knows about text printing or programs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vga {

// Mode numbers are the programs' screen mode numbers; 0 is the 80x25 text
// mode (characters and attributes at B800h, shown 640x400).
enum class Layout { text, interleaved, monochrome, planar, linear };

struct ModeInfo {
    int number;
    int width, height;  // pixels
    Layout layout;
    int bits_per_pixel;    // 1 or 2 interleaved, 1 monochrome, 4 planar/text, 8 linear
    int bytes_per_row;     // of display memory for one scan line
    uint32_t memory_base;  // physical address of page 0
};

// The modes of the picture library's table, plus the text mode.
const ModeInfo* find_mode(int number);  // nullptr when unknown
void set_mode(int number);              // unknown numbers are ignored
void reset();                           // the adapter as at power on
const ModeInfo& mode();

// Video BIOS services: clear display memory and registers as a mode set
// does, palette registers, the 256-entry DAC of 6-bit colours, refresh.
void reset_palette();                          // the mode's standard palette
void set_attribute(int index, uint8_t value);  // 0..15 -> DAC index
uint8_t attribute(int index);
void set_dac(int index, uint8_t r, uint8_t g, uint8_t b);  // 6-bit each
std::array<uint8_t, 3> dac(int index);
void set_refresh(bool on);
bool refresh_on();

// Ports 3C4h/3C5h (sequencer) and 3CEh/3CFh (graphics controller).
void out_port(uint16_t port, uint8_t value);
uint8_t in_port(uint16_t port);

// CPU access to display memory, through the register state in planar modes.
uint8_t read(uint32_t address);
void write(uint32_t address, uint8_t value);

// Block transfers for the picture library: each is exactly the sequence of
// CPU accesses it stands for, in every register state, and runs at memory
// speed (memset/memcpy of plane rows) in the states pictures are drawn in.
//
// A row of display memory from `address`: byte 0 read and written back
// merged under `left` ((old & ~left) | (data & left)), bytes 1 to count-2
// written, byte count-1 read and written back merged under `right` (one
// byte: read once, merged under both masks).
void write_row(uint32_t address, const uint8_t* data, size_t count, uint8_t left, uint8_t right);
// `count` pixels drawn one by one in write mode 2: for each, its mask to
// the graphics controller's data port 3CFh, a read of its byte (loading the
// latches) and its colour written there; the mask starts at `first_mask`
// and moves right, to 80h of the next byte after bit 0. The colours are
// 4-bit, two to a byte, high nibble first.
void write_pixels(uint32_t address, uint8_t first_mask, const uint8_t* nibbles, size_t count);
// Display memory from `address` as the CPU's plain stores reach it, for a
// row of `count` bytes to be decoded in place: in write mode 0 with one
// plane enabled by the map mask, the same plane selected for reading, no
// rotation, logical function or set/reset and all bits of the bit mask (or
// in plain bytes), a store there is exactly a CPU write and a load exactly
// a CPU read. The latches are loaded as a read of the row's last byte
// loads them, and the row counts as changed. nullptr in any other state,
// or when the row is not in one piece of memory.
uint8_t* plain_row(uint32_t address, size_t count);
// Selects one plane for the CPU's reads and writes as the four port writes
// out_port(3CEh, 4), out_port(3CFh, plane), out_port(3C4h, 2),
// out_port(3C5h, 1 << plane) do, in one call: read map select, then the
// map mask, and the index registers left pointing at them.
void select_plane(uint8_t plane);
// For tests: off sends the block transfers down the byte-by-byte path.
void set_fast_paths(bool on);

// Pixel access for the drawing operations (lines, boxes, text, blocks):
// goes straight to the planes, leaves the registers alone. Outside the
// screen nothing happens and pixel() answers 0.
void put_pixel(int x, int y, uint8_t colour);
uint8_t pixel(int x, int y);

// Direct views for tests and tools.
uint8_t* plane(int p);              // 65536 bytes each
uint8_t* memory(uint32_t address);  // plain bytes of B000h/B800h/mode 13
// After changing memory through these views: counts as a change shown.
void touch();

// The picture as shown: colour numbers (width * height) and their RGB.
// In the text mode the characters are rendered with the font.
int width();
int height();
void indices(std::vector<uint8_t>& out);
uint32_t rgb_of(uint8_t colour);       // 0x00RRGGBB through attribute and DAC
void rgb(std::vector<uint32_t>& out);  // black while refresh is off

// Bumped by every change of what is shown: a byte of display memory or a
// palette entry that took a new value, a mode set, refresh switched. A
// write of the value already there is no change (a block transfer counts
// as one when it writes more than its two edge bytes).
uint64_t generation();
// The same for the one back end that presents the screen, but a change
// undone before it is asked (a cursor erased and drawn again at once) does
// not count: what was written since the last call is compared with a copy
// of what was there then.
uint64_t settled_generation();

}  // namespace vga
