#include "platform/program_end.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/snap.h"
#include "platform/trace.h"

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
    std::exit(code);
}

}  // namespace programs
