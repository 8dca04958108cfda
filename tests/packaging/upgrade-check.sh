#!/bin/bash
# SPDX-License-Identifier: MIT
# upgrade-check.sh DEB SOURCE: installs the Debian package DEB in private
# dpkg roots, fresh and over a 1.0.0 package made here in the layout that
# version had, then reinstalls, upgrades, removes and purges it, and checks
# what becomes of a data.txt that the administrator edited.
set -euo pipefail
# dpkg wants ldconfig and start-stop-daemon on PATH, which a user's PATH
# may lack.
export PATH=/usr/local/sbin:/usr/sbin:/sbin:$PATH
# dpkg works as root; anyone else runs it under fakeroot, on private roots.
[[ $EUID == 0 ]] || exec fakeroot -- bash "$0" "$@"
deb=$1 source=$2
. "$(dirname "$0")/common.sh"

# dpkg reads its options from the host's /etc/dpkg/dpkg.cfg.d/ and from
# ~/.dpkg.cfg too; a home of the check's own that asks for the opposite of a
# common host setting shows that no such setting decides a case.
export HOME=$scratch/home
mkdir "$HOME"
echo force-confnew >"$HOME/.dpkg.cfg"
unset DPKG_FORCE

sample=$source/data/data.txt
version=$(dpkg-deb -f "$deb" Version)
OLD_DATA=/usr/lib/velmora-civs/data.txt # where 1.0.0 had it, a plain file
EDIT="a line the administrator added"

# -- Packages -------------------------------------------------------------

# build TREE OUT: TREE, unpacked with dpkg-deb -R, packed again with sums
# of what it now holds. The control folder gets the modes dpkg-deb asks
# for, whatever the umask made it.
build() {
    local tree=$1
    chmod 0755 "$tree/DEBIAN"
    (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' |
        xargs -0 md5sum >DEBIAN/md5sums)
    dpkg-deb --root-owner-group -Zgzip -z1 -b "$tree" "$2" >/dev/null
}

# unpack NAME: DEB unpacked in $tree, to change.
unpack() {
    tree=$scratch/$1
    dpkg-deb -R "$deb" "$tree"
}

# 1.0.0: the sample was a plain file beside the programs, not a
# configuration file, and the package had no maintainer scripts.
unpack old
rm -rf "${tree:?}/etc" "$tree/DEBIAN/"{conffiles,preinst,postinst,postrm}
rm "$tree$OLD_DATA"
cp "$sample" "$tree$OLD_DATA"
sed -i 's/^Version: .*/Version: 1.0.0/' "$tree/DEBIAN/control"
old_deb=$scratch/old.deb
build "$tree" "$old_deb"

# A later version with the same sample, and one whose sample changed.
unpack later
sed -i "s/^Version: .*/Version: $version+1/" "$tree/DEBIAN/control"
later_deb=$scratch/later.deb
build "$tree" "$later_deb"
echo "a line of a new sample" >>"$tree$DATA_FILE"
changed_deb=$scratch/changed.deb
build "$tree" "$changed_deb"

# A package that holds the data file's place, so that unpacking DEB over
# it fails after the scripts' first step.
tree=$scratch/blocker
mkdir -p "$tree/DEBIAN" "$tree/etc/velmora-civs"
printf '%s\n' "Package: velmora-blocker" "Version: 1" "Architecture: all" \
    "Maintainer: Nobody <nobody@example.org>" "Description: holds a path" >"$tree/DEBIAN/control"
echo blocker >"$tree$DATA_FILE"
blocker_deb=$scratch/blocker.deb
build "$tree" "$blocker_deb"

# -- A private root -------------------------------------------------------

roots=0
# new_root: an empty dpkg root in $root, for one case.
new_root() {
    root=$scratch/root$((++roots))
    mkdir -p "$root/var/lib/dpkg/"{info,updates,triggers}
    : >"$root/var/lib/dpkg/status"
}

# in_root ARGS...: dpkg ARGS on the root, scripts run outside it with
# DPKG_ROOT set; the libraries the package depends on are not in it. What
# becomes of an edited configuration file is the case's to say (a later
# --force-conf... in ARGS), never a dpkg configuration's.
in_root() {
    dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null \
        --refuse-confnew,confold,confdef,confmiss,confask "$@" \
        </dev/null >"$scratch/dpkg.log" 2>&1
}
dpkg_ok() { in_root "$@" || fail "dpkg $*: $(cat "$scratch/dpkg.log")"; }

# status: the package's state and version in the root.
status() {
    dpkg-query --root="$root" -W -f='${db:Status-Abbrev}${Version}' velmora-civs 2>/dev/null || true
}

# edited FILE: FILE is the sample with the administrator's line.
edited() { cmp -s "$1" <(cat "$sample" - <<<"$EDIT"); }

# kept: the data file holds the edit, the link points at it, and nothing is
# left of the old place or the move.
kept() {
    edited "$root$DATA_FILE" || fail "the edit of $DATA_FILE is lost"
    [[ $(readlink "$root$DATA_LINK") == "$DATA_FILE" ]] || fail "$DATA_LINK is not the link to $DATA_FILE"
    [[ ! -e $root$OLD_DATA.dpkg-backup ]] || fail "$OLD_DATA.dpkg-backup is left"
}

# only_data_changed: dpkg --verify finds nothing changed but the data file.
only_data_changed() {
    local line
    while read -r line; do
        [[ $line == "??5?????? c $DATA_FILE" ]] || fail "dpkg --verify: $line"
    done < <(dpkg --root="$root" --verify velmora-civs 2>&1)
}

# -- Cases ----------------------------------------------------------------

# An edit of 1.0.0's file moves to /etc on the upgrade, the package's sample
# beside it; a reinstall and a later version keep it, a purge removes all.
new_root
dpkg_ok -i "$old_deb"
echo "$EDIT" >>"$root$OLD_DATA"
dpkg_ok -i "$deb"
[[ $(status) == "ii $version" ]] || fail "after the upgrade from 1.0.0: $(status)"
kept
check "$DATA_FILE.dpkg-dist is not the sample" cmp -s "$sample" "$root$DATA_FILE.dpkg-dist"
only_data_changed
dpkg_ok -i "$deb"
kept
dpkg_ok -i "$later_deb"
kept
dpkg_ok -P velmora-civs
[[ ! -e $root/etc/velmora-civs && ! -e $root/usr/lib/velmora-civs ]] ||
    fail "the purge left: $(find "$root/etc" "$root/usr" 2>/dev/null)"

# An unedited 1.0.0 file gives way to the sample, with nothing beside it.
new_root
dpkg_ok -i "$old_deb"
dpkg_ok -i "$deb"
check_data_file "$root" "$sample"
[[ ! -e $root$DATA_FILE.dpkg-dist ]] || fail "an unedited file left $DATA_FILE.dpkg-dist"
[[ -z $(dpkg --root="$root" --verify velmora-civs) ]] || fail "dpkg --verify finds the sample changed"

# A fresh install's file, edited: a reinstall leaves it alone, a remove
# keeps it, and a purge removes it.
new_root
dpkg_ok -i "$deb"
check_data_file "$root" "$sample"
echo "$EDIT" >>"$root$DATA_FILE"
dpkg_ok -i "$deb"
kept
[[ -z $(compgen -G "$root$DATA_FILE.*") ]] || fail "a reinstall left $(compgen -G "$root$DATA_FILE.*")"
dpkg_ok -r velmora-civs
[[ ! -e $root$DATA_LINK ]] || fail "a remove left $DATA_LINK"
edited "$root$DATA_FILE" || fail "a remove did not keep the edited $DATA_FILE"
dpkg_ok -P velmora-civs
[[ ! -e $root/etc/velmora-civs ]] || fail "the purge left: $(find "$root/etc")"

# When the sample changes too, dpkg asks; keeping the edit keeps it, with the
# new sample beside it.
new_root
dpkg_ok -i "$deb"
echo "$EDIT" >>"$root$DATA_FILE"
in_root -i "$changed_deb" && fail "dpkg did not ask about the edited $DATA_FILE"
grep -q "Configuration file '$DATA_FILE'" "$scratch/dpkg.log" ||
    fail "dpkg failed, but not for the edited file: $(cat "$scratch/dpkg.log")"
dpkg_ok --force-confold -i "$changed_deb"
kept
check "$DATA_FILE.dpkg-dist is not the new sample" \
    cmp -s "$scratch/later$DATA_FILE" "$root$DATA_FILE.dpkg-dist"

# An upgrade from 1.0.0 that fails once the edit is set aside gives it back
# where 1.0.0 reads it.
new_root
dpkg_ok -i "$old_deb"
echo "$EDIT" >>"$root$OLD_DATA"
dpkg_ok -i "$blocker_deb"
in_root -i "$deb" && fail "the upgrade did not fail over the blocking package"
[[ $(status) == "ii 1.0.0" ]] || fail "after the failed upgrade: $(status)"
[[ -f $root$OLD_DATA && ! -L $root$OLD_DATA ]] || fail "$OLD_DATA is not a plain file again"
edited "$root$OLD_DATA" || fail "the failed upgrade lost the edit of $OLD_DATA"
[[ ! -e $root$OLD_DATA.dpkg-backup ]] || fail "$OLD_DATA.dpkg-backup is left"
# A 1.0.0 file that the administrator made a link to a file elsewhere comes
# to /etc as that link, and a purge removes it with everything else.
new_root
dpkg_ok -i "$old_deb"
mkdir "$root/srv"
cp "$sample" "$root/srv/data.txt"
ln -sfn /srv/data.txt "$root$OLD_DATA"
dpkg_ok -i "$deb"
[[ $(readlink "$root$DATA_FILE") == /srv/data.txt ]] || fail "the linked 1.0.0 file did not come to $DATA_FILE"
dpkg_ok -P velmora-civs
[[ ! -e $root/etc/velmora-civs && ! -L $root$DATA_FILE ]] ||
    fail "the purge left: $(find "$root/etc"; cat "$scratch/dpkg.log")"

# What a script would move a file onto, or the package put a link at, that
# is a folder or a link someone planted, stops the install with a message;
# nothing is moved into it, and the edit stays where it was.
planted() {
    local place=$1 what=$2
    mkdir -p "$root/planted" "$(dirname "$root$place")"
    case $what in
    folder) mkdir "$root$place" ;;
    link) ln -s "$root/planted" "$root$place" ;;
    esac
}
for case in "backup link" "backup folder" "dist link" "dist folder" "data link folder"; do
    new_root
    case $case in
    backup*)
        dpkg_ok -i "$old_deb"
        echo "$EDIT" >>"$root$OLD_DATA"
        planted "$OLD_DATA.dpkg-backup" "${case#backup }"
        ;;
    dist*)
        dpkg_ok -i "$old_deb"
        echo "$EDIT" >>"$root$OLD_DATA"
        planted "$DATA_FILE.dpkg-dist" "${case#dist }"
        ;;
    "data link folder") planted "$DATA_LINK" folder ;;
    esac
    in_root -i "$deb" && fail "$case: dpkg -i succeeded over what was planted"
    grep -q 'is in the way' "$scratch/dpkg.log" || fail "$case: no message: $(cat "$scratch/dpkg.log")"
    [[ -z $(ls -A "$root/planted" 2>/dev/null) ]] || fail "$case: moved into the planted folder: $(ls -A "$root/planted")"
    case $case in
    backup* | dist*)
        edited "$root$OLD_DATA" || edited "$root$DATA_FILE" || fail "$case: the edit is lost"
        ;;
    esac
done
echo "install, upgrade from 1.0.0, reinstall, remove and purge of $(basename "$deb"): ok"
