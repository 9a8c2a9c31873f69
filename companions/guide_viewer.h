// QVLman.EXE, the user guide viewer: pages through manual.asc on the text
// screen and hands back to the menu when it started it.
// What a program's main() needs; the program's state and steps are in
// guide_viewer_internal.h.
#pragma once

namespace guide_viewer {

// The program: the guide until Esc, then the hand-back.
[[noreturn]] void run();

}  // namespace guide_viewer
