#include "installer/installer.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "SLIDEINS.EXE", "Quillovant - Slide Management");
    installer::run();
}
