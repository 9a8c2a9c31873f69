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

}  // namespace

void set_exit_snap(std::string name) { exit_snap = std::move(name); }

void end_program(int code) {
    if (!exit_snap.empty()) snap::write(exit_snap);
    files::close_all();
    trace::event("exit " + std::to_string(code));
    backend::current().close();
    std::exit(code);
}

}  // namespace programs
