#include "companions/slide_viewer.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLVIEW.EXE", "Quillovant - Slide Viewer");
    slide_viewer::run();
}
