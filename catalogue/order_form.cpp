// The vendor's two screens, the introductory notice's header and the order
// form, and the way out: back to the menu when it started the viewer,
// otherwise to the command prompt.
#include <array>
#include <string_view>

#include "catalogue/catalogue_internal.h"
#include "pictures/qpl.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/screen.h"

namespace catalogue {
namespace {

using namespace std::string_view_literals;

// What the viewer takes back from the system before it leaves.
constexpr long taken_back_bytes = 40000;

// The first line is too long for column 10 and so starts on row 2, at
// column 1; the form fills rows 2 to 24.
constexpr std::array order_form{
    "  To Order a full printed catalogue of Korvan Zivevazedas & Equipment:- "sv,
    "  ===================================================================== "sv,
    "      Write to: Korvan Zivevazedas Equipment Ltd,"sv,
    "                Unit 9, Lensgrinders' Yard, Slidebury, Fictionshire FX9 9ZZ "sv,
    "        OR Tel: 01632 960 471 for more details."sv,
    "                         "sv,
    "  Alternatively: Use your PrtSc (Print Screen) control key now to print"sv,
    "  this page. Fill in the details on the copy from your printer, pop it "sv,
    "  in an envelope & send to the address above."sv,
    "  ---------------------------------------------------------------------"sv,
    "  TO: KORVAN ZIVEVAZEDAS EQUIPMENT LTD"sv,
    ""sv,
    "  I have seen your electronic catalogue, can you please send your printed"sv,
    "  catalogue. I have enclosed a first-class stamp to cover the postage. I"sv,
    "  am interested in using a zivevazeda for ..............................."sv,
    "  (or) general use, and welcome any suggestions/recommendations on which "sv,
    "  zivevazeda from your range would be best suited for this. "sv,
    "  MY NAME & ADDRESS:-"sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    "  ======================================================================"sv,
};

}  // namespace

void show_notice_header() {
    screen::clear();
    screen::print_at(4, 12, "KORVAN EQUIPMENT: QUALITY INSTRUMENTS AT ECONOMIC PRICES");
    screen::print_at(6, 10, "(Please note prices and range are subject to change. Prices ");
    screen::print_at(7, 10, "should be seen as a guide to relative costs. Please read the ");
    screen::print_at(8, 10, "notice below then PRESS ANY KEY to view the catalogue...)");
    screen::box(0, 0, 639, 479, 15);
    screen::box(50, 20, 580, 140, 15);
}

void show_order_form() {
    screen::select_text_mode();
    screen::clear();
    screen::set_colour(15);
    screen::set_cursor(1, 10);
    for (std::string_view line : order_form) screen::print(line);
    screen::set_colour(3);
    screen::print("  {Press any other key to clear}", false);
    // PrtSc is no key: the system saves the screen and the form stays.
    keyboard::flush_keys(10);
    keyboard::get_key();
}

void leave_catalogue() {
    files::close_all();
    pictures::qpl_free_buffer();
    programs::take_back_memory(taken_back_bytes);
    screen::clear();
    screen::select_text_mode();
    screen::set_colour(15);
    screen::clear();
    show_order_form();
    if (setup::called_by_menu(state.setup_records)) {
        // No trap: a menu that cannot be started ends the viewer with the
        // platform's report of why.
        screen::clear();
        programs::start_in_place(state.path_prefix + "QVLMENU.EXE");
    }
    screen::select_text_mode();
    screen::set_colour(7);
    screen::clear();
    programs::end_program(0);
}

}  // namespace catalogue
