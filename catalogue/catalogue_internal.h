// KORVAN.EXE: the equipment catalogue. A title page, an introductory
// notice, two catalogue pages of six items each, and an order form on the
// way out. Pictures come from KORVAN.QPL, the items' texts from KORVAN.CAT.
// Inside the program: its state and its steps, for its own sources and tests.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "shared/setup_file.h"

namespace catalogue {

// KORVAN.CAT: records of 73 bytes (71 characters, carriage return, line
// feed), of which the first 70 are shown. Blocks of 16 records: block 0 is
// the introductory notice, item k of page p is block 6(p - 1) + k; only the
// first 15 records of a block are ever shown.
inline constexpr int record_length = 73;
inline constexpr int line_length = 71;
inline constexpr int shown_length = 70;
inline constexpr int block_records = 16;
inline constexpr int shown_records = 15;
inline constexpr int items_per_page = 6;
// Block 0 and the 18 item blocks of three pages.
inline constexpr int16_t required_records = (18 + 1) * block_records;
inline constexpr int16_t last_page = 2;

inline constexpr int library_file = 5;  // probed only, then closed
inline constexpr int text_file = 6;     // open while the text is available

// text_status
inline constexpr int16_t text_available = 0;
inline constexpr int16_t check_failed = 1;  // a file operation failed: leave at once
inline constexpr int16_t pictures_only = 2;

// The viewer's state, alive for the run.
struct State {
    std::string path_prefix;  // in front of every file name; always empty
    int16_t text_status = text_available;
    int16_t required_lines = required_records;
    int16_t current_page = 0;  // 0 the title page, then 1 to last_page
    int16_t item_number = 0;   // the item last asked for, 1 to 6; 0 until then
    int16_t ramp_selector = 0;
    std::string picture_name;
    setup::Records setup_records = setup::default_records();
    bool setup_unusable = false;
    std::string library_name;  // "korvan.qpl"
    std::string text_name;     // "KORVAN.CAT"
};
extern State state;
void reset();  // everything as at program start

// Start-up: the setup file, the check of the two files and its notices,
// the picture library.
void start_up();
void check_catalogue_files();
void catalogue_files_notice();

// Adds 1 to `start` and shows records start to start + 14 from column 6,
// at rows 15 to 29 (item_number below 5, also the notice) or 2 to 16; with
// start 1 the notice's header first, otherwise the clear prompt.
void show_text_block(int16_t& start);

// The pages.
void show_title_and_first_page();
[[noreturn]] void page_loop();
void show_page();
void print_page_label();
void text_unavailable_notice();

// The introductory notice's header, the order form and the way out.
void show_notice_header();
void show_order_form();
[[noreturn]] void leave_catalogue();

}  // namespace catalogue
