/*
 * Prepares the program and its end-of-run caller reset before menu::run, whose key loop never
 * returns.
 */
#include "menu/menu.h"
#include "platform/programs.h"
#include "shared/setup_file.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLMENU.EXE", "Quillovant");
    setup::reset_caller_when_run_ends();
    menu::run();
}
