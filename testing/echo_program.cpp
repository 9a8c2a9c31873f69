// A tiny program on the platform for end-to-end tests of the platform
// itself: it shows the keys it reads, and a few commands.
//   any key      its codes as decimal numbers on the next line ("65", "0 72")
//   t            a timed wait of 2 seconds, then "woke 1" or "woke 0"
//   d            the directory listing "DIR *.QVL /W |MORE"
//   x            starts ECHO2.EXE in its place
//   b            rings the bell
//   Esc          ends with exit code 0
// With QVL_ECHO_FLUSH set it first discards the keys typed ahead, as the
// programs do before their key waits.
#include <cstdlib>
#include <string>

#include "platform/command.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
    programs::start(argc, argv, "QVL_ECHO");
    screen::select_graphics_mode();
    screen::print("READY " + programs::command_tail());
    if (std::getenv("QVL_ECHO_FLUSH") != nullptr) keyboard::flush_keys(15);
    for (;;) {
        keyboard::Key key;
        while ((key = keyboard::read_key()).empty()) {}
        std::string codes;
        for (char c : key) {
            if (!codes.empty()) codes += ' ';
            codes += std::to_string(static_cast<unsigned char>(c));
        }
        screen::print(codes);
        if (key == "\x1b") programs::end_program(0);
        if (key == "t") {
            bool woke = keyboard::wait_for_key(2);
            screen::print(woke ? "woke 1" : "woke 0");
        }
        if (key == "d") command::run("DIR *.QVL /W |MORE");
        if (key == "x") programs::start_in_place("ECHO2.EXE");
        if (key == "b") screen::beep();
    }
}
