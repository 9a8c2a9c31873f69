// Each program's own main, as its process has it, under a name of its own
// in the one module: the page enters them through programs::Resident.
#define main qvl_menu_main
#include "menu/main.cpp"
#undef main
#define main qvl_installer_main
#include "installer/main.cpp"
#undef main
#define main qvl_catalogue_main
#include "catalogue/main.cpp"
#undef main
#define main qvl_guide_main
#include "companions/qvlman_main.cpp"
#undef main
#define main qvl_viewer_main
#include "companions/qvlview_main.cpp"
#undef main
