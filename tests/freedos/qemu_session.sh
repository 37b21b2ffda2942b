# What the FreeDOS suite's scripts share, sourced: runs of a batch file on
# FreeDOS, booted in qemu from a copy of a FreeDOS boot floppy, with a
# directory's files on a FAT16 hard disk as C:.  The functions are those of
# tests/dos/dosbox_session.sh, so that a DOSBox script runs here too when it
# sources this file instead (BST_DOS_SESSION).
#
# The boot floppy is BST_FREEDOS_IMAGE, by default
# ../shared/freedos/boot-1440k.img from the project's root.  The caller sets
# helpers, the directory of the helper programs, as every script does.
#
# start_display       nothing to start (qemu shows no window); sets the EXIT
#                     trap to stop_all, and makes TERM and INT run it
# run_batch DIR [DRIVER]
#                     copies DIR's files to a new C:, boots FreeDOS, which
#                     calls RUN.BAT on C:, and once POWEROFF.COM has ended
#                     qemu copies C:'s files back into DIR.  DRIVER, a
#                     function, is run meanwhile; it may type keys
#                     (send_key) where MARK.COM, resident then, says
#                     (next_mark).  The batch proves that it ran to its end
#                     by writing DONE.TXT; a boot that does not reach
#                     AUTOEXEC.BAT in time is made again.  With disk_full
#                     set, the rest of C: is taken by FILL.DAT, so that not
#                     one cluster is free.
# stop_all            ends qemu and the monitor's reader, by process id
# status_ladder FILE  the batch line that writes the exit status of the
#                     program run just before it to FILE
# send_key KEY        types KEY (qemu's name: ret, ctrl-c, ctrl-pause, f1)
# type_line TEXT      types TEXT and Enter
# next_mark [SECONDS] sets mark to the next character that MARK.COM wrote;
#                     fails after SECONDS (by default as long as the boot
#                     may last: a loaded machine may stall) without one, or
#                     once qemu has ended
# save_screen FILE    the text screen as it is now (qemu's pmemsave of
#                     B800:0000), 25 rows: a look at a boot that hangs
#
# The scripts keep their work directory when BST_KEEP is set.

emulator=FreeDOS
freedos_image=${BST_FREEDOS_IMAGE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/../shared/freedos/boot-1440k.img}
# Seconds a boot may take before its qemu is ended.
qemu_timeout=${qemu_timeout:-120}
# Seconds FreeDOS may take to reach AUTOEXEC.BAT (it takes one); a boot
# that stalls is ended and made again.  C: is a virtio disk, which DOS
# reaches through the BIOS (int 13h) as any other: with qemu's IDE disk,
# one boot in about twenty, several at once, left the BIOS waiting 32 s
# (SeaBIOS's limit) for the disk as the kernel first read it.
boot_timeout=${boot_timeout:-10}
boot_attempts=3
# qemu's oldest model is a 486; the Pentium is the common case.
qemu_cpu=${BST_FREEDOS_CPU:-pentium}

qemu_pid=""
monitor_reader_pid=""
monitor_fd=""
qemu_dir=""
marks_read=0

# C: is one FAT16 partition of 16065 sectors of 512 bytes, one sector a
# cluster, 1024 entries in its root directory (64 sectors; a batch may make
# hundreds of files there), from sector 63 (cylinder 0, head 1) to the end of cylinder 15 of
# a disk of 16 heads and 63 sectors a track.
disk_sectors=16128
partition_start=63
partition_sectors=16065
partition=@@$((partition_start * 512))

stop_all() {
    local pid
    for pid in $qemu_pid $monitor_reader_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    qemu_pid=""
    monitor_reader_pid=""
    if [ -n "$monitor_fd" ]; then
        exec {monitor_fd}>&-
        monitor_fd=""
    fi
}

start_display() {
    trap stop_all EXIT
    # A test ended from outside (ctest's timeout) still ends its qemu.
    trap 'exit 143' TERM INT
}

# Little-endian bytes of a 32-bit number, as printf escapes.
le32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}

# make_disk IMAGE DIR: the hard disk, with DIR's files on it.
make_disk() {
    local image=$1 dir=$2 files
    rm -f "$image"
    truncate -s $((disk_sectors * 512)) "$image"
    # The partition table's one entry: active, FAT16 (06h), its first and
    # last sector as cylinder, head, sector and as LBA and count.
    # shellcheck disable=SC2059 # the entry is made of escapes
    printf "\\x80\\x01\\x01\\x00\\x06\\x0f\\x3f\\x0f$(le32 $partition_start)$(le32 $partition_sectors)" |
        dd of="$image" bs=1 seek=446 conv=notrunc status=none
    printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
    mformat -i "$image$partition" -T $partition_sectors -h 16 -s 63 -H $partition_start -c 1 -r 64 :: || return 1
    mapfile -t files < <(find "$dir" -maxdepth 1 -type f ! -name '.*')
    if [ "${#files[@]}" -ne 0 ]; then
        mcopy -i "$image$partition" "${files[@]}" :: || return 1
    fi
    if [ -n "${disk_full:-}" ]; then
        local free
        free=$(mdir -i "$image$partition" :: | sed -n 's/ bytes free//p' | tr -dc 0-9)
        truncate -s "$free" "$dir/.fill"
        mcopy -i "$image$partition" "$dir/.fill" ::FILL.DAT || return 1
        rm -f "$dir/.fill"
    fi
}

# The boot floppy's copy, which calls RUN.BAT on C: and then ends qemu.
make_boot_floppy() {
    local floppy=$1 with_marks=$2
    cp "$freedos_image" "$floppy"
    chmod u+w "$floppy"
    {
        printf '@echo off\r\nA:\\MARK.COM B\r\n'
        if [ -n "$with_marks" ]; then
            printf 'A:\\MARK.COM\r\n'
        fi
        printf 'C:\r\ncall RUN.BAT\r\nA:\\POWEROFF.COM\r\n'
    } >"$qemu_dir/AUTOEXEC.BAT"
    mcopy -o -i "$floppy" "$qemu_dir/AUTOEXEC.BAT" "$helpers/POWEROFF.COM" "$helpers/MARK.COM" ::
}

start_qemu() {
    local dir=$1
    mkfifo "$qemu_dir/monitor.in" "$qemu_dir/monitor.out"
    : >"$qemu_dir/marks"
    marks_read=0
    qemu-system-i386 -machine pc -cpu "$qemu_cpu" -m 16 -display none -no-reboot -nic none \
        -chardev "pipe,id=monitor,path=$qemu_dir/monitor" -mon chardev=monitor,mode=readline \
        -debugcon "file:$qemu_dir/marks" -serial none -parallel none \
        -drive "file=$qemu_dir/A.img,format=raw,if=floppy,index=0" \
        -drive "file=$qemu_dir/C.img,format=raw,if=virtio" -boot a \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 >"$qemu_dir/qemu.log" 2>&1 &
    qemu_pid=$!
    # Read and write ends that never wait for the other side to open.
    exec {monitor_fd}<>"$qemu_dir/monitor.in"
    cat <>"$qemu_dir/monitor.out" >"$qemu_dir/monitor.log" &
    monitor_reader_pid=$!
}

# Waits for qemu to end by itself, at most $qemu_timeout s from $1 (a
# time from $EPOCHREALTIME); its exit status, 1 when POWEROFF.COM ended it.
wait_qemu() {
    local started=$1 status
    while kill -0 "$qemu_pid" 2>/dev/null; do
        if awk -v from="$started" -v now="$EPOCHREALTIME" -v limit="$qemu_timeout" 'BEGIN { exit !(now - from > limit) }'; then
            echo "qemu ran for more than $qemu_timeout s; ended; its screen then:" >&2
            save_screen "$qemu_dir/hung.txt"
            sed 's/ *$//' "$qemu_dir/hung.txt" | grep -av '^$' >&2
            kill "$qemu_pid" 2>/dev/null
            break
        fi
        sleep 0.05
    done
    wait "$qemu_pid" 2>/dev/null
    status=$?
    qemu_pid=""
    stop_all
    return "$status"
}

run_batch() {
    local dir=$1 driver=${2:-} started status attempt
    if [ ! -f "$freedos_image" ]; then
        echo "no FreeDOS boot image at $freedos_image (BST_FREEDOS_IMAGE names it; docs/testing.md says where one comes from)" >&2
        return 1
    fi
    rm -f "$dir"/*.OUT "$dir"/*.TXT
    for ((attempt = 1; ; attempt++)); do
        qemu_dir=$(mktemp -d "$dir/.qemu.XXXXXX")
        make_disk "$qemu_dir/C.img" "$dir" || return 1
        make_boot_floppy "$qemu_dir/A.img" "$driver" || return 1
        started=$EPOCHREALTIME
        start_qemu "$dir"
        if next_mark "$boot_timeout" && [ "$mark" = B ]; then
            break
        fi
        echo "RETRIED: FreeDOS did not reach AUTOEXEC.BAT in $boot_timeout s (attempt $attempt); its screen:" >&2
        save_screen "$qemu_dir/hung.txt"
        sed 's/ *$//' "$qemu_dir/hung.txt" | grep -av '^$' >&2
        stop_all
        [ -n "${BST_KEEP:-}" ] || rm -rf "$qemu_dir"
        if ((attempt == boot_attempts)); then
            return 1
        fi
    done
    if [ -n "$driver" ]; then
        "$driver"
    fi
    wait_qemu "$started"
    status=$?
    mcopy -n -o -i "$qemu_dir/C.img$partition" '::*' "$dir/"
    if [ "$status" -ne 1 ] || [ ! -f "$dir/DONE.TXT" ]; then
        echo "FreeDOS did not run $dir/RUN.BAT to its end (qemu's status $status); its log:" >&2
        tail -n 5 "$qemu_dir/qemu.log" >&2
        return 1
    fi
    [ -n "${BST_KEEP:-}" ] || rm -rf "$qemu_dir"
}

send_key() {
    printf 'sendkey %s\n' "$1" >&"$monitor_fd"
}

next_mark() {
    local limit=$((${1:-$qemu_timeout} * 50)) tries
    for ((tries = 0; tries < limit; tries++)); do
        if [ "$(stat -c %s "$qemu_dir/marks")" -gt "$marks_read" ]; then
            ((marks_read++))
            mark=$(tail -c +"$marks_read" "$qemu_dir/marks" | head -c 1)
            return 0
        fi
        kill -0 "$qemu_pid" 2>/dev/null || return 1
        sleep 0.02
    done
    return 1
}

# The line of the batch that writes the exit status of the program run
# just before it to FILE: FreeCOM's %ERRORLEVEL%, the value that
# `if errorlevel` tests.  FreeCOM takes some 15 ms a batch line, so a
# ladder of 256 `if errorlevel` lines would take 4 s a run.
status_ladder() {
    printf 'echo %%ERRORLEVEL%% >> %s\r\n' "$1"
}

# Writes the text screen as qemu holds it now (the first 25 rows) to FILE,
# each row's characters and a line end.
save_screen() {
    local file=$1 raw=$qemu_dir/screen.raw
    rm -f "$raw"
    printf 'pmemsave 0xb8000 4000 "%s"\n' "$raw" >&"$monitor_fd"
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        [ -f "$raw" ] && [ "$(stat -c %s "$raw")" -eq 4000 ] && break
        sleep 0.02
    done
    od -An -v -tu1 -w2 "$raw" | awk '{ printf "%c", $1 == 0 ? 32 : $1 } NR % 80 == 0 { printf "\n" }' >"$file"
}

# Types the characters of line $1 (digits, minus signs, blanks, letters)
# and Enter.
type_line() {
    local line=$1 i c
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        case $c in
            -) send_key minus ;;
            ' ') send_key spc ;;
            *) send_key "$c" ;;
        esac
    done
    send_key ret
}
