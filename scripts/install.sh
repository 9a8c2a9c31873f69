#!/bin/sh
# install.sh PACKAGE_DIR DIR: copies the package into DIR, made when missing.
#
# The programs (*.EXE and the tool qvlslides) and the user guide are the
# package's own and are replaced. Any other file already there is the user's and is kept as it is:
# the setup file QVLSETUP.INI, the control database QVL_CTRL.DTA, slidesets
# and picture libraries, also where one has the name of a file the package
# brings. Names are compared without regard to case, as the programs find
# them. Each file is copied under a temporary name and then moved into
# place, so an interrupted install leaves no half-written file.
set -eu
if [ $# -ne 2 ] || [ -z "$2" ]; then
    echo "usage: install.sh PACKAGE_DIR DIR   (make install DIR=path)" >&2
    exit 2
fi
package="$1"
target="$2"
if [ ! -f "$package/SLIDEINS.EXE" ]; then
    echo "install.sh: $package holds no package; build it first (make)" >&2
    exit 1
fi
mkdir -p "$target"

# The name of the file in DIR that the programs would find for $1, if any.
present() {
    ls -A "$target" | grep -i -x -F -- "$1" | head -n 1
}

temporary=""
trap 'if [ -n "$temporary" ]; then rm -f "$temporary"; fi' EXIT

installed=0
kept=""
for file in "$package"/*; do
    name=$(basename "$file")
    found=$(present "$name")
    case "$name" in
        QVLSETUP.INI|QVL_CTRL.DTA) replace=no ;;
        *.EXE|manual.asc|qvlslides) replace=yes ;;
        *) replace=no ;;
    esac
    if [ -n "$found" ] && [ "$replace" = no ]; then
        kept="$kept $found"
        continue
    fi
    # A file the programs would find under another spelling goes, so that
    # only the package's stays.
    if [ -n "$found" ] && [ "$found" != "$name" ]; then rm -f "$target/$found"; fi
    temporary="$target/.$name.installing"
    cp -p "$file" "$temporary"
    mv -f "$temporary" "$target/$name"
    temporary=""
    installed=$((installed + 1))
done

echo "Installed $installed files into $target."
if [ -n "$kept" ]; then
    echo "Kept as they were (yours):$kept"
fi
echo "Start the package there with: cd $target && ./QVLMENU.EXE"
