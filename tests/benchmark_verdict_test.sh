#!/usr/bin/env bash
# The benchmark's verdict (scripts/lib/benchmark-verdict.sh) on counts from
# a stub valgrind: a count at the limit passes, one over it fails naming
# the instructions target, a run that reports no count fails with a message
# instead of an arithmetic error, and every other target missed is named.
# Usage: benchmark_verdict_test.sh SOURCE_DIR
set -uo pipefail
root=${1:?the source tree}
source "$root/scripts/lib/benchmark-verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stub stands in for valgrind: it reports, as callgrind does on standard
# error, the count that STUB_COUNT_<program's name> gives, or nothing when
# that is unset.  env -i runs it with no environment: the counts come from a
# file beside it.
stub=$work/valgrind
cat >"$stub" <<'EOF'
#!/bin/sh
for argument; do program=$argument; done
count=$(sed -n "s,^$(basename "$program") ,,p" "$(dirname "$0")/counts")
[ -n "$count" ] && printf '==1== Collected : %s\n' "$count" >&2
exit 0
EOF
chmod +x "$stub"
printf '50\n' >"$work/input"

# counts BST TRUE: what the stub reports for bst and for /bin/true; an empty
# one is left out.
counts() {
    : >"$work/counts"
    [ -z "$1" ] || printf 'bst %s\n' "$1" >>"$work/counts"
    [ -z "$2" ] || printf 'true %s\n' "$2" >>"$work/counts"
}

# verdict_on BST TRUE: the whole verdict on the stub's counts for the
# instructions, every other measure within its target.
verdict_on() {
    local instructions true_instructions
    counts "$1" "$2"
    instructions=$(count_instructions "$stub" "$work/bst" "$work/input" "$work/log") &&
        true_instructions=$(count_instructions "$stub" /bin/true "$work/input" "$work/log") &&
        benchmark_verdict "$instructions" "$true_instructions" 112 900 1536 3277 3400 115 1000 static 0 0
}

# expect DESCRIPTION STATUS PATTERN COMMAND...: COMMAND exits with STATUS
# and what it writes matches PATTERN (grep -E; empty: writes nothing).
expect() {
    local description=$1 status=$2 pattern=$3 got
    shift 3
    "$@" >"$work/out" 2>&1
    got=$?
    if [ "$got" -ne "$status" ] || { [ -n "$pattern" ] && ! grep -qE "$pattern" "$work/out"; } ||
        { [ -z "$pattern" ] && [ -s "$work/out" ]; }; then
        printf 'FAIL: %s: exit status %s; it wrote:\n' "$description" "$got"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    else
        printf 'ok: %s\n' "$description"
    fi
}

cp /bin/true "$work/bst"
# 112 hundredths of 100000 is 112000 exactly.
expect "a count at the limit passes" 0 '' verdict_on 112000 100000
expect "a count one over the limit fails, naming the instructions target" 1 \
    'missed target: instructions, bst 112001 over /bin/true 100000' verdict_on 112001 100000
expect "no count for bst fails, naming the program" 1 'valgrind gave no instruction count for .*/bst' \
    verdict_on '' 100000
expect "no count for /bin/true fails, naming it" 1 'valgrind gave no instruction count for /bin/true' \
    verdict_on 112000 ''
# Every other measure one past its target: each is named.
for target in 'peak resident memory, 1537 KB' 'BST.COM, 3400 bytes, not under 3400' \
    'the page gzipped, 117761 bytes' 'the page gzipped, first prompt after 1001 ms' \
    'the page by serve.py, 117762 bytes' 'the page by serve.py, first prompt after 1002 ms'; do
    expect "the missed target '$target' is named" 1 "$target" \
        benchmark_verdict 1 1 112 1537 1536 3400 3400 115 1000 gzipped 117761 1001 'by serve.py' 117762 1002
done
expect "each route within its targets passes" 0 '' \
    benchmark_verdict 1 1 112 900 1536 3277 3400 115 1000 gzipped 117760 1000 'by serve.py' 117760 1000
expect "builds that were not made miss nothing" 0 '' benchmark_verdict 1 1 112 900 1536 0 3400 115 1000 static 0 0
[ "$failures" -eq 0 ]
