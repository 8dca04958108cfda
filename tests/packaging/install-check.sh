#!/bin/bash
# SPDX-License-Identifier: MIT
# install-check.sh CMAKE BUILD SOURCE: installs BUILD with prefix /usr into a
# scratch DESTDIR, checks the layout and starts the installed program.
set -euo pipefail
cmake=$1 build=$2 source=$3
. "$(dirname "$0")/common.sh"

root=$scratch/root
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" ||
    fail "cmake --install: $(cat "$scratch/install.log")"
check_layout "$root" "$source/data/data.txt"

use_display
start_program "$root/usr/games/velmora-civs"
wait_for_window main
stop_program

# Without its data.txt the installed program must stop with the small box:
# this is what tells the window check above apart from a false pass.
rm "$root/usr/lib/velmora-civs/data.txt"
start_program "$root/usr/games/velmora-civs"
wait_for_window box
stop_program
echo "install layout and installed program: ok"
