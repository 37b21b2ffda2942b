# The checks of a zip package that the scripts of its platforms share
# (scripts/check-dos, scripts/check-web, scripts/check-windows).  Sourced
# from the project's root; removes the directories named in
# package_temporaries when the script exits.

package_temporaries=()
trap 'rm -rf "${package_temporaries[@]}"' EXIT

fail() {
    printf '%s\n' "$@" >&2
    exit 1
}

# make_zip TREE [OUTPUT_DIRECTORY]: packs the zip of a build tree, dated as
# the package itself says (whatever this shell's SOURCE_DATE_EPOCH says),
# and prints its path.
make_zip() {
    local tree=$1 output=${2:-$1} made
    rm -f "$output"/*.zip "$output"/*.ZIP
    made=$(env -u SOURCE_DATE_EPOCH cpack -G ZIP --config "$tree/CPackConfig.cmake" -B "$output") ||
        fail "cpack could not pack the zip of $tree:" "$made"
    sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$made"
}

# dated ZIP EPOCH: every entry of ZIP bears the time EPOCH (UTC).
dated() {
    local times expected
    times=$(TZ=UTC zipinfo -T "$1" | awk '$1 ~ /^[-d]/ { print $(NF - 1) }' | sort -u)
    expected=$(date -u -d "@$2" +%Y%m%d.%H%M%S)
    [ "$times" = "$expected" ] || fail "$1's entries are dated $times, not $expected"
}

# without_extra_fields ZIP: no entry of ZIP has an extra field (zip -X):
# none of the builder's user ids, modes or times beside the entry's own.
without_extra_fields() {
    local lengths
    lengths=$(zipinfo -v "$1" | sed -n 's/^ *length of extra field: *//p' | sort -u)
    [ "$lengths" = '0 bytes' ] || fail "$1 has entries with extra fields ($lengths)"
}

# in_one_folder ZIP: every entry of ZIP is in the folder named as the zip
# is (bst-1.0.0-web.zip: bst-1.0.0-web/), whose own entry comes first, so
# that it unpacks into that folder and nothing else.
in_one_folder() {
    local entries folder
    entries=$(zipinfo -1 "$1")
    folder=$(basename "$1" .zip)
    [ "$(head -n 1 <<<"$entries")" = "$folder/" ] || fail "$1 does not start with its folder $folder/"
    ! grep -qv "^$folder/" <<<"$entries" ||
        fail "$1 holds entries outside $folder/:" "$(grep -v "^$folder/" <<<"$entries")"
}

# build_again ZIP TOOLCHAIN [CMAKE_OPTION...]: a second build in another
# tree, as a user may configure it, in another time zone and under another
# umask, on a memory file system if there is one (which lists a directory's
# files in another order), must give the same zip to the byte; packed with
# SOURCE_DATE_EPOCH set, its entries bear that time instead.  The tree is
# left in $second.
build_again() {
    local zip=$1 toolchain=$2
    shift 2
    second=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    package_temporaries+=("$second")
    (
        umask 077
        export TZ=Asia/Shanghai
        cmake -S . -B "$second" -G Ninja --toolchain "$toolchain" -DBST_WERROR=ON -DBUILD_TESTING=OFF "$@" \
            >/dev/null &&
            cmake --build "$second" >/dev/null &&
            make_zip "$second" >/dev/null
    ) || fail "the second build, in $second, failed"
    cmp "$zip" "$second/$(basename "$zip")" || fail "two builds of the zip differ"
    env SOURCE_DATE_EPOCH=1700000000 cpack -G ZIP --config "$second/CPackConfig.cmake" -B "$second/dated" >/dev/null
    dated "$second/dated/$(basename "$zip")" 1700000000
}
