// The end of a program: the snap of the screen it leaves (for automation),
// every file closed, the exit traced, the back end closed. A unit of its
// own below the keyboard, which ends a program at a wait (a key script
// used up, a window closed).
#pragma once

#include <string>

namespace programs {

// Normal end: every file closed, exit code `code`.
[[noreturn]] void end_program(int code = 0);

// The process ends with `code` and nothing more is done: the page's module
// does not end, it tells the page that the run ended.
[[noreturn]] void leave(int code);

// The user ended the run (closed the window): the program ends at its next
// wait for a key, or where it would start another program in its place,
// starting none. Before it ends it takes the steps given here, each once
// and in the order given: what puts right what the package would otherwise
// carry into the next run, what keeps a user's work.
void when_run_ends(void (*step)());
[[noreturn]] void end_run(int code);

// The snap a program writes of the screen it leaves when it ends (not when
// it starts another in its place); "" for none. Set at program start.
void set_exit_snap(std::string name);

}  // namespace programs
