/*
 * Names the program to the platform, then runs the catalogue, which never returns.
 */
#include "catalogue/catalogue.h"
#include "platform/programs.h"
#include "shared/setup_file.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "KORVAN.EXE", "Korvan Catalogue");
    setup::reset_caller_when_run_ends();
    catalogue::run();
}
