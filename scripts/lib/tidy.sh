# clang-tidy on one console's sources, which scripts/check-static leaves
# out, with the compile commands of that console's own build.  Sourced by
# the scripts of the other consoles.

# tidy_sources LABEL DATABASE_DIR PATH_PATTERN [CLANG_TIDY_ARGUMENTS...]:
# every .cpp under src/ and tests/ whose path matches PATH_PATTERN (find's
# -path), one per core or as CMAKE_BUILD_PARALLEL_LEVEL says; fails on any
# finding.
tidy_sources() {
    local label=$1 database=$2 pattern=$3 sources
    shift 3
    mapfile -t sources < <(find src tests -path "$pattern" -name '*.cpp' | sort)
    echo "== clang-tidy on the $label (${#sources[@]} files)"
    printf '%s\0' "${sources[@]}" |
        xargs -0 -n 1 -P "$(build_jobs)" clang-tidy -p "$database" --quiet "$@" 2>/dev/null
}

# dos_tidy_database BUILD: the DOS build's compile commands in BUILD/tidy,
# with the flags that only GCC knows left out or, for the stack's
# alignment, given as clang names them (clang knows -m16 and -mregparm).
dos_tidy_database() {
    mkdir -p "$1/tidy"
    sed -e 's/ -fno-tree-loop-distribute-patterns//' -e 's/ -mpreferred-stack-boundary=2/ -mstack-alignment=4/' \
        "$1/compile_commands.json" >"$1/tidy/compile_commands.json"
}
