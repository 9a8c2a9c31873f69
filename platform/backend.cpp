#include "platform/backend.h"

#include <utility>

#ifdef QVL_HAVE_WINDOW
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#endif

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

#ifdef QVL_HAVE_WINDOW
// The directory of the running program, where its window module lies.
std::string program_directory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

// The window back end and the SDL libraries it stands on are loaded only
// when a window is opened: a headless program, and every program up to its
// window, starts without them.
const Backend* load_window_module() {
    const std::string directory = program_directory();
    if (directory.empty()) {
        // Never by its bare name, which the library search path would find.
        std::fprintf(stderr, "window: the program's own directory is unknown (no /proc/self/exe)\n");
        return nullptr;
    }
    std::string module = directory + window_module_name;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "window: %s\n", dlerror());
        return nullptr;
    }
    using Entry = const Backend* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, window_module_entry));
    if (entry == nullptr) {
        std::fprintf(stderr, "window: %s has no %s\n", module.c_str(), window_module_entry);
        return nullptr;
    }
    return entry();
}
#endif
}  // namespace

void set_title(std::string title) { window_title = std::move(title); }
const std::string& title() { return window_title; }

const Backend& headless() { return headless_backend; }

const Backend* window() {
#ifdef QVL_HAVE_WINDOW
    static const Backend* loaded = load_window_module();
    return loaded;
#else
    return nullptr;
#endif
}

#ifndef QVL_HAVE_CANVAS
const Backend* canvas() { return nullptr; }
void snap_taken(std::string_view) {}
void pump(double seconds) { in_use->pump(seconds); }
void next_frame() { in_use->next_frame(); }
#endif

const Backend& current() { return *in_use; }
void use(const Backend& backend) { in_use = &backend; }

}  // namespace backend
