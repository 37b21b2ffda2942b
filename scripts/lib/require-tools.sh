# The check every script in scripts/ makes before it starts: are the tools
# it needs there?  Sourced, it provides require_tools, and test_jobs and
# build_jobs, how many jobs to run at once (at the end).
#
# require_tools TOOL...: returns quietly when every TOOL is there.  Otherwise
# it names each missing one with the Debian package that provides it, in the
# first lines of output (on standard error), and exits 1, before the script
# has built or run anything.  A TOOL is a command, a path such as
# /usr/bin/time, or one of the things that are not commands: gtest
# (GoogleTest's headers), clang-runtime (clang's sanitizer and fuzzer
# libraries), multilib (the 32-bit headers that g++ -m16 needs) and
# cjk-font (a font with Simplified Chinese, as fontconfig knows it).  Its package comes from debian_package_of below, or is given
# as TOOL=PACKAGE.  A TOOL file:PATH=WHAT is a file that no package
# provides: when it is missing, WHAT says what it is and how to name it.
#
# With BST_LIST_TOOLS set, require_tools prints its TOOLs and exits 0
# instead: scripts/check asks the scripts it runs what they need that way,
# so that it can check their tools too before its first build.

declare -A debian_package_of=(
    [cmake]=cmake [ninja]=ninja-build [c++]=g++ [g++]=g++ [clang++]=clang
    [gtest]=libgtest-dev [clang-runtime]=libclang-rt-dev [readelf]=binutils [nm]=binutils
    [clang-tidy]=clang-tidy [clang-format]=clang-format [cppcheck]=cppcheck
    [valgrind]=valgrind [/usr/bin/time]=time [setsid]=util-linux
    [groff]=groff-base [man]=man-db [dpkg]=dpkg [dpkg-deb]=dpkg [lintian]=lintian [gzip]=gzip
    [tmux]=tmux [wine]=wine [iconv]=libc-bin
    [multilib]=g++-multilib [dosbox]=dosbox [Xvfb]=xvfb [xdotool]=xdotool
    [qemu-system-i386]=qemu-system-x86 [mcopy]=mtools [mformat]=mtools [mdir]=mtools
    [chromium]=chromium [node]=nodejs [npm]=npm
)

# Whether one tool is there.
tool_is_there() {
    case $1 in
        gtest)
            [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ]
            ;;
        clang-runtime)
            local library
            library=$(clang++ -print-file-name="libclang_rt.asan-$(uname -m).a" 2>/dev/null) &&
                [[ $library == /* && -f $library ]]
            ;;
        multilib)
            echo '#include <cstdlib>' | g++ -m16 -x c++ -fsyntax-only - 2>/dev/null
            ;;
        cjk-font)
            [ -n "$(fc-list :lang=zh-cn family 2>/dev/null)" ]
            ;;
        /*)
            [ -x "$1" ]
            ;;
        file:*)
            [ -f "${1#file:}" ]
            ;;
        *)
            command -v "$1" >/dev/null
            ;;
    esac
}

require_tools() {
    if [ -n "${BST_LIST_TOOLS:-}" ]; then
        printf '%s\n' "$@"
        exit 0
    fi
    local entry tool package script
    local -A seen=()
    local packages=() files_missing=0
    script=$(basename "$0")
    for entry in "$@"; do
        tool=${entry%%=*}
        if [ -n "${seen[$tool]:-}" ]; then
            continue
        fi
        seen[$tool]=1
        if tool_is_there "$tool"; then
            continue
        fi
        if [[ $tool == file:* ]]; then
            printf '%s: missing %s (%s)\n' "$script" "${tool#file:}" "${entry#*=}" >&2
            files_missing=1
            continue
        fi
        package=${debian_package_of[$tool]:-}
        if [ "$entry" != "$tool" ]; then
            package=${entry#*=}
        fi
        printf '%s: missing %s (Debian package %s)\n' "$script" "$tool" "${package:-not known}" >&2
        packages+=("${package:-$tool}")
    done
    if [ "${#packages[@]}" -ne 0 ]; then
        printf '%s: nothing was run; install what is missing first: apt-get install %s\n' "$script" \
            "$(printf '%s\n' "${packages[@]}" | sort -u | paste -sd ' ')" >&2
        exit 1
    fi
    if [ "$files_missing" -ne 0 ]; then
        printf '%s: nothing was run\n' "$script" >&2
        exit 1
    fi
}

# On a machine that others share, a user sets how much runs at once as
# CMake's own tools take it.  `cmake --build` reads CMAKE_BUILD_PARALLEL_LEVEL
# itself; what a script runs beside it takes the same, and ctest takes
# CTEST_PARALLEL_LEVEL, which a -j given would override.  Unset or empty:
# one job per core.
test_jobs() {
    echo "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
}

# For clang-tidy and cppcheck, which do a build's kind of work.
build_jobs() {
    echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}
