/*
 * Starts the program, then gives control to the slide viewer, which does not return.
 */
#include "companions/slide_viewer.h"
#include "platform/programs.h"
#include "shared/setup_file.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLVIEW.EXE", "Quillovant - Slide Viewer");
    setup::reset_caller_when_run_ends();
    slide_viewer::run();
}
