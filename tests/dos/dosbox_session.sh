# What the DOS suite's scripts share, sourced: an X display of their own
# (Xvfb), and DOSBox runs of a batch file in a directory mounted as C:.
#
# start_display       starts Xvfb on a display no one else uses (-displayfd
#                     picks it), so that keys sent to this DOSBox reach no
#                     other suite's window; sets DISPLAY.
# run_batch DIR [DRIVER]
#                     runs DIR/RUN.BAT in DOSBox, with DIR as drive C:, and
#                     waits for it to end; DRIVER, a function, is run meanwhile
#                     with DOSBox's window id (for the keys).  The batch
#                     proves that it ran to its end by writing DONE.TXT; a start
#                     that fails to is reported and tried once more, its
#                     outputs (DIR/*.OUT, DIR/*.TXT) removed first.
# stop_all            ends every Xvfb and DOSBox started here, by process id;
#                     set as the EXIT trap by start_display.
# status_ladder FILE  prints the batch lines that write the exit status of
#                     the program run just before them to FILE.
#
# Files that DOSBox creates on the mounted directory have upper-case names.
# The scripts keep their work directory when BST_KEEP is set.

dosbox_pid=""
xvfb_pid=""
# Seconds a batch may take before its DOSBox is ended.
dosbox_timeout=${dosbox_timeout:-60}

stop_all() {
    local pid
    for pid in $dosbox_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    dosbox_pid=""
    xvfb_pid=""
}

start_display() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    trap stop_all EXIT
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        if [ -s "$display_file" ] && grep -q '^[0-9]*$' "$display_file"; then
            DISPLAY=:$(cat "$display_file")
            export DISPLAY
            rm -f "$display_file"
            return 0
        fi
        sleep 0.05
    done
    rm -f "$display_file"
    echo "Xvfb did not start" >&2
    return 1
}

# One DOSBox start: the settings, the batch called from the autoexec, exit.
# usescancodes=false: keys come as the characters X sends, which xdotool
# can type on any layout.  cycles=max: the runs go as fast as the host can.
start_dosbox() {
    local dir=$1
    cat >"$dir/DOSBOX.CNF" <<CONF
[sdl]
usescancodes=false
[dosbox]
machine=svga_s3
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$dir"
c:
call RUN.BAT
exit
CONF
    SDL_AUDIODRIVER=dummy dosbox -conf "$dir/DOSBOX.CNF" -noconsole >"$dir/dosbox.log" 2>&1 &
    dosbox_pid=$!
}

# Waits for the DOSBox of pid $1 to end by itself, at most $dosbox_timeout s.
wait_dosbox() {
    local pid=$1 waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if ((waited >= dosbox_timeout * 10)); then
            echo "DOSBox ran for more than $dosbox_timeout s; ended" >&2
            kill "$pid" 2>/dev/null
            break
        fi
        sleep 0.1
        ((waited++))
    done
    wait "$pid" 2>/dev/null
    dosbox_pid=""
}

# The id of the DOSBox window of pid $1, once it is there.
dosbox_window() {
    local pid=$1 tries window
    for ((tries = 0; tries < 100; tries++)); do
        window=$(xdotool search --pid "$pid" --name DOSBox 2>/dev/null | head -n 1)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

run_batch() {
    local dir=$1 driver=${2:-} attempt
    for attempt in 1 2; do
        rm -f "$dir"/*.OUT "$dir"/*.TXT
        start_dosbox "$dir"
        if [ -n "$driver" ]; then
            local window
            if window=$(dosbox_window "$dosbox_pid"); then
                "$driver" "$window" "$dosbox_pid"
            fi
        fi
        wait_dosbox "$dosbox_pid"
        if [ -f "$dir/DONE.TXT" ]; then
            return 0
        fi
        echo "RETRIED: DOSBox did not run $dir/RUN.BAT to its end (attempt $attempt); its log:" >&2
        tail -n 5 "$dir/dosbox.log" >&2
    done
    return 1
}

# Sends keys to the focused DOSBox window, with xdotool's own arguments.
# There is no window manager: the window is given the focus and the pointer.
send_keys() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" mousemove --window "$window" 20 20 2>/dev/null
    xdotool "$@"
}

# The program that DOSBox's title names as running in window $1.
running_program() {
    xdotool getwindowname "$1" 2>/dev/null | sed -n 's/.*Program: *\([^ ]*\).*/\1/p'
}

# Types key $2 into window $1 until file $3 shows that the program took it:
# once more if it has not come 3 s later (a key typed before the program
# had dropped the earlier ones is dropped with them).
type_key_until() {
    local window=$1 key=$2 file=$3 tries waited
    for tries in 1 2; do
        send_keys "$window" key "$key"
        for ((waited = 0; waited < 30; waited++)); do
            [ -f "$file" ] && return 0
            sleep 0.1
        done
        echo "RETYPED $key: ${file##*/} had not come" >&2
    done
    return 1
}

# Waits, at most $3 s, until window $1's title names program $2.
wait_for_program() {
    local window=$1 program=$2 limit=$((${3:-10} * 20)) tries
    for ((tries = 0; tries < limit; tries++)); do
        if [ "$(running_program "$window")" = "$program" ]; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# `if errorlevel N` holds for N or more, so each value is one rung.  Appended
# (>>): DOSBox opens a redirection's file even when the IF does not hold.
status_ladder() {
    local file=$1 n
    for ((n = 0; n < 256; n++)); do
        printf 'if errorlevel %d if not errorlevel %d echo %d >> %s\r\n' "$n" "$((n + 1))" "$n" "$file"
    done
}
