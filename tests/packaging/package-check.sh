#!/bin/bash
# package-check.sh CPACK BUILD SOURCE VERSION: builds the Debian package of
# BUILD in a scratch folder, checks its control fields, its contents and
# what lintian says of it, and starts the program unpacked from it.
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
# The libraries, and the font the window is drawn in.
for package in libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation2; do
    [[ ", $depends," =~ ,\ $package[\ ,] ]] || fail "Depends lacks $package: $depends"
done

lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$scratch/lintian.log")"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check_layout "$root" "$source/data/data.txt"
doc=$root/usr/share/doc/velmora-civs
zcat "$doc/changelog.gz" >"$scratch/changelog" || fail "no changelog.gz in $doc"
changed=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1) ||
    fail "the changelog does not parse: $changed"
[[ $changed == "$version" ]] || fail "the changelog's latest version is $changed, not $version"

use_display
start_program "$root/usr/games/velmora-civs"
wait_for_window main
check_wm_class "$root"
echo "package $(basename "$deb"): ok"
