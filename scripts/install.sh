#!/bin/sh
# install.sh PACKAGE_DIR DIR: copies the package into DIR, made when missing,
# or brings the package files there up to date; `make install DIR=path`.
#
# The work is qvlinstall's (launcher/package_copy.h): the one named by
# QVLINSTALL, else the one built beside the package (build/bin for
# build/package), else this repository's build/bin/qvlinstall. A package
# file you have not changed is replaced by the new package's; a file you
# changed or made is kept byte for byte and named.
set -eu
if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
    echo "usage: install.sh PACKAGE_DIR DIR   (make install DIR=path)" >&2
    exit 2
fi
tool="${QVLINSTALL:-}"
for candidate in "$(dirname -- "$1")/bin/qvlinstall" "$(dirname -- "$0")/../build/bin/qvlinstall"; do
    if [ -z "$tool" ] && [ -x "$candidate" ]; then tool="$candidate"; fi
done
if [ -z "$tool" ]; then
    echo "install.sh: no qvlinstall beside $1 or in build/bin; build it first (make)" >&2
    exit 1
fi
exec "$tool" "$1" "$2"
