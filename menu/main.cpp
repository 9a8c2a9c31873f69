#include "menu.h"
#include "programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLMENU.EXE");
    menu::run();
}
