#include "menu/menu.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLMENU.EXE", "Quillovant");
    menu::run();
}
