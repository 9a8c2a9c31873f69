// Snapshots of the emulated screen: NAME.png (indexed: each pixel is the
// colour number the screen shows, the palette the colours they show as,
// at the screen's own size) and NAME.txt (the text the cells show, then
// their colours).
#pragma once

#include <string>
#include <string_view>

namespace snap {

// A snap's name is a plain file name (not empty, no "/"), so that a snap is
// never written anywhere but into the snap directory: the same rule for
// {snap NAME}, QVL_SNAP_AT_EXIT and QVL_SNAP_AT_BEEP.
bool plain_name(std::string_view name);

// Writes both files into the snap directory; false, writing nothing, for a
// name that is not plain.
bool write(std::string_view name);

// The snap directory (QVL_SNAP_DIR, set at program start); "" for the
// current directory.
void set_directory(std::string directory);

// From now on each beep first writes the snap NAME1, NAME2, ... of the
// screen the bell sounds over, which is what stays on it meanwhile
// (QVL_SNAP_AT_BEEP); "" for none. Numbering starts at 1.
void snap_each_beep(std::string_view name);

// The NAME.txt contents for the screen as it is now: one line of 80 cells
// per text row (the character whose glyph the cell shows exactly in one
// colour on colour 0, or failing that on one other colour, as text printed
// on a background shows, as UTF-8; a blank for a cell all colour 0; "▒"
// otherwise), a line "--", then the same grid with each cell's colour (the
// glyph's) as a hex digit and "." for a cell that is no glyph.
std::string screen_text();

// Writes the shown screen as a true-colour PNG at `path` (PrtSc's form;
// a snap's PNG holds the colour numbers).
bool write_png(const std::string& path);

// PrtSc: the shown screen as the next free QVLSCR00.PNG, QVLSCR01.PNG, ...
// in the current directory; traced as "screenshot NAME".
bool screenshot();

}  // namespace snap
