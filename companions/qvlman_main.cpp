/*
 * Starts the program, then hands control to the guide viewer, which does not return.
 */
#include "companions/guide_viewer.h"
#include "platform/programs.h"
#include "shared/setup_file.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLman.EXE", "Quillovant - User Guide");
    setup::reset_caller_when_run_ends();
    guide_viewer::run();
}
