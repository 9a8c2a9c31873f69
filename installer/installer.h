// SLIDEINS.EXE: makes one slideset the only one in the control database,
// from its command line or from its task menu.
// What a program's main() needs; the program's state and steps are in
// installer_internal.h.
#pragma once

namespace installer {

// The program: start-up, then the main loop until a way out.
[[noreturn]] void run();

}  // namespace installer
