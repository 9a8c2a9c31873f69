#include "companions/slide_viewer.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLVIEW.EXE");
    slide_viewer::run();
}
