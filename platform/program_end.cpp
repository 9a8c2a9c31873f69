#include "platform/program_end.h"

#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/snap.h"
#include "platform/trace.h"

namespace programs {
namespace {

std::string exit_snap;
void (*at_run_end)() = nullptr;

}  // namespace

void set_exit_snap(std::string name) { exit_snap = std::move(name); }

void when_run_ends(void (*step)()) { at_run_end = step; }

void end_run(int code) {
    if (at_run_end != nullptr) {
        auto step = at_run_end;
        at_run_end = nullptr;  // once, whatever it meets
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
