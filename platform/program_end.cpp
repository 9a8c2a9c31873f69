#include "platform/program_end.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/snap.h"
#include "platform/trace.h"

#ifdef __EMSCRIPTEN__
extern "C" {
// The page's side (web/page_library.js): drops the stack of the program
// that runs, without coming back, and says on the page that it ended.
void qvl_page_ended(int code);
}
#endif

namespace programs {
namespace {

std::string exit_snap;
std::vector<void (*)()> at_run_end;

}  // namespace

void set_exit_snap(std::string name) { exit_snap = std::move(name); }

void when_run_ends(void (*step)()) { at_run_end.push_back(step); }

void end_run(int code) {
    // Each taken before it runs: a step that meets the end again (at a
    // wait) leaves the others to that end.
    while (!at_run_end.empty()) {
        auto step = at_run_end.front();
        at_run_end.erase(at_run_end.begin());
        step();
    }
    end_program(code);
}

void end_program(int code) {
    if (!exit_snap.empty()) snap::write(exit_snap);
    files::close_all();
    trace::event("exit " + std::to_string(code));
    backend::current().close();
    leave(code);
}

void leave(int code) {
#ifdef __EMSCRIPTEN__
    qvl_page_ended(code);
    __builtin_unreachable();
#else
    std::exit(code);
#endif
}

}  // namespace programs
