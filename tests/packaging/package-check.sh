#!/bin/bash
# package-check.sh CPACK BUILD SOURCE VERSION: builds the Debian package of
# BUILD in a scratch folder, checks its control fields and contents, and
# starts the program unpacked from it.
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4
. "$(dirname "$0")/common.sh"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
deb=$scratch/out/velmora-civs_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb") in: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == velmora-civs ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@example.org\> ]] || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6; do
    [[ ", $depends," =~ ,\ $lib[\ ,] ]] || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check_layout "$root" "$source/data/data.txt"

start_xvfb
start_program "$root/usr/bin/velmora-civs"
wait_for_window main
echo "package $(basename "$deb"): ok"
