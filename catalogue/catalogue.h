// KORVAN.EXE: the equipment catalogue. A title page, an introductory
// notice, two catalogue pages of six items each, and an order form on the
// way out.
// What a program's main() needs; the program's state and steps are in
// catalogue_internal.h.
#pragma once

namespace catalogue {

// The program: the title page, the pages until Esc, the order form.
[[noreturn]] void run();

}  // namespace catalogue
