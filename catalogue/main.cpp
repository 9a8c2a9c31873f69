#include "catalogue.h"
#include "programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "KORVAN.EXE");
    catalogue::run();
}
