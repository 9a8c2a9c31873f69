// Screen operations as the programs use them: the two screens, the text
// cursor and colour, printing, lines and boxes, palette entries, saved
// blocks and the bell. Everything draws into the emulated VGA (vga.h);
// presenting it is the back end's business.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace screen {

// Graphics: 640x480, 16 colours, 80x30 cells of 8x16; cursor row 1,
// column 1, colour 15, standard palette. Text: 80x25, colour 7.
void select_graphics_mode();
void select_text_mode();
bool graphics();  // which of the two is selected
int rows();       // 30 or 25
int columns();    // 80

void clear();                          // all colour 0, cursor to row 1, column 1
void set_cursor(int row, int column);  // from 1; out of range is clamped
int cursor_row();
int cursor_column();
void set_colour(int colour);  // 0..15
int colour();
// What printing puts around each glyph: colour 0 unless set (0..15 on the
// graphics screen, 0..7 on the text screen). A mode set makes it 0 again.
void set_background(int colour);
int background();

// Bytes are code page 437. A text that does not fit in the rest of the row
// starts at column 1 of the next row unless the cursor is at column 1; a
// new line on the last row scrolls the screen up one row.
void print(std::string_view text, bool new_line = true);
void print_integer(long value, bool new_line = true);  // " 5 " or "-5 "
// Sets the cursor, then prints in the current colour.
void print_at(int row, int column, std::string_view text, bool new_line = false);

// Graphics screen only; coordinates may lie in any order and off screen.
void line(int x1, int y1, int x2, int y2, int colour);
void box(int x1, int y1, int x2, int y2, int colour);
void fill_box(int x1, int y1, int x2, int y2, int colour);

void set_palette(int entry, int red, int green, int blue);  // 0..63 each

struct Block {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // colour numbers, row by row
};
Block save_block(int x1, int y1, int x2, int y2);
void draw_block(const Block& block, int x, int y, bool inverted = false);  // inverted: 15 - c

// The console bell; the program waits while it sounds (0.2 s).
inline constexpr double beep_seconds = 0.2;
void beep();
// Called at each beep before the bell sounds, while the screen shows what
// it sounds over (the snap at each beep); nullptr for none. Kept by reset.
using BeepObserver = void (*)();
void observe_beeps(BeepObserver observer);

// Resets the screen module to its state at program start.
void reset();

}  // namespace screen
