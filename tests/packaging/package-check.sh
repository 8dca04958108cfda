#!/bin/bash
# SPDX-License-Identifier: MIT
# package-check.sh DEB SOURCE VERSION: checks the control fields and data of
# the Debian package DEB, its contents and what lintian says of it, and
# starts the program unpacked from it.
set -euo pipefail
deb=$1 source=$2 version=$3
. "$(dirname "$0")/common.sh"

[[ -f $deb ]] || fail "no package $deb"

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
# The window uses Qt's platform headers, so it needs the very Qt it was
# built with: the ABI that this system's Qt provides.
abi=$(dpkg-query -W -f='${Provides}' libqt6core6 | grep -o 'qt6-base-abi (= [^)]*)')
[[ ", $depends," == *", $abi,"* ]] || fail "Depends lacks $abi: $depends"

# The data file is the one configuration file.
conffiles=$(dpkg-deb --info "$deb" conffiles 2>&1) || fail "the package has no conffiles: $conffiles"
[[ $conffiles == "$DATA_FILE" ]] || fail "conffiles: $conffiles"

# Every tag, pedantic ones too, fails the package. lintian leaves files in
# its temporary folder, and cannot work in one whose path goes beyond ASCII:
# it gets one of its own, under /tmp where the scratch folder's path would
# not do.
lintian_tmp=$scratch/lintian
LC_ALL=C grep -q '[^ -~]' <<<"$lintian_tmp" && lintian_tmp=$(mktemp -d /tmp/velmora-lintian.XXXXXX)
mkdir -p "$lintian_tmp"
linted=0
TMPDIR=$lintian_tmp lintian --pedantic --fail-on error,warning,info,pedantic --tag-display-limit 0 "$deb" \
    >"$scratch/lintian.log" 2>&1 || linted=$?
rm -rf "$lintian_tmp"
((linted == 0)) || fail "lintian: $(cat "$scratch/lintian.log")"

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
