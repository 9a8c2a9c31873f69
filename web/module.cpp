// The page's module: the five programs of the package in one WebAssembly
// module. The page (web/page.js) fills the file system, sets the settings
// and enters the first program; a start in place switches between them.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Each program's internal header for its reset(), as its tests use it.
#include "catalogue/catalogue_internal.h"
#include "companions/guide_viewer_internal.h"
#include "companions/slide_viewer_internal.h"
#include "installer/installer_internal.h"
#include "menu/menu_internal.h"
#include "pictures/qpl.h"
#include "platform/files.h"
#include "platform/programs.h"

extern "C" {
// The page keeps its lasting copy of this file (web/page_library.js).
void qvl_page_file_changed(const char* name);
}

// The programs' own mains (program_mains.cpp).
int qvl_menu_main(int argc, char** argv);
int qvl_installer_main(int argc, char** argv);
int qvl_catalogue_main(int argc, char** argv);
int qvl_guide_main(int argc, char** argv);
int qvl_viewer_main(int argc, char** argv);

namespace {

// Each program's own state, and the picture component's, as at a fresh
// start: the module does not end between two programs as a process does.
// Every one is reset before each program is entered.
void reset_menu() {
    menu::reset();
    pictures::reset_library();
}
void reset_installer() { installer::reset(); }
void reset_catalogue() { catalogue::reset(); }
void reset_guide() { guide_viewer::reset(); }
void reset_viewer() { slide_viewer::reset(); }

constexpr programs::Resident residents[] = {
    {"QVLMENU.EXE", reset_menu, qvl_menu_main},          {"SLIDEINS.EXE", reset_installer, qvl_installer_main},
    {"KORVAN.EXE", reset_catalogue, qvl_catalogue_main}, {"QVLman.EXE", reset_guide, qvl_guide_main},
    {"QVLVIEW.EXE", reset_viewer, qvl_viewer_main},
};

void file_changed(std::string_view name) { qvl_page_file_changed(std::string(name).c_str()); }

}  // namespace

extern "C" {

// The page's settings (QVL_KEYS, QVL_SPEED, ...) before a program starts.
EMSCRIPTEN_KEEPALIVE void qvl_page_setenv(const char* name, const char* value) { setenv(name, value, 1); }

// The program the page starts, with its command line; the page then
// enters it with qvl_enter_next.
EMSCRIPTEN_KEEPALIVE void qvl_page_choose(const char* file, const char* tail) { programs::enter(file, tail); }

}  // extern "C"

int main() {
    programs::set_residents(residents);
    files::set_change_observer(file_changed);
    return 0;
}
