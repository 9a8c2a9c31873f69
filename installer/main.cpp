#include "installer.h"
#include "programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "SLIDEINS.EXE");
    installer::run();
}
