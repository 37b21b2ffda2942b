# The benchmark's counting and its verdict, sourced by scripts/benchmark
# and by its test (tests/benchmark_verdict_test.sh, which gives it a stub
# valgrind).

# count_instructions VALGRIND PROGRAM INPUT LOG: prints the instructions
# that one run of PROGRAM on INPUT executes, start-up included, under
# callgrind; or, where valgrind reports no count, says so with the end of
# its log (kept in LOG) and fails.  Run in an empty environment: the loader
# reads every variable (some 29,000 instructions for fifty), so a count
# taken in a user's environment says more about it than about the program.
# setsid: no controlling terminal, so the run never waits for a key.
count_instructions() {
    local valgrind=$1 program=$2 input=$3 log=$4 count
    setsid -w env -i "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$program" <"$input" 2>"$log" |
        cat >/dev/null
    count=$(sed -n 's/.*Collected : \([0-9][0-9]*\).*/\1/p' "$log")
    if [ -z "$count" ]; then
        printf 'benchmark: valgrind gave no instruction count for %s; the end of its log:\n' "$program" >&2
        tail -n 5 "$log" | sed 's/^/    /' >&2
        return 1
    fi
    echo "$count"
}

# benchmark_verdict INSTRUCTIONS TRUE_INSTRUCTIONS MAX_PERCENT RESIDENT_KB
# MAX_RESIDENT_KB COM_BYTES MAX_COM_BYTES MAX_WEB_KB MAX_FIRST_PROMPT_MS
# [ROUTE WEB_BYTES FIRST_PROMPT_MS]...: names each target missed, on
# standard error, and fails if there is one.  Each ROUTE is one way the page
# was served, with its bytes over the wire and its first prompt.  A size of
# 0 is a build that was not made, which misses nothing.
benchmark_verdict() {
    local instructions=$1 true_instructions=$2 max_percent=$3 resident_kb=$4 max_resident_kb=$5 \
        com_bytes=$6 max_com_bytes=$7 max_web_kb=$8 max_first_prompt_ms=$9
    shift 9
    local missed=0
    if [ $((instructions * 100)) -gt $((true_instructions * max_percent)) ]; then
        printf 'benchmark: missed target: instructions, bst %s over /bin/true %s, more than %d.%02d times\n' \
            "$instructions" "$true_instructions" $((max_percent / 100)) $((max_percent % 100)) >&2
        missed=1
    fi
    if [ "$resident_kb" -gt "$max_resident_kb" ]; then
        printf 'benchmark: missed target: peak resident memory, %s KB, more than %s KB\n' "$resident_kb" \
            "$max_resident_kb" >&2
        missed=1
    fi
    if [ "$com_bytes" -ge "$max_com_bytes" ]; then
        printf 'benchmark: missed target: BST.COM, %s bytes, not under %s\n' "$com_bytes" "$max_com_bytes" >&2
        missed=1
    fi
    while [ "$#" -ge 3 ]; do
        local route=$1 web_bytes=$2 first_prompt_ms=$3
        shift 3
        if [ "$web_bytes" -gt $((max_web_kb * 1024)) ]; then
            printf 'benchmark: missed target: the page %s, %s bytes over the wire, more than %s KB\n' "$route" \
                "$web_bytes" "$max_web_kb" >&2
            missed=1
        fi
        if [ "$first_prompt_ms" -gt "$max_first_prompt_ms" ]; then
            printf "benchmark: missed target: the page %s, first prompt after %s ms, later than %s ms\\n" \
                "$route" "$first_prompt_ms" "$max_first_prompt_ms" >&2
            missed=1
        fi
    done
    return "$missed"
}
