// Test support: everything of the emulated adapter that a later access
// could tell apart (display memory, every register, the latches), to show
// that the block transfers' fast paths leave exactly what their accesses
// one by one leave.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace testing_support {

struct AdapterState {
    std::vector<uint8_t> planes, bytes;
    uint8_t sequencer_index = 0, graphics_index = 0;
    std::array<uint8_t, 8> sequencer{};
    std::array<uint8_t, 16> graphics{};
    std::array<uint8_t, 4> latches{};
    bool operator==(const AdapterState&) const = default;
};

// Reads the latches back through write mode 1, so the adapter is changed
// afterwards: capture last.
inline AdapterState capture_adapter() {
    AdapterState s;
    for (int p = 0; p < 4; ++p) s.planes.insert(s.planes.end(), vga::plane(p), vga::plane(p) + 0x10000);
    s.bytes.assign(vga::memory(0xA0000), vga::memory(0xA0000) + 0x20000);
    s.sequencer_index = vga::in_port(0x3C4);
    s.graphics_index = vga::in_port(0x3CE);
    for (uint8_t i = 0; i < 8; ++i) {
        vga::out_port(0x3C4, i);
        s.sequencer[i] = vga::in_port(0x3C5);
    }
    for (uint8_t i = 0; i < 16; ++i) {
        vga::out_port(0x3CE, i);
        s.graphics[i] = vga::in_port(0x3CF);
    }
    if (vga::mode().layout == vga::Layout::planar) {
        vga::out_port(0x3C4, 2);
        vga::out_port(0x3C5, 0x0F);
        vga::out_port(0x3CE, 5);
        vga::out_port(0x3CF, 0x01);  // write mode 1: the latches go to memory
        vga::write(0xAFFFF, 0);
        for (int p = 0; p < 4; ++p) s.latches[static_cast<size_t>(p)] = vga::plane(p)[0xFFFF];
    }
    return s;
}

}  // namespace testing_support
