#!/bin/bash
# SPDX-License-Identifier: MIT
# run-deps-check.sh SOURCE: what scripts/install-deps installs for make
# build and make run is only what building and running need: it names no
# package of the kinds below, which only the checks use, and, as far as
# apt's package lists tell, brings none in through its dependencies.
set -euo pipefail
set -f # the kinds' patterns are matched against names, not files
source=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Shell patterns of package names, by kind.
declare -A ONLY_CHECKS=(
    [window manager or compositor]="openbox kwin-* mutter weston fluxbox icewm i3 i3-wm fvwm* sway cage
        xfwm4 metacity marco labwc wayfire"
    [test or benchmark framework]="googletest libgtest-dev libgmock-dev libbenchmark-dev catch2 doctest-dev
        libboost-test*-dev libcppunit-dev"
    [linter or style tool]="clang-tidy* clang-format* lintian cppcheck shellcheck iwyu"
    [X server or test driver]="xvfb xserver-* xdotool xauth"
    [sanitizer runtime or memory checker]="libasan* libubsan* liblsan* libtsan* libclang-rt-* valgrind*"
)

# kind_of PACKAGE: the kind PACKAGE is of, if any.
kind_of() {
    local kind pattern
    for kind in "${!ONLY_CHECKS[@]}"; do
        for pattern in ${ONLY_CHECKS[$kind]}; do
            # shellcheck disable=SC2053 # a pattern, on purpose
            [[ $1 == $pattern ]] && echo "$kind" && return
        done
    done
    true
}

named=$("$source/scripts/install-deps" --list run) || fail "install-deps --list run failed"
everything=$("$source/scripts/install-deps" --list all)
[[ -n $named ]] || fail "install-deps lists nothing for run"
for package in $named; do
    grep -qx "$package" <<<"$everything" || fail "$package is for run, but not in all"
    kind=$(kind_of "$package")
    [[ -z $kind ]] || fail "install-deps run names $package (${kind})"
done

# What the named packages depend on, without recommends, as apt-get will
# install them. g++ itself depends on the sanitizer runtimes, so only the
# other kinds are looked for there.
if ! closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $named 2>/dev/null | grep -v '^[ <]' | sort -u) || [[ -z $closure ]]; then
    echo "apt has no package lists: the dependencies of install-deps run were not looked at"
    exit 0
fi
for package in $closure; do
    kind=$(kind_of "$package")
    [[ -z $kind || $kind == "sanitizer runtime or memory checker" ]] ||
        fail "install-deps run brings in $package (${kind})"
done
managers=$(apt-cache show --no-all-versions $closure 2>/dev/null |
    awk '/^Package:/ { p = $2 } /^Provides:.*x-window-manager/ { print p }')
[[ -z $managers ]] || fail "install-deps run brings in window managers: $managers"
echo "install-deps run: $(wc -w <<<"$named") packages named, $(wc -w <<<"$closure") with their dependencies; none only for the checks"
