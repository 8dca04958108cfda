# SPDX-License-Identifier: MIT
# Shared by the install and package checks: a scratch folder, the layout of
# an installed tree and the started program, on the X server that
# e2e-session runs the check on. Source it from bash with `set -euo pipefail`.

APP_ID=org.example.VelmoraCivs
TITLE="Velmora Civs"
MAIN_SIZE=589x399
PATIENCE=30 # seconds to wait for a window

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-packaging.XXXXXX")
program_pid=""

cleanup() {
    stop_program
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check() {
    local what=$1
    shift
    "$@" || fail "$what"
}

# -- Layout ---------------------------------------------------------------

ICON_SIZES="16 22 24 32 48 64 128 256" # what desktops ask of a theme

check_icon() {
    local file=$1 size=$2 found
    [[ -f $file ]] || fail "no icon $file"
    found=$(identify -format '%m %wx%h' "$file") || fail "cannot read $file"
    [[ $found == "PNG $size" ]] || fail "$file is $found, not a PNG of $size"
}

# check_svg_icon SVG PNG SIZE: SVG renders at SIZE, as the same picture as
# the PNG of that size. Two renderers smooth edges each their own way, so
# only pixels along the outlines may differ, each by little.
check_svg_icon() {
    local svg=$1 png=$2 size=$3 rendered=$scratch/scalable.png differing
    [[ -f $svg ]] || fail "no icon $svg"
    rsvg-convert -w "$size" -h "$size" -o "$rendered" "$svg" 2>"$scratch/rsvg.log" ||
        fail "rsvg-convert cannot render $svg: $(cat "$scratch/rsvg.log")"
    # compare prints the count on stderr and exits 1 when any pixel differs.
    differing=$(compare -metric AE -fuzz 10% "$rendered" "$png" null: 2>&1) || [[ $? == 1 ]] ||
        fail "cannot compare $svg with $png: $differing"
    ((differing * 100 < size * size)) ||
        fail "$svg at ${size}px differs from $png in $differing pixels"
}

# check_manual PAGE NAME: the gzipped manual page renders without a
# warning, and its NAME section names NAME.
check_manual() {
    local page=$1 name=$2 text
    [[ -f $page ]] || fail "no manual page $page"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.log") ||
        fail "man -l $page: $(cat "$scratch/man.log")"
    [[ ! -s $scratch/man.log ]] || fail "man -l $page warns: $(cat "$scratch/man.log")"
    grep -A1 '^NAME' <<<"$text" | grep -Eq "^ *$name +- " ||
        fail "the NAME section of $page does not name $name"
}

# Where data.txt is edited, and the link beside the programs that they read
# it through, as installed with prefix /usr.
DATA_FILE=/etc/velmora-civs/data.txt
DATA_LINK=/usr/lib/velmora-civs/data.txt

# check_data_file ROOT SAMPLE: ROOT holds the configuration file, with the
# content SAMPLE, and beside the programs an absolute link to it.
check_data_file() {
    local root=$1 sample=$2 target
    [[ -f $root$DATA_FILE && ! -L $root$DATA_FILE ]] || fail "$DATA_FILE is not a plain file"
    check "$DATA_FILE is not the sample" cmp -s "$sample" "$root$DATA_FILE"
    target=$(readlink "$root$DATA_LINK") || fail "$DATA_LINK is not a symbolic link"
    [[ $target == "$DATA_FILE" ]] || fail "$DATA_LINK points at $target, not $DATA_FILE"
}

# link_data_in ROOT: points the link at the file inside ROOT, as it
# resolves once installed, so that the programs can run in the scratch tree.
link_data_in() {
    ln -sfn "$1$DATA_FILE" "$1$DATA_LINK"
}

# check_layout ROOT SAMPLE: ROOT holds usr/ and etc/ as installed with
# prefix /usr; SAMPLE is the data.txt the programs must read. Leaves the
# data link pointing inside ROOT.
check_layout() {
    local root=$1 sample=$2
    local usr=$root/usr
    local program=$usr/lib/velmora-civs/velmora-civs
    local desktop=$usr/share/applications/$APP_ID.desktop
    local metainfo=$usr/share/metainfo/$APP_ID.metainfo.xml

    check "$program is not an executable file" test -f "$program" -a -x "$program"
    check "$program is not an ELF executable" \
        grep -q 'ELF .* executable' <(file -b "$program")
    check_data_file "$root" "$sample"
    link_data_in "$root"

    # Every command in games/ is a relative link to a program beside
    # data.txt, with a manual page in section 6.
    local link name target pages
    for name in velmora-civs velmora-civs-check velmora-civs-query; do
        [[ -L $usr/games/$name ]] || fail "$usr/games/$name is not a symbolic link"
        check "no manual page $name(6)" test -f "$usr/share/man/man6/$name.6.gz"
    done
    for link in "$usr"/games/*; do
        name=${link##*/}
        target=$(readlink "$link") || fail "$link is not a symbolic link"
        [[ $target != /* ]] || fail "$link points at the absolute $target"
        [[ $(readlink -f "$link") == "$(readlink -f "$usr/lib/velmora-civs")/$name" ]] ||
            fail "$link -> $target does not resolve to a program in usr/lib/velmora-civs"
        [[ -x $link ]] || fail "$link -> $target is not an executable"
        pages=$(compgen -G "$usr/share/man/man[1-9]/$name.[1-9].gz") || fail "no manual page for $name"
        [[ $pages != *$'\n'* ]] || fail "more than one manual page for $name: $pages"
        check_manual "$pages" "$name"
    done

    check "no desktop entry $desktop" test -f "$desktop"
    check "desktop-file-validate rejects $desktop" desktop-file-validate "$desktop"
    # The entry must name what is installed: the command on PATH and the icon.
    local exec icon
    exec=$(sed -n 's/^Exec=//p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -x $usr/games/${exec%% *} ]] || fail "Exec=$exec is not in usr/games"
    [[ $icon == "$APP_ID" ]] || fail "Icon=$icon, not $APP_ID"
    [[ -n $(startup_wm_class "$root") ]] || fail "$desktop has no StartupWMClass"

    local size hicolor=$usr/share/icons/hicolor
    for size in $ICON_SIZES; do
        check_icon "$hicolor/${size}x$size/apps/$icon.png" "${size}x$size"
    done
    check_svg_icon "$hicolor/scalable/apps/$icon.svg" "$hicolor/256x256/apps/$icon.png" 256

    check_checker "$root"
    check_query "$root"

    check "no metainfo $metainfo" test -f "$metainfo"
    check "appstreamcli rejects $metainfo" \
        appstreamcli validate --no-net --pedantic --no-color "$metainfo"
    grep -q "<id>$APP_ID</id>" "$metainfo" || fail "metainfo id is not $APP_ID"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $APP_ID.desktop"
    local categories listed
    categories=$(sed -n 's/^Categories=//p' "$desktop")
    listed=$(sed -n 's|.*<category>\(.*\)</category>.*|\1;|p' "$metainfo" | tr -d '\n')
    [[ $listed == "$categories" ]] || fail "metainfo categories $listed, desktop entry $categories"
}

# startup_wm_class ROOT: the X11 class by which desktops tie a window to
# the launcher of the desktop entry.
startup_wm_class() {
    sed -n 's/^StartupWMClass=//p' "$1/usr/share/applications/$APP_ID.desktop"
}

# check_checker ROOT: velmora-civs-check, through its link and without a
# file, checks the data.txt beside the program, finds it clean, and names
# the file that link leads to, the one to edit.
check_checker() {
    local usr=$1/usr
    local link=$usr/games/velmora-civs-check
    local data report
    data=$(readlink -f "$usr/lib/velmora-civs/data.txt")
    report=$(cd / && "$link") || fail "velmora-civs-check on the installed sample: $report"
    [[ $report == "$data: 0 errors, 0 warnings, 0 notes" ]] || fail "velmora-civs-check printed: $report"
}

# check_query ROOT: velmora-civs-query, through its link and without a
# file, answers from the data.txt beside the program, and its bash
# completion asks it for the names.
check_query() {
    local usr=$1/usr
    local link=$usr/games/velmora-civs-query
    local completion=$usr/share/bash-completion/completions/velmora-civs-query
    local first names
    first=$(cd / && "$link" list civs | head -n 1) || fail "velmora-civs-query list civs on the installed sample"
    [[ -n $first ]] || fail "velmora-civs-query listed no civilization"
    [[ -f $completion ]] || fail "no bash completion $completion"
    names=$(cd / && PATH=$usr/games:$PATH bash -c 'source "$1"; COMP_LINE="velmora-civs-query civ $2"
        COMP_POINT=${#COMP_LINE}; _velmora_civs_query velmora-civs-query "$2" civ
        printf "%s\n" "${COMPREPLY[@]}"' bash "$completion" "${first:0:3}") ||
        fail "the bash completion of velmora-civs-query fails"
    grep -qxF "$(printf '%q' "$first")" <<<"$names" || fail "the bash completion does not offer $first: $names"
}

# -- The program on the session's X server ---------------------------------

# use_display: checks that there is an X server, and makes the program's home.
use_display() {
    [[ -n ${DISPLAY:-} ]] || fail "no DISPLAY: run this check under e2e-session"
    mkdir -p -m 700 "$scratch/home" "$scratch/runtime"
}

# start_program PATH: runs PATH from an unrelated folder, with an empty home,
# on the session's display and nothing else of the caller's desktop.
start_program() {
    local keep=() name
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [[ -z ${!name:-} ]] || keep+=("$name=${!name}")
    done
    (cd / && exec env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" HOME="$scratch/home" \
        XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb "${keep[@]}" "$1" >"$scratch/program.log" 2>&1) &
    program_pid=$!
}

stop_program() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=""
    fi
}

# Prints "ID WIDTHxHEIGHT" for each visible top-level window titled TITLE.
titled_windows() {
    local id
    # xdotool matches case-blind, so compare the name exactly.
    for id in $(xdotool search --onlyvisible --maxdepth 1 --name "^$TITLE\$" 2>/dev/null); do
        [[ $(xdotool getwindowname "$id") == "$TITLE" ]] || continue
        xwininfo -id "$id" |
            awk -v id="$id" '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
                             END { print id, w "x" h }'
    done
}

# check_wm_class ROOT: the WM_CLASS of the main window, both its parts, is
# the StartupWMClass of the desktop entry in ROOT.
check_wm_class() {
    local want id found
    want=$(startup_wm_class "$1")
    id=$(titled_windows | awk -v size="$MAIN_SIZE" '$2 == size { print $1; exit }')
    [[ -n $id ]] || fail "no main window to read WM_CLASS from"
    found=$(xprop -id "$id" -notype WM_CLASS) || fail "xprop cannot read the WM_CLASS of $id"
    [[ $found == "WM_CLASS = \"$want\", \"$want\"" ]] || fail "$found, but StartupWMClass=$want"
}

# wait_for_window WANT: waits until the program shows a window titled TITLE;
# WANT is "main" for the main window, "box" for the smaller not-found box.
wait_for_window() {
    local want=$1 seen=""
    for _ in $(seq $((PATIENCE * 10))); do
        kill -0 "$program_pid" 2>/dev/null ||
            fail "the program ended: $(cat "$scratch/program.log")"
        seen=$(titled_windows)
        if [[ -n $seen ]]; then
            case $want in
            main) grep -q " $MAIN_SIZE\$" <<<"$seen" && return 0 ;;
            box) grep -q " $MAIN_SIZE\$" <<<"$seen" || return 0 ;;
            esac
        fi
        sleep 0.1
    done
    fail "no $want window titled \"$TITLE\" within ${PATIENCE}s; seen: ${seen:-nothing}"
}
