// QVLMENU.EXE: the animated title, the six-panel main menu, the tutorial
// modes screen with the installed slidesets, and the start of the program
// that serves the chosen option.
// What a program's main() needs; the program's state and steps are in
// menu_internal.h.
#pragma once

namespace menu {

// The program: start-up, the opening, the main menu until a way out.
[[noreturn]] void run();

}  // namespace menu
