// Stands in for QVLMENU.EXE in the viewer's hand-off tests: it leaves the
// mark MENU.RAN in the current directory, holding the command tail it was
// given (there should be none), and ends.
#include "platform/files.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVLMENU.EXE");
    files::open_output(1, "MENU.RAN");
    files::write_line(1, "tail=[" + programs::command_tail() + "]");
    files::close(1);
    programs::end_program(0);
}
