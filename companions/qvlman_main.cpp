#include "companions/guide_viewer.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLman.EXE", "Quillovant - User Guide");
    guide_viewer::run();
}
