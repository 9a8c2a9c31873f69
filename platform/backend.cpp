#include "platform/backend.h"

#include <utility>

namespace backend {
namespace {

bool headless_open() { return true; }
void headless_present() {}
void headless_pump(double) {}
void headless_bell() {}
std::string headless_handoff() { return {}; }
void headless_close() {}
void headless_next_frame() {}

// Headless keeps the emulated screens and shows them to nobody: snaps are
// taken straight from the emulated VGA.
const Backend headless_backend{
    "headless",       false,          headless_open,       headless_present, headless_pump, headless_bell,
    headless_handoff, headless_close, headless_next_frame,
};

const Backend* in_use = &headless_backend;
std::string window_title;
}  // namespace

void set_title(std::string title) { window_title = std::move(title); }
const std::string& title() { return window_title; }

const Backend& headless() { return headless_backend; }

#ifndef QVL_HAVE_WINDOW
const Backend* window() { return nullptr; }
#endif

const Backend& current() { return *in_use; }
void use(const Backend& backend) { in_use = &backend; }

}  // namespace backend
