/*
 * Hands the arguments to the platform layer, then enters the installer, which never returns.
 */
#include "installer/installer.h"
#include "platform/programs.h"
#include "shared/setup_file.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "SLIDEINS.EXE", "Quillovant - Slide Management");
    setup::reset_caller_when_run_ends();
    installer::run();
}
