// qpltool: looks into, draws, builds and takes apart picture libraries
// (.QPL) and picture files (.QPX).
#include "tools/qpltool_commands.h"

int main(int argc, char** argv) { return qpltool::run(std::vector<std::string>(argv + 1, argv + argc)); }
