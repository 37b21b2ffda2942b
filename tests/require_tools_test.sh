#!/usr/bin/env bash
# Each script in scripts/ checks its tools before it starts: with one tool
# taken off PATH, it stops within seconds, names the tool and its Debian
# package in its first lines, and fails.  Usage: require_tools_test.sh SOURCE_DIR
set -uo pipefail
root=${1:?the source tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A directory of links to every command on PATH but one, the first of each
# name winning as on PATH.
path_without() {
    local tool=$1 dir=$work/without-$1 entry
    if [ ! -d "$dir" ]; then
        mkdir "$dir"
        IFS=: read -ra entries <<<"$PATH"
        for entry in "${entries[@]}"; do
            ln -s "$entry"/* "$dir"/ 2>/dev/null
        done
        rm -f "$dir/$tool"
    fi
    echo "$dir"
}

# expect SCRIPT TOOL PACKAGE
expect() {
    local script=$1 tool=$2 package=$3 dir status start elapsed
    dir=$(path_without "$tool")
    start=$(date +%s)
    PATH=$dir timeout 60 "$root/scripts/$script" >"$work/out" 2>&1
    status=$?
    elapsed=$(($(date +%s) - start))
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ "$elapsed" -gt 10 ] ||
        ! head -n 3 "$work/out" | grep -qF "missing $tool (Debian package $package)"; then
        printf 'FAIL: %s without %s: exit status %s after %s s; its first lines:\n' "$script" "$tool" "$status" \
            "$elapsed"
        head -n 5 "$work/out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        printf 'ok: %s without %s names it and %s\n' "$script" "$tool" "$package"
    fi
}

expect check clang-tidy clang-tidy
expect check valgrind valgrind  # a tool of a check that runs last
expect check-static clang-tidy clang-tidy
expect check-fuzz clang++ clang
expect check-valgrind valgrind valgrind
expect check-package lintian lintian
expect benchmark valgrind valgrind
expect check-windows tmux tmux
expect check-windows x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
expect check-dos dosbox dosbox
expect check-dos xdotool xdotool
expect check-freedos qemu-system-i386 qemu-system-x86
expect check-freedos mcopy mtools
expect release zip zip

# A FreeDOS boot image that is not there is named, with where one comes
# from, before anything is built.
image=$work/no-such-boot.img
BST_FREEDOS_IMAGE=$image timeout 60 "$root/scripts/check-freedos" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! head -n 1 "$work/out" | grep -qF "missing $image (no FreeDOS boot floppy image there" ||
    ! head -n 1 "$work/out" | grep -qF 'docs/testing.md'; then
    printf 'FAIL: check-freedos without its boot image: exit status %s; its first lines:\n' "$status"
    head -n 5 "$work/out" | sed 's/^/    /'
    failures=$((failures + 1))
else
    printf 'ok: check-freedos without its boot image names it and where one comes from\n'
fi
[ "$failures" -eq 0 ]
