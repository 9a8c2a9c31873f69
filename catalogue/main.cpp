#include "catalogue/catalogue.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "KORVAN.EXE", "Korvan Catalogue");
    catalogue::run();
}
