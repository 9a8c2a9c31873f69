// QVLVIEW.EXE, the slide viewer that stands in for the simulator: shows the
// pictures of the slideset installed in QVL_CTRL.DTA one at a time, with
// their tutorial texts in the mode the menu chose. What a program's main()
// needs; the program's state and steps are in slide_viewer_internal.h.
#pragma once

namespace slide_viewer {

// The program: the slides until Esc, then the hand-back.
[[noreturn]] void run();

}  // namespace slide_viewer
