#include "platform/programs.h"
#include "companions/slide_viewer.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLVIEW.EXE");
    slide_viewer::run();
}
